// The argument of every notification event of the service clients: the channel on which the notification
// arrived and the notification itself.
#pragma once

#include "net/message/MessageChannel.h"

#include <memory>
#include <utility>

namespace nolva::client::core
{

// P is a shared pointer to the notification class.
template <class P>
struct NotificationEventArgs
{
    NotificationEventArgs(std::shared_ptr<net::message::MessageChannel> channel, P message)
        : channel(std::move(channel)), message(std::move(message))
    {
    }

    std::shared_ptr<net::message::MessageChannel> channel;
    P message;
};

} // namespace nolva::client::core
