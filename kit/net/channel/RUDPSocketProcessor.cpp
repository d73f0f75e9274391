/*
 * Turns requests for client and server channels into queued socket operations and drives the
 * resulting channels from a single Process call. A new channel is returned at once and waits in
 * m_connecting or m_listening; the operation's success callback hands it the socket and moves it
 * to the running list, while the failure callback reports the error to it. The operations'
 * callbacks hold strong references, but the four lists hold weak ones and never keep a channel
 * alive. Removal empties an entry in place, and the node is unlinked by Sweep once no walk is
 * running.
 */
#include "net/channel/RUDPSocketProcessor.h"

#include "net/channel/ConnectOperation.h"
#include "net/channel/FailedOperation.h"
#include "net/channel/ListenOperation.h"
#include "net/channel/RUDPServerChannel.h"
#include "net/channel/RUDPSocketChannel.h"
#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"
#include "net/frame/Frame.h"

#include <algorithm>
#include <sys/socket.h>
#include <vector>

namespace nolva::net::channel
{

namespace
{

// Best effort: a socket that keeps the system's buffers still works, it only drops more of a burst.
void SizeBuffers(socket::Socket& socket, int bytes)
{
    // Zero or a negative size leaves the system's own buffer sizes in place.
    if (bytes <= 0)
    {
        return;
    }
    // The option value is passed as bytes, as both the POSIX and the Windows Sockets signatures take it.
    const auto* value = reinterpret_cast<const char*>(&bytes);
    // Each direction is tried separately, so a refused receive size does not stop the send size
    // from being set.
    for (const int option : {SO_RCVBUF, SO_SNDBUF})
    {
        if (::setsockopt(socket.GetHandle(), SOL_SOCKET, option, value, sizeof bytes) != 0)
        {
            NOLVA_LOG_DEBUG(ChannelLogger(), "socket buffer size refused " << socket::Socket::GetLastError());
        }
    }
}

// Empties the first entry that refers to the item but leaves its node in the list, so iterators of
// a running walk stay valid. An item already being destroyed can no longer be locked and is not
// found, but its entry then counts as expired anyway.
template <typename T>
void ResetEntry(std::list<std::weak_ptr<T>>& list, const T* item)
{
    for (std::weak_ptr<T>& entry : list)
    {
        if (const std::shared_ptr<T> held = entry.lock(); held.get() == item)
        {
            entry.reset();
            return;
        }
    }
}

// The live entries of both lists, first's before second's.
template <typename T>
std::vector<std::shared_ptr<T>> Live(const std::list<std::weak_ptr<T>>& first,
                                     const std::list<std::weak_ptr<T>>& second)
{
    std::vector<std::shared_ptr<T>> live;
    for (const auto* list : {&first, &second})
    {
        for (const std::weak_ptr<T>& entry : *list)
        {
            if (std::shared_ptr<T> held = entry.lock())
            {
                live.push_back(std::move(held));
            }
        }
    }
    return live;
}

// Entries that were reset or whose channel is gone are left out, even while they still wait for
// the sweep.
template <typename T>
std::size_t CountLive(const std::list<std::weak_ptr<T>>& list)
{
    return static_cast<std::size_t>(
        std::count_if(list.begin(), list.end(), [](const auto& entry) { return !entry.expired(); }));
}

} // namespace

RUDPSocketProcessor::RUDPSocketProcessor() : RUDPSocketProcessor(RUDPSettings{}) {}

// The settings are stored unchecked; the two Create methods validate them and report a refusal
// through the new channel.
RUDPSocketProcessor::RUDPSocketProcessor(RUDPSettings settings,
                                         std::shared_ptr<socket::AddressResolver> resolver)
    : m_settings(std::move(settings)), m_resolver(std::move(resolver))
{
}

RUDPSocketProcessor::~RUDPSocketProcessor()
{
    // The strong references keep every channel alive until the end of this body, even if its
    // listener drops the last other one on being told of the end. They also make the loops
    // independent of the lists.
    const auto servers = Live(m_serverChannels, m_listening);
    const auto channels = Live(m_connecting, m_channels);
    // Every channel is detached before the first one is abandoned, so events raised by ending one
    // cannot lead another back into this processor.
    for (const auto& server : servers)
    {
        server->ClearProcessor();
    }
    for (const auto& channel : channels)
    {
        channel->ClearProcessor();
    }
    // Servers first: their peers' close packets need the server's socket.
    for (const auto& server : servers)
    {
        server->Abandon();
    }
    for (const auto& channel : channels)
    {
        channel->Abandon();
    }
    // The waiting operations' callbacks capture this processor and a channel, so they are dropped
    // here, while the local vectors still hold the channels.
    m_operations.clear();
    m_resolver.reset();
}

// The cast comes before the addition, so the sum is formed in std::size_t. A body limit of 1000
// gives 1004.
std::size_t RUDPSocketProcessor::MaxPayloadFor(const SocketChannelConfig* config, std::size_t fallback)
{
    return config != nullptr ? static_cast<std::size_t>(config->m_maxBodyBytes) + frame::kFrameHeaderBytes
                             : fallback;
}

std::shared_ptr<SocketChannelConfig> RUDPSocketProcessor::CopyConfig(const SocketChannelConfig& config)
{
    // Only the socket channel's own settings are copied; derived ones stay the caller's.
    return std::make_shared<SocketChannelConfig>(config);
}

// Even refused settings and port 0 yield a channel: the failure is queued as an operation, so the
// listener hears of it when Process steps that operation and not inside this call.
std::shared_ptr<SocketChannel>
RUDPSocketProcessor::CreateChannel(const SocketChannelConfig& config,
                                   const std::shared_ptr<SocketChannelListener>& listener)
{
    auto channel = std::make_shared<RUDPSocketChannel>(ReliabilityLayer::kConnectingMode, this, m_settings);
    channel->SetListener(listener);
    std::shared_ptr<SocketChannelConfig> copy = CopyConfig(config);
    // Host, port and timeout are read from the copy, so changes the caller makes to its own
    // configuration afterwards have no effect on this attempt.
    const std::string host = copy->m_host;
    const std::int32_t port = copy->m_port;
    const std::int32_t timeout = ConnectTimeoutOrDefault(copy.get());
    channel->ApplyConfig(copy, MaxPayloadFor(copy.get(), m_settings.defaultMaxPayloadBytes));
    // The callbacks hold the channel strongly and the processor by plain pointer. A queued
    // operation therefore keeps its channel alive and must not outlive the processor.
    auto failure = [this, channel](std::int32_t code) { OnConnectFailed(channel, code); };
    std::string refusal = m_settings.Validate();
    if (refusal.empty())
    {
        refusal = copy->Validate();
    }
    if (!refusal.empty())
    {
        m_operations.push_back(RefuseSettings(refusal, std::move(failure), kErrorConnectFailed));
    }
    // No datagram can go to port 0; a port out of range fails in the connect operation.
    else if (port == 0)
    {
        m_operations.push_back(std::make_unique<FailedOperation>(std::move(failure), kErrorConnectFailed));
    }
    else
    {
        auto operation = std::make_unique<ConnectOperation>(
            m_resolver, host, port, SOCK_DGRAM, timeout,
            [this, channel](std::unique_ptr<socket::Socket> socket, socket::Address& remote)
            { OnConnected(channel, std::move(socket), remote); },
            std::move(failure));
        // The clock goes in before the start is stamped, so the stamp is taken from the clock of
        // the settings.
        operation->SetClock(m_settings.clock);
        operation->StampStart();
        m_operations.push_back(std::move(operation));
    }
    // Refused channels are listed too, since their failure is still queued and the destructor must
    // find them.
    m_connecting.push_back(channel);
    return channel;
}

std::shared_ptr<ServerSocketChannel>
RUDPSocketProcessor::CreateServerChannel(const ServerSocketChannelConfig& config,
                                         const std::shared_ptr<ServerSocketChannelListener>& listener)
{
    auto server = std::make_shared<RUDPServerChannel>(this, m_settings);
    server->SetListener(listener);
    // The copy is built from these three members; whatever else a derived configuration adds is
    // not carried over.
    auto copy = std::make_shared<ServerSocketChannelConfig>();
    copy->m_host = config.m_host;
    copy->m_port = config.m_port;
    copy->m_channelConfig = config.m_channelConfig;
    server->SetConfig(copy);
    std::string refusal = m_settings.Validate();
    if (refusal.empty())
    {
        refusal = copy->Validate();
    }
    if (!refusal.empty())
    {
        m_operations.push_back(RefuseSettings(
            refusal, [this, server](std::int32_t code) { OnListenFailed(server, code); },
            kErrorAcceptFailed));
        m_listening.push_back(server);
        return server;
    }
    m_operations.push_back(std::make_unique<ListenOperation>(
        m_resolver, copy->m_host, copy->m_port, SOCK_DGRAM,
        [this, server](std::unique_ptr<socket::Socket> socket) { OnListening(server, std::move(socket)); },
        [this, server](std::int32_t code) { OnListenFailed(server, code); }));
    m_listening.push_back(server);
    return server;
}

// Runs inside the connect operation's step, in the first part of Process, so the channel listed
// here gets its first pass in the same Process call.
void RUDPSocketProcessor::OnConnected(const std::shared_ptr<RUDPSocketChannel>& channel,
                                      std::unique_ptr<socket::Socket> socket, const socket::Address& remote)
{
    ResetEntry(m_connecting, channel.get());
    // The channel may have been closed while the connect was pending. The socket is then destroyed
    // with its unique_ptr.
    if (channel->IsFinished())
    {
        return;
    }
    // The buffers are sized before the move below gives the socket away.
    if (socket != nullptr)
    {
        SizeBuffers(*socket, m_settings.socketBufferBytes);
    }
    channel->SetRemoteAddress(remote);
    channel->SetSocket(std::move(socket));
    // Listed before the SYN goes, so that a failed send finds the entry to remove.
    AddChannel(channel);
    channel->Connect();
}

void RUDPSocketProcessor::OnConnectFailed(const std::shared_ptr<RUDPSocketChannel>& channel,
                                          std::int32_t code)
{
    // The entry is cleared before the channel is told, so whatever its listener does finds it no
    // longer waiting.
    ResetEntry(m_connecting, channel.get());
    channel->EndConnectAttempt(code);
}

void RUDPSocketProcessor::OnListening(const std::shared_ptr<RUDPServerChannel>& server,
                                      std::unique_ptr<socket::Socket> socket)
{
    // The server changes lists before it is told, so if it ends during OnListening,
    // RemoveServerChannel finds the entry to clear.
    ResetEntry(m_listening, server.get());
    m_serverChannels.push_back(server);
    if (socket != nullptr)
    {
        SizeBuffers(*socket, m_settings.socketBufferBytes);
    }
    server->OnListening(std::move(socket));
}

void RUDPSocketProcessor::OnListenFailed(const std::shared_ptr<RUDPServerChannel>& server, std::int32_t code)
{
    // Stays listed: a close queued for it, or a listener holding it, may outlive this processor, which must
    // then still end it.
    server->OnListenFailed(code);
}

void RUDPSocketProcessor::Queue(std::unique_ptr<SocketOperation> operation)
{
    if (operation != nullptr)
    {
        m_operations.push_back(std::move(operation));
    }
}

// Duplicates are not checked for: a channel added twice would run twice in each pass, and
// RemoveChannel would clear just one of the entries.
void RUDPSocketProcessor::AddChannel(const std::shared_ptr<RUDPSocketChannel>& channel)
{
    m_channels.push_back(channel);
}

void RUDPSocketProcessor::RemoveChannel(const RUDPSocketChannel* channel)
{
    // Only marked: the entry may be the one a walk is standing on.
    ResetEntry(m_channels, channel);
}

// Both lists are searched because a server sits in m_listening while it waits or after its listen
// failed, and in m_serverChannels once it listens.
void RUDPSocketProcessor::RemoveServerChannel(const RUDPServerChannel* server)
{
    ResetEntry(m_serverChannels, server);
    ResetEntry(m_listening, server);
}

void RUDPSocketProcessor::Process()
{
    // Counts nested calls, since an event handler may call Process again from inside a pass.
    ++m_walkDepth;
    // The count is fixed on entry: with three operations queued, at most three steps are made, and
    // requeued or new ones wait. The second condition covers a nested Process that has emptied the
    // queue meanwhile.
    for (std::size_t n = m_operations.size(); n > 0 && !m_operations.empty(); --n)
    {
        // The operation leaves the queue before its step, so a nested Process cannot step it
        // again, and the local pointer keeps its callbacks alive while they run.
        std::unique_ptr<SocketOperation> operation = std::move(m_operations.front());
        m_operations.pop_front();
        if (!operation->TryStep())
        {
            m_operations.push_back(std::move(operation));
        }
    }
    // Entries appended during a walk (accepted peers) are reached by the same walk.
    for (auto it = m_serverChannels.begin(); it != m_serverChannels.end(); ++it)
    {
        // The lock keeps the server alive through its own pass, even if an event drops the last
        // other reference.
        if (const std::shared_ptr<RUDPServerChannel> server = it->lock())
        {
            server->Process();
        }
    }
    for (auto it = m_channels.begin(); it != m_channels.end(); ++it)
    {
        if (const std::shared_ptr<RUDPSocketChannel> channel = it->lock())
        {
            channel->Process();
        }
    }
    // Only the outermost call sweeps. Erasing nodes in a nested call could invalidate the iterator
    // an outer walk is standing on.
    if (--m_walkDepth == 0)
    {
        Sweep();
    }
}

// An entry is expired either because it was reset on removal or because its channel was destroyed;
// both kinds go here.
void RUDPSocketProcessor::Sweep()
{
    const auto gone = [](const auto& entry) { return entry.expired(); };
    m_serverChannels.remove_if(gone);
    m_channels.remove_if(gone);
    m_connecting.remove_if(gone);
    m_listening.remove_if(gone);
}

std::size_t RUDPSocketProcessor::GetChannelCount() const { return CountLive(m_channels); }

std::size_t RUDPSocketProcessor::GetServerChannelCount() const { return CountLive(m_serverChannels); }

} // namespace nolva::net::channel
