// Base of the plain (non-generic) failures: the id of the failed request and the error code that says why.
// Made by the server, or locally with request id 0 for a failure the client finds itself.
#pragma once

#include "client/core/message/FailureMessage.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>

namespace nolva::client::core::message
{

class DefaultFailureMessage : public net::object::Object, public FailureMessage
{
    NOLVA_OBJECT(DefaultFailureMessage)

public:
    DefaultFailureMessage() = default;
    DefaultFailureMessage(std::int32_t requestId, std::int32_t errorCode)
        : m_requestId(requestId), m_errorCode(errorCode)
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
