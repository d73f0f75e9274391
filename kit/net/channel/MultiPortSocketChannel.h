// The socket channel of the multi-port transport: a TCP message channel that serves as the handshake (the
// server names a UDP port in a PortMessage) plus a reliable-UDP channel to that port on the same host. Once
// the UDP half connects, the owning message channel is handed the UDP half and talks over it; the TCP half
// then carries the heartbeat the server announced in its SYN+ACK, or is closed when it announced none.
//
// Until the UDP half connects, the channel reports itself not connected and refuses writes. A failure of
// either half before that (TCP error or close, an invalid port, no PortMessage within the configuration's
// connect time-out, the UDP connect failing) ends the attempt: both halves are let go, then the listener
// hears OnError naming this channel and OnDetach, so that a message channel retrying never has two live
// attempts. Everything runs on the thread that pumps the processors.
#pragma once

#include "net/channel/SocketChannel.h"
#include "net/channel/SocketChannelConfig.h"
#include "net/channel/SocketChannelListener.h"
#include "net/channel/SocketProcessor.h"
#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelProcessor.h"
#include "net/util/concurrent/ScheduledExecutor.h"

#include <memory>

namespace nolva::net::channel
{

class MultiPortSocketChannel : public SocketChannel,
                               public std::enable_shared_from_this<MultiPortSocketChannel>
{
public:
    class Impl;
    class TCPClientMessageChannelListener;
    class RUDPSocketChannelListener;

    // Starts the TCP connect (with the message channel's own connect attempts) to the configured host and
    // port. The processors and the executor are shared with the channel; the executor runs the heartbeat.
    static std::shared_ptr<SocketChannel>
    Connect(message::MessageChannelProcessor& tcpProcessor,
            const std::shared_ptr<SocketProcessor>& udpProcessor,
            const std::shared_ptr<util::concurrent::ScheduledExecutor>& executor,
            const SocketChannelConfig& config, const std::shared_ptr<SocketChannelListener>& listener);

    // The halves as they are now (empty before they exist and after they were dropped).
    const std::shared_ptr<message::MessageChannel>& GetTcpHalf() const;
    const std::shared_ptr<SocketChannel>& GetUdpHalf() const;

protected:
    MultiPortSocketChannel() = default;
};

} // namespace nolva::net::channel
