// Base of the generic responses: a parameter message carrying the id of the request it answers.
#pragma once

#include "client/core/message/ParameterMessage.h"
#include "client/core/message/ResponseMessage.h"
#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class ParameterResponseMessage : public ParameterMessage, public ResponseMessage
{
    NOLVA_OBJECT(ParameterResponseMessage)

public:
    ParameterResponseMessage() = default;
    explicit ParameterResponseMessage(std::int32_t count) : ParameterMessage(count) {}
    explicit ParameterResponseMessage(const net::object::MetaClass* parameterClass)
        : ParameterMessage(parameterClass)
    {
    }

    std::int32_t GetRequestId() const override { return m_requestId; }
    void SetRequestId(std::int32_t requestId) override { m_requestId = requestId; }

    std::int32_t m_requestId = 0;
};

} // namespace nolva::client::core::message
