// A listening channel of a socket processor: it accepts connections and gives each a socket channel.
#pragma once

#include "net/channel/ServerChannel.h"
#include "net/channel/ServerSocketChannelConfig.h"
#include "net/socket/Socket.h"

#include <memory>

namespace nolva::net::channel
{

class ServerSocketChannelListener;

class ServerSocketChannel : public ServerChannel
{
public:
    virtual ServerSocketChannelConfig* GetConfig() = 0;
    virtual socket::Socket* GetSocket() = 0;
    virtual std::shared_ptr<ServerSocketChannelListener> GetListener() = 0;
    virtual void SetListener(std::shared_ptr<ServerSocketChannelListener> listener) = 0;
};

} // namespace nolva::net::channel
