/*
 * Keeps a listening socket accepting connections on the processor core. StartListen queues an
 * operation that ends in OnListening or OnListenFailed; OnListening attaches the socket to the
 * port and posts the first accept, whose completion reaches OnAccepted, which builds the channel
 * and posts the next accept. Close queues an operation that leads through OnClosed to Shutdown,
 * which Abandon and the destructor also use. The listening socket and the pending accept socket
 * each raise the core's attached count, and m_counted and m_acceptCounted remember what is still
 * to be lowered. The core is held weakly, so it is locked before use and may be gone.
 */
#include "net/channel/IOCPServerChannel.h"

#include "net/channel/CloseOperation.h"
#include "net/channel/FailedOperation.h"
#include "net/channel/IOCPSocketChannel.h"
#include "net/channel/ListenOperation.h"
#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"

namespace nolva::net::channel
{

IOCPServerChannel::IOCPServerChannel(std::weak_ptr<IOCPProcessorCore> core)
    : m_core(std::move(core)), m_acceptContext(std::make_shared<OverlappedContext>())
{
}

IOCPServerChannel::~IOCPServerChannel() { Shutdown(); }

// Without a core or a configuration it returns silently. Otherwise the outcome comes through a
// queued operation, whose callbacks hold this channel alive until the operation is destroyed.
void IOCPServerChannel::StartListen()
{
    auto core = m_core.lock();
    if (core == nullptr || m_config == nullptr)
    {
        return;
    }
    auto self = shared_from_this();
    if (const std::string refusal = m_config->Validate(); !refusal.empty())
    {
        core->Queue(RefuseSettings(
            refusal, [self](std::int32_t code) { self->OnListenFailed(code); }, kErrorAcceptFailed));
        return;
    }
    core->Queue(std::make_unique<ListenOperation>(
        core->GetResolver(), m_config->m_host, m_config->m_port, SOCK_STREAM,
        [self](std::unique_ptr<socket::Socket> socket) { self->OnListening(std::move(socket)); },
        [self](std::int32_t code) { self->OnListenFailed(code); }));
}

void IOCPServerChannel::OnListening(std::unique_ptr<socket::Socket> socket)
{
    auto self = shared_from_this();
    auto core = m_core.lock();
    SetSocket(std::move(socket));
    if (core == nullptr || !core->Attach(*m_socket))
    {
        // The count has not been raised yet, so closing here leaves nothing to lower and m_counted
        // stays false.
        m_socket->Close();
        OnListenFailed(kErrorAcceptFailed);
        return;
    }
    core->RaiseAttached();
    m_counted = true;
    SetConnected(true);
    if (auto listener = m_listener)
    {
        const std::shared_ptr<ServerSocketChannel> server = self;
        listener->OnListen(ServerSocketChannelEvent{server});
    }
    // Posted after OnListen, so the listener hears of the listen before any accept. If it called
    // Close there, m_closeQueued is set and no accept is posted.
    PostAccept();
}

void IOCPServerChannel::OnListenFailed(std::int32_t code)
{
    auto self = shared_from_this();
    SetConnected(false);
    if (auto listener = m_listener)
    {
        const std::shared_ptr<ServerSocketChannel> server = self;
        listener->OnError(ServerSocketChannelErrorEvent{server, code});
    }
}

void IOCPServerChannel::PostAccept()
{
    auto core = m_core.lock();
    if (core == nullptr || m_socket == nullptr || !m_socket->IsOpen() || m_closeQueued)
    {
        return;
    }
    // The callback holds a plain pointer because the channel owns the context, and a shared one
    // would keep the channel alive through its own member. Shutdown clears the callback before the
    // channel is destroyed.
    m_acceptContext->Prepare(m_socket.get(), [this](socket::Socket*, bool success, std::int32_t,
                                                    std::int32_t error) { OnAccepted(success, error); });
    if (!BeginAccept(*core))
    {
        m_acceptContext->ClearCallback();
        if (auto listener = m_listener)
        {
            const std::shared_ptr<ServerSocketChannel> server = shared_from_this();
            listener->OnError(ServerSocketChannelErrorEvent{server, kErrorAcceptFailed});
        }
    }
}

bool IOCPServerChannel::BeginAccept(IOCPProcessorCore& core)
{
    // The accept socket takes the family of the listening address, so IPv6 listeners work.
    const int family =
        m_localAddress.GetSockAddr() != nullptr ? m_localAddress.GetSockAddr()->sa_family : AF_INET;
    auto socket = std::make_unique<socket::Socket>();
    if (!socket->Create(family, SOCK_STREAM, 0) || !core.Attach(*socket))
    {
        NOLVA_LOG_ERROR(ChannelLogger(), "AcceptEx failed " << socket::Socket::GetLastError());
        return false;
    }
    if (!core.PostAccept(m_acceptContext, m_socket->GetHandle(), socket->GetHandle()))
    {
        NOLVA_LOG_ERROR(ChannelLogger(), "AcceptEx failed " << socket::Socket::GetLastError());
        return false;
    }
    // Stored and counted only once the accept is posted, so the failure returns above leave no
    // member or count to undo.
    m_acceptSocket = std::move(socket);
    core.RaiseAttached();
    m_acceptCounted = true;
    return true;
}

void IOCPServerChannel::OnAccepted(bool success, std::int32_t error)
{
    auto self = shared_from_this();
    auto core = m_core.lock();
    std::unique_ptr<socket::Socket> accepted = std::move(m_acceptSocket);
    // On success the count is neither lowered nor raised: it passes with the socket to the new
    // channel, which marks itself counted in AdoptAccepted. With a listener and one pending accept
    // the count is 2; after one connection and the next PostAccept it is 3.
    const bool counted = m_acceptCounted;
    m_acceptCounted = false;
    if (!success || accepted == nullptr || core == nullptr)
    {
        NOLVA_LOG_WARN(ChannelLogger(), "accept failed " << error);
        if (accepted != nullptr && accepted->IsOpen() && counted && core != nullptr)
        {
            core->LowerAttached();
        }
        accepted.reset();
        PostAccept();
        return;
    }
    if (!accepted->SetNoDelay(true))
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "SetNoDelay failed " << socket::Socket::GetLastError());
    }
    std::shared_ptr<SocketChannelConfig> config = m_config != nullptr ? m_config->m_channelConfig : nullptr;
    if (config == nullptr)
    {
        if (m_defaultChannelConfig == nullptr)
        {
            m_defaultChannelConfig = std::make_shared<SocketChannelConfig>();
        }
        config = m_defaultChannelConfig;
    }
    auto channel = std::make_shared<IOCPSocketChannel>(m_core);
    channel->AdoptAccepted(std::move(accepted), std::move(config), self);
    // Tracked before the listener is called, so the core can end the channel even if the processor
    // goes soon after.
    core->Track(channel);
    std::shared_ptr<ServerSocketChannelListener> listener = m_listener;
    if (listener != nullptr)
    {
        channel->SetListener(listener->CreateChannelListener());
        const std::shared_ptr<ServerSocketChannel> server = self;
        const std::shared_ptr<SocketChannel> acceptedChannel = channel;
        listener->OnAccept(ServerSocketChannelAcceptEvent{server, acceptedChannel});
    }
    // Accepting resumes before the new channel reports OnConnect and starts reading. The channel
    // is started even when the listener closed the server in OnAccept.
    PostAccept();
    channel->StartAccepted();
}

void IOCPServerChannel::Close()
{
    auto core = m_core.lock();
    // Queued even before the socket exists: it then runs after the pending listen.
    if (core == nullptr || m_closeQueued)
    {
        return;
    }
    // Set at once, so PostAccept stops renewing the accept before the close operation has run.
    m_closeQueued = true;
    auto self = shared_from_this();
    core->Queue(std::make_unique<CloseOperation>(
        m_socket.get(), [self](socket::Socket*) { self->OnClosed(); },
        [self](std::int32_t code)
        {
            if (auto listener = self->m_listener)
            {
                const std::shared_ptr<ServerSocketChannel> server = self;
                listener->OnError(ServerSocketChannelErrorEvent{server, code});
            }
        }));
}

void IOCPServerChannel::OnClosed()
{
    auto self = shared_from_this();
    if (auto listener = m_listener)
    {
        const std::shared_ptr<ServerSocketChannel> server = self;
        listener->OnClose(ServerSocketChannelEvent{server});
    }
    SetConnected(false);
    Shutdown();
}

// Runs from the destructor too, so it must not call shared_from_this. A repeated call lowers
// nothing twice, because the flags are cleared and the accept socket is gone.
void IOCPServerChannel::Shutdown()
{
    // Cleared before the sockets close, so the completion of the aborted accept finds no callback
    // to run.
    m_acceptContext->ClearCallback();
    auto core = m_core.lock();
    if (m_socket != nullptr && m_socket->IsOpen())
    {
        m_socket->Close();
        if (m_counted && core != nullptr)
        {
            core->LowerAttached();
        }
    }
    m_counted = false;
    if (m_acceptSocket != nullptr)
    {
        if (m_acceptCounted && m_acceptSocket->IsOpen() && core != nullptr)
        {
            core->LowerAttached();
        }
        m_acceptSocket.reset();
    }
    m_acceptCounted = false;
    ReleaseListener();
}

// OnClose is reported only if the channel was listening. A channel whose listen is still queued or
// has failed goes straight to Shutdown.
void IOCPServerChannel::Abandon()
{
    auto self = shared_from_this();
    if (m_listener == nullptr)
    {
        Shutdown();
        return;
    }
    if (m_connected)
    {
        OnClosed();
        return;
    }
    Shutdown();
}

} // namespace nolva::net::channel
