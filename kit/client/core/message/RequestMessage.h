// The request side of a message: read and write access to its request id, the id by which the request
// dispatcher pairs answers with a request. An interface without data; its metaclass serves as a base in type
// tests.
#pragma once

#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class RequestMessage
{
public:
    virtual std::int32_t GetRequestId() const = 0;
    virtual void SetRequestId(std::int32_t requestId) = 0;
    virtual ~RequestMessage() = default;

    static void Describe(net::object::ClassDescription<RequestMessage>& description);
};

} // namespace nolva::client::core::message
