// The standard error codes 0 to 11, shared by every area: local failures of the client core (a request
// time-out, an answer of the wrong class, a send without a connection) and generic server failures.
#pragma once

#include <cstdint>

namespace nolva::client::core::error
{

// Unscoped so that a code converts to the int32 of a failure message without a cast.
enum StandardErrorCode : std::int32_t
{
    UnknownError = 0,
    InternalError = 1,
    PermissionDenied = 2,
    LockFailed = 3,
    LockTimeout = 4,
    InstantiationFailed = 5,
    NoSuchProperty = 6,
    InvalidPropertySetting = 7,
    IncorrectMessageType = 8,
    RequestTimeout = 9,
    ModelNotFound = 10,
    ConnectionError = 11,
};

} // namespace nolva::client::core::error
