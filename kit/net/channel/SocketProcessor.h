// A transport's maker and driver of socket channels: channels are made at once and do their work inside
// later Process calls, which the owner makes on one thread (every event of its channels comes from there).
#pragma once

#include "net/channel/ServerSocketChannel.h"
#include "net/channel/ServerSocketChannelConfig.h"
#include "net/channel/SocketChannel.h"
#include "net/channel/SocketChannelConfig.h"

#include <memory>

namespace nolva::net::channel
{

class SocketChannelListener;
class ServerSocketChannelListener;

class SocketProcessor
{
public:
    virtual ~SocketProcessor() = default;
    // A channel that starts connecting at the next Process.
    virtual std::shared_ptr<SocketChannel>
    CreateChannel(const SocketChannelConfig& config,
                  const std::shared_ptr<SocketChannelListener>& listener) = 0;
    // A server channel that starts listening at the next Process.
    virtual std::shared_ptr<ServerSocketChannel>
    CreateServerChannel(const ServerSocketChannelConfig& config,
                        const std::shared_ptr<ServerSocketChannelListener>& listener) = 0;
    virtual void Process() = 0;
    // Reserved for the transports; no processor acts on it.
    virtual void Stop() = 0;
};

} // namespace nolva::net::channel
