// Base of the generic requests: a parameter message with a request id, which the request dispatcher
// writes just before sending.
#pragma once

#include "client/core/message/ParameterMessage.h"
#include "client/core/message/RequestMessage.h"
#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class ParameterRequestMessage : public ParameterMessage, public RequestMessage
{
    NOLVA_OBJECT(ParameterRequestMessage)

public:
    ParameterRequestMessage() = default;
    explicit ParameterRequestMessage(std::int32_t count) : ParameterMessage(count) {}
    explicit ParameterRequestMessage(const net::object::MetaClass* parameterClass)
        : ParameterMessage(parameterClass)
    {
    }

    std::int32_t GetRequestId() const override { return m_requestId; }
    void SetRequestId(std::int32_t requestId) override { m_requestId = requestId; }

    std::int32_t m_requestId = 0;
};

} // namespace nolva::client::core::message
