// The error codes 2000 and 2001 of the session restore.
#pragma once

#include "client/core/error/ErrorTable.h"

#include <cstdint>

// Name, code, sentence: the enum below, the formatter's rows and the names "SessionErrorCode::name".
#define NOLVA_SESSION_ERROR_CODES(X)                                                                         \
    X(InvalidSessionToken, 2000, "Invalid session token")                                                    \
    X(SessionNotFound, 2001, "Session not found")

namespace nolva::client::core::session::error
{

enum SessionErrorCode : std::int32_t
{
    NOLVA_SESSION_ERROR_CODES(NOLVA_ERROR_ENUMERATOR)
};

} // namespace nolva::client::core::session::error
