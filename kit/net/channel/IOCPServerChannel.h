// A listening TCP channel on a completion-port socket processor: one accept is always pending; each accepted
// connection becomes an IOCPSocketChannel whose listener comes from this channel's listener. A failed accept
// is logged and the accept posted again, so one bad client never stops the listener.
#pragma once

#include "net/channel/AbstractServerSocketChannel.h"
#include "net/channel/ChannelImpl.h"
#include "net/channel/IOCPProcessorCore.h"
#include "net/channel/OverlappedContext.h"
#include "net/channel/ServerSocketChannel.h"

#include <cstdint>
#include <memory>

namespace nolva::net::channel
{

class IOCPServerChannel final : public AbstractServerSocketChannel<ChannelImpl<ServerSocketChannel>>,
                                public std::enable_shared_from_this<IOCPServerChannel>
{
public:
    // Made with std::make_shared only.
    explicit IOCPServerChannel(std::weak_ptr<IOCPProcessorCore> core);
    ~IOCPServerChannel() override;
    IOCPServerChannel(const IOCPServerChannel&) = delete;
    IOCPServerChannel& operator=(const IOCPServerChannel&) = delete;

    // Closes at the next Process: OnClose, then OnDetach. A second call does nothing.
    void Close() override;

    // Queues the listen; it runs at the next Process.
    void StartListen();
    // Ends the channel when its processor goes (OnClose when it was listening, then OnDetach).
    void Abandon();

private:
    void OnListening(std::unique_ptr<socket::Socket> socket);
    void OnListenFailed(std::int32_t code);
    void PostAccept();
    bool BeginAccept(IOCPProcessorCore& core);
    void OnAccepted(bool success, std::int32_t error);
    void OnClosed();
    void Shutdown();

    std::weak_ptr<IOCPProcessorCore> m_core;
    std::shared_ptr<OverlappedContext> m_acceptContext;
    // The socket the pending accept completes into.
    std::unique_ptr<socket::Socket> m_acceptSocket;
    // Configuration of accepted channels when the server's configuration names none.
    std::shared_ptr<SocketChannelConfig> m_defaultChannelConfig;
    bool m_counted = false;
    bool m_acceptCounted = false;
    bool m_closeQueued = false;
};

} // namespace nolva::net::channel
