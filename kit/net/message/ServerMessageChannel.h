// An accepting message channel: every connection it accepts becomes a message channel of its own.
#pragma once

#include "net/channel/ServerChannel.h"
#include "net/message/ServerMessageChannelConfig.h"
#include "net/message/ServerMessageChannelListener.h"

#include <memory>
#include <vector>

namespace nolva::net::message
{

using ServerMessageChannelListenerList = std::vector<std::shared_ptr<ServerMessageChannelListener>>;

class ServerMessageChannel : public channel::ServerChannel
{
public:
    virtual ServerMessageChannelConfig* GetConfig() = 0;
    virtual ServerMessageChannelListenerList GetListeners() const = 0;
    virtual void AddListener(const std::shared_ptr<ServerMessageChannelListener>& listener) = 0;
    virtual void RemoveListener(const std::shared_ptr<ServerMessageChannelListener>& listener) = 0;
};

} // namespace nolva::net::message
