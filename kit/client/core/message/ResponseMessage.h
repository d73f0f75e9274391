// The response side of a message: read and write access to its request id, the id of the request that this
// response answers. An interface without data; its metaclass serves as a base in type tests.
#pragma once

#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class ResponseMessage
{
public:
    virtual std::int32_t GetRequestId() const = 0;
    virtual void SetRequestId(std::int32_t requestId) = 0;
    virtual ~ResponseMessage() = default;

    static void Describe(net::object::ClassDescription<ResponseMessage>& description);
};

} // namespace nolva::client::core::message
