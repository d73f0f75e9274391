/*
 * Relays the events of a server socket channel to the server's message-level listeners and builds
 * a message channel for each connection the socket layer wants a listener for. The new channel's
 * own adapter is handed back as that listener, so the connection's later events go there and not
 * through this code. The adapter here needs its server set before events arrive, and OnDetach
 * takes that reference away again; without it, each callback returns at once. State and address
 * queries forward to the server socket channel and have fallbacks for when there is none.
 */
#include "net/message/DefaultServerMessageChannel.h"

#include "net/message/DefaultMessageChannel.h"

namespace nolva::net::message
{

namespace
{

// The address getters return references, so the fallback has to be an object that outlives the
// call.
const socket::Address& EmptyAddress()
{
    static const socket::Address empty;
    return empty;
}

} // namespace

// The adapter starts without a server, because no shared pointer to this object exists yet during
// construction; SetServer has to follow.
DefaultServerMessageChannel::DefaultServerMessageChannel() : m_adapter(std::make_shared<Adapter>()) {}

bool DefaultServerMessageChannel::IsConnected() const
{
    return m_serverSocketChannel != nullptr && m_serverSocketChannel->IsConnected();
}

const socket::Address& DefaultServerMessageChannel::GetLocalAddress() const
{
    return m_serverSocketChannel != nullptr ? m_serverSocketChannel->GetLocalAddress() : EmptyAddress();
}

const socket::Address& DefaultServerMessageChannel::GetRemoteAddress() const
{
    return m_serverSocketChannel != nullptr ? m_serverSocketChannel->GetRemoteAddress() : EmptyAddress();
}

void DefaultServerMessageChannel::Close()
{
    if (m_serverSocketChannel != nullptr)
    {
        m_serverSocketChannel->Close();
    }
}

std::shared_ptr<MessageChannelConfig> DefaultServerMessageChannel::GetChannelConfig()
{
    if (m_channelConfig == nullptr)
    {
        const std::shared_ptr<channel::SocketChannelConfig> given =
            m_config != nullptr ? m_config->m_channelConfig : nullptr;
        // A configuration that already is a message-channel one is used as it stands, not copied.
        m_channelConfig = std::dynamic_pointer_cast<MessageChannelConfig>(given);
        if (m_channelConfig == nullptr)
        {
            m_channelConfig = std::make_shared<MessageChannelConfig>();
            if (given != nullptr)
            {
                // Copies only the socket settings into the new object; what MessageChannelConfig
                // adds keeps its default, so m_reserved3 stays 3.
                static_cast<channel::SocketChannelConfig&>(*m_channelConfig) = *given;
            }
        }
    }
    return m_channelConfig;
}

std::shared_ptr<channel::SocketChannelListener> DefaultServerMessageChannel::Adapter::CreateChannelListener()
{
    if (m_server == nullptr)
    {
        return nullptr;
    }
    std::shared_ptr<ServerMessageChannel> server = m_server;
    auto channel = std::make_shared<DefaultMessageChannel>(m_server->GetChannelConfig(), server);
    const ServerMessageChannelListenerList snapshot = m_server->GetListeners();
    for (const auto& listener : snapshot)
    {
        // Each server listener may contribute one listener to the new channel; a null result adds
        // none.
        if (std::shared_ptr<MessageChannelListener> created = listener->CreateChannelListener())
        {
            channel->AddListener(created);
        }
    }
    // The channel's hold on itself, set here, keeps it alive after this function's own reference
    // ends, until OnConnect releases it. The empty processor means an accepted connection is never
    // retried.
    channel->GetAdapter()->Wire({}, channel);
    return channel->GetAdapter();
}

void DefaultServerMessageChannel::Adapter::OnListen(const channel::ServerSocketChannelEvent&)
{
    if (m_server == nullptr)
    {
        return;
    }
    // This reference keeps the server alive, and the one in the event valid, even if a listener
    // causes m_server to be dropped during the loop.
    const std::shared_ptr<ServerMessageChannel> server = m_server;
    const ServerMessageChannelListenerList snapshot = m_server->GetListeners();
    for (const auto& listener : snapshot)
    {
        listener->OnListen(ServerMessageChannelEvent{server});
    }
}

void DefaultServerMessageChannel::Adapter::OnAccept(const channel::ServerSocketChannelAcceptEvent&)
{
    // The server listeners hear OnAccept from the accepted channel's OnConnect.
}

void DefaultServerMessageChannel::Adapter::OnClose(const channel::ServerSocketChannelEvent&)
{
    if (m_server == nullptr)
    {
        return;
    }
    const std::shared_ptr<ServerMessageChannel> server = m_server;
    const ServerMessageChannelListenerList snapshot = m_server->GetListeners();
    for (const auto& listener : snapshot)
    {
        listener->OnClose(ServerMessageChannelEvent{server});
    }
}

void DefaultServerMessageChannel::Adapter::OnError(const channel::ServerSocketChannelErrorEvent& event)
{
    if (m_server == nullptr)
    {
        return;
    }
    const std::shared_ptr<ServerMessageChannel> server = m_server;
    const ServerMessageChannelListenerList snapshot = m_server->GetListeners();
    for (const auto& listener : snapshot)
    {
        listener->OnError(ServerMessageChannelErrorEvent{server, event.code});
    }
}

void DefaultServerMessageChannel::Adapter::OnDetach()
{
    if (m_server == nullptr)
    {
        return;
    }
    // Taken out of the adapter first, so a callback that arrives while the listeners run finds no
    // server. The local reference keeps the server alive until its list is cleared; after that it
    // may be destroyed.
    const std::shared_ptr<DefaultServerMessageChannel> held = std::move(m_server);
    m_server.reset();
    const ServerMessageChannelListenerList snapshot = held->GetListeners();
    for (const auto& listener : snapshot)
    {
        listener->OnDetach();
    }
    held->ClearListeners();
}

} // namespace nolva::net::message
