// The failure side of a message: its request id and the error code that says why the request failed.
// Not a ResponseMessage: a failure is no response. An interface without data, with a metaclass of its own.
#pragma once

#include "net/object/MetaClassT.h"

#include <cstdint>

namespace nolva::client::core::message
{

class FailureMessage
{
public:
    virtual std::int32_t GetRequestId() const = 0;
    virtual void SetRequestId(std::int32_t requestId) = 0;
    virtual std::int32_t GetErrorCode() const = 0;
    virtual void SetErrorCode(std::int32_t errorCode) = 0;
    virtual ~FailureMessage() = default;

    static void Describe(net::object::ClassDescription<FailureMessage>& description);
};

} // namespace nolva::client::core::message
