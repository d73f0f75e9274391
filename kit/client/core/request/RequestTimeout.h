// The time-out of a request operation: a shared pointer to a signed count of milliseconds. Empty, or a
// value of 0 or less, gives the request no deadline.
#pragma once

#include <cstdint>
#include <memory>

namespace nolva::client::core::request
{

// The per-request settings of the in-game layer, which hold nothing but the time-out.
using RequestConfig = std::int64_t;
using RequestTimeout = std::shared_ptr<RequestConfig>;

inline RequestTimeout MakeTimeout(std::int64_t milliseconds)
{
    return std::make_shared<RequestConfig>(milliseconds);
}

} // namespace nolva::client::core::request
