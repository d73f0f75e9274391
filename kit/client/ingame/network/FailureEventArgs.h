// The failure records that the in-game connections and room contexts hand to their failure callbacks:
// an error code with its category, and for contextual failures the object whose operation failed.
#pragma once

#include "client/core/error/ErrorCategory.h"

#include <cstdint>
#include <memory>

namespace nolva::client::ingame::network
{

// A failure of an operation of `T` (a server connection or a room context). The object is held weakly, so a
// callback that is kept does not keep the failed object alive.
template <class T>
struct ContextualFailureEventArgs
{
    ContextualFailureEventArgs(const std::shared_ptr<T>& context, std::int32_t errorCode,
                               core::error::ErrorCategory category)
        : m_context(context), m_errorCode(errorCode), m_category(category)
    {
    }

    std::weak_ptr<T> m_context;
    std::int32_t m_errorCode = 0;
    core::error::ErrorCategory m_category{};
};

// A connect that failed: the channel's or the login's error code.
struct ServerConnectFailedEventArgs
{
    std::int32_t m_errorCode = 0;
    core::error::ErrorCategory m_category{};
};

// A request that failed: the failure message's error code.
struct RequestFailedEventArgs
{
    std::int32_t m_errorCode = 0;
    core::error::ErrorCategory m_category{};
};

} // namespace nolva::client::ingame::network
