// Base of the generic failures: a parameter message with the id of the failed request and the error code.
#pragma once

#include "client/core/message/FailureMessage.h"
#include "client/core/message/ParameterMessage.h"
#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class ParameterFailureMessage : public ParameterMessage, public FailureMessage
{
    NOLVA_OBJECT(ParameterFailureMessage)

public:
    ParameterFailureMessage() = default;
    explicit ParameterFailureMessage(std::int32_t count) : ParameterMessage(count) {}
    explicit ParameterFailureMessage(const net::object::MetaClass* parameterClass)
        : ParameterMessage(parameterClass)
    {
    }

    std::int32_t GetRequestId() const override { return m_requestId; }
    void SetRequestId(std::int32_t requestId) override { m_requestId = requestId; }
    std::int32_t GetErrorCode() const override { return m_errorCode; }
    void SetErrorCode(std::int32_t errorCode) override { m_errorCode = errorCode; }

    std::int32_t m_requestId = 0;
    std::int32_t m_errorCode = 0;
};

} // namespace nolva::client::core::message
