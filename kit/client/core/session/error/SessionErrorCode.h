// The error codes 2000 and 2001 of the session restore.
#pragma once

#include <cstdint>

namespace nolva::client::core::session::error
{

enum SessionErrorCode : std::int32_t
{
    InvalidSessionToken = 2000,
    SessionNotFound = 2001,
};

} // namespace nolva::client::core::session::error
