// Base of the plain (non-generic) requests: an object with a request id, which the request dispatcher
// writes just before sending. Abstract: only its subclasses are created, by their senders or by class id.
#pragma once

#include "client/core/message/RequestMessage.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>

namespace nolva::client::core::message
{

class DefaultRequestMessage : public net::object::Object, public RequestMessage
{
    NOLVA_OBJECT(DefaultRequestMessage)

public:
    std::int32_t GetRequestId() const override { return m_requestId; }
    void SetRequestId(std::int32_t requestId) override { m_requestId = requestId; }

    std::int32_t m_requestId = 0;

protected:
    // Only subclasses have instances, so the metaclass creates none.
    DefaultRequestMessage() = default;
};

} // namespace nolva::client::core::message
