// Base of the plain (non-generic) responses: an object carrying the id of the request it answers.
#pragma once

#include "client/core/message/ResponseMessage.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>

namespace nolva::client::core::message
{

class DefaultResponseMessage : public net::object::Object, public ResponseMessage
{
    NOLVA_OBJECT(DefaultResponseMessage)

public:
    DefaultResponseMessage() = default;
    explicit DefaultResponseMessage(std::int32_t requestId) : m_requestId(requestId) {}

    std::int32_t GetRequestId() const override { return m_requestId; }
    void SetRequestId(std::int32_t requestId) override { m_requestId = requestId; }

    std::int32_t m_requestId = 0;
};

} // namespace nolva::client::core::message
