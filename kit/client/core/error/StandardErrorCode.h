// The standard error codes 0 to 11, shared by every area: local failures of the client core (a request
// time-out, an answer of the wrong class, a send without a connection) and generic server failures.
#pragma once

#include "client/core/error/ErrorTable.h"

#include <cstdint>

// Name, code, sentence: the enum below, the formatter's rows and the names "StandardErrorCode::name".
#define NOLVA_STANDARD_ERROR_CODES(X)                                                                        \
    X(UnknownError, 0, "Unknown error")                                                                      \
    X(InternalError, 1, "Internal error")                                                                    \
    X(PermissionDenied, 2, "Permission denied")                                                              \
    X(LockFailed, 3, "Lock failed")                                                                          \
    X(LockTimeout, 4, "Lock timed out")                                                                      \
    X(InstantiationFailed, 5, "Instantiation failed")                                                        \
    X(NoSuchProperty, 6, "No such property")                                                                 \
    X(InvalidPropertySetting, 7, "Invalid property setting")                                                 \
    X(IncorrectMessageType, 8, "Incorrect message type")                                                     \
    X(RequestTimeout, 9, "Request timeout")                                                                  \
    X(ModelNotFound, 10, "Model not found")                                                                  \
    X(ConnectionError, 11, "Connection error")

namespace nolva::client::core::error
{

// Unscoped so that a code converts to the int32 of a failure message without a cast.
enum StandardErrorCode : std::int32_t
{
    NOLVA_STANDARD_ERROR_CODES(NOLVA_ERROR_ENUMERATOR)
};

} // namespace nolva::client::core::error
