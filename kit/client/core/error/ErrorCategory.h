// Where a reported failure came from; passed with every error code that the in-game layer reports.
#pragma once

#include <cstdint>

namespace nolva::client::core::error
{

enum class ErrorCategory : std::int32_t
{
    // The channel failed or closed.
    Network = 0,
    // A request or login failed, or the object of an operation was gone.
    Client = 1,
    // A service outside the kit, such as an HTTP endpoint, refused.
    External = 2,
};

} // namespace nolva::client::core::error
