/*
 * Serves many reliable-UDP peers over one datagram socket. Process reads a datagram and routes it
 * by sender address to the matching peer, or lets an opening SYN create one through Accept, which
 * first keeps unfinished handshakes within their limits. The mutex guards the socket, the peer map
 * and the last-peer cache; peers and listeners are called with it released, because they may come
 * back into this object. Closing goes through the processor's queue and ends in OnServerClosed,
 * which terminates the peers while the socket they share is still open.
 */
#include "net/channel/RUDPServerChannel.h"

#include "net/channel/CloseOperation.h"
#include "net/channel/RUDPSocketChannel.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/channel/ReliabilityLayer.h"
#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"

#include "nolva/platform/sockets/Error.h"

#include <cstring>
#include <utility>
#include <vector>

namespace nolva::net::channel
{

namespace
{

// A datagram that may open a connection: well formed, a plain SYN (not a SYN+ACK) with its parameters.
bool IsOpeningSyn(stream::FixedSizeMemoryStream& packet)
{
    // Compares the whole flags byte, so an extra bit rejects the datagram: 0x01 passes, 0x03
    // (SYN+ACK) does not.
    return RUDPPacket::IsSyn(packet) && packet.GetByte(0) == RUDPPacket::kSyn;
}

// Family, port and address (and IPv6 scope) equal: the same sender.
bool SameSender(const sockaddr_storage& a, const sockaddr_storage& b)
{
    // Compared field by field, because padding and the IPv6 flow information may differ between
    // datagrams of one sender.
    if (a.ss_family != b.ss_family)
    {
        return false;
    }
    if (a.ss_family == AF_INET)
    {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6)
    {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && x.sin6_scope_id == y.sin6_scope_id &&
               std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

// The sender, when the system gave a whole address of a family we know.
socket::Address SenderOf(const sockaddr_storage& storage, socklen_t length)
{
    // Stays empty for a short or unknown address; Process tests IsEmpty before using it.
    socket::Address address;
    const auto* raw = reinterpret_cast<const sockaddr*>(&storage);
    if ((raw->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) ||
        (raw->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))))
    {
        address.Set(raw);
    }
    return address;
}

} // namespace

RUDPServerChannel::RUDPServerChannel(RUDPSocketProcessor* processor, const RUDPSettings& settings)
    : m_processor(processor), m_settings(settings),
      m_outOfOrderBudget(std::make_shared<OutOfOrderBudget>(settings.maxOutOfOrderBytesPerServer))
{
}

RUDPServerChannel::~RUDPServerChannel()
{
    // Teardown locks the mutex itself, so it must run before the lock below. The two locals are
    // declared ahead of that lock and so are destroyed after it is released: peers never end while
    // the mutex is held.
    Teardown();
    std::map<socket::Address, std::shared_ptr<RUDPSocketChannel>> peers;
    std::shared_ptr<RUDPSocketChannel> last;
    std::lock_guard<std::mutex> lock(m_mutex);
    peers.swap(m_peers);
    last.swap(m_lastPeer);
}

void RUDPServerChannel::OnListening(std::unique_ptr<socket::Socket> socket)
{
    // Keeps this object alive if the listener drops the last outside reference during the
    // callback.
    const std::shared_ptr<RUDPServerChannel> self = shared_from_this();
    // The server may have been closed while the listen was pending; the new socket is then
    // destroyed with the parameter and the listener hears nothing.
    if (m_closed)
    {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SetSocket(std::move(socket));
    }
    SetConnected(true);
    if (const std::shared_ptr<ServerSocketChannelListener> listener = m_listener)
    {
        const std::shared_ptr<ServerSocketChannel> server = self;
        listener->OnListen(ServerSocketChannelEvent{server});
    }
}

void RUDPServerChannel::OnListenFailed(std::int32_t code)
{
    // A failed listen leaves m_closed false, so the server still needs a Close to release its
    // listener and leave the processor.
    const std::shared_ptr<RUDPServerChannel> self = shared_from_this();
    SetConnected(false);
    if (const std::shared_ptr<ServerSocketChannelListener> listener = m_listener)
    {
        const std::shared_ptr<ServerSocketChannel> server = self;
        listener->OnError(ServerSocketChannelErrorEvent{server, code});
    }
}

std::shared_ptr<RUDPSocketChannel> RUDPServerChannel::LastPeerFor(const sockaddr_storage& sender) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPeer != nullptr && SameSender(m_lastSender, sender) ? m_lastPeer : nullptr;
}

void RUDPServerChannel::RememberLastPeer(const sockaddr_storage& sender,
                                         const std::shared_ptr<RUDPSocketChannel>& peer)
{
    // Declared before the lock, so that the displaced peer is released after it.
    std::shared_ptr<RUDPSocketChannel> previous;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a peer still listed: one removed meanwhile must not come back through the cache.
    const auto found = m_peers.find(peer->GetRemoteAddress());
    if (found == m_peers.end() || found->second != peer)
    {
        return;
    }
    m_lastSender = sender;
    previous = std::exchange(m_lastPeer, peer);
}

std::shared_ptr<RUDPSocketChannel> RUDPServerChannel::FindPeer(const socket::Address& address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_peers.find(address);
    // Returns an owning copy: the peer stays alive while it handles a datagram, even if that
    // removes it from the map.
    return found != m_peers.end() ? found->second : nullptr;
}

// Handles at most one datagram per call. The read happens under the mutex, and everything that may
// call out happens after it.
void RUDPServerChannel::Process()
{
    namespace ps = platform::sockets;
    const std::shared_ptr<RUDPServerChannel> self = shared_from_this();
    if (m_closed)
    {
        return;
    }
    // Many passes find the socket empty: the buffer of such a read is kept for the next one.
    RUDPPacketPtr buffer = m_spareBuffer != nullptr ? std::move(m_spareBuffer) : RUDPPacket::NewBuffer();
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    std::int64_t received = -1;
    std::int32_t error = 0;
    {
        // Held across the read so that Teardown cannot close the socket in the middle of it. The
        // error code is fetched here too, before another socket call on this thread can replace
        // it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_socket == nullptr)
        {
            return;
        }
        const buffer::BufferSegment segment{buffer->Data(), buffer->Size()};
        received = m_socket->ReceiveFrom(&segment, 1, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (received < 0)
        {
            error = socket::Socket::GetLastError();
        }
    }
    if (received > 0)
    {
        // The socket wrote straight into the memory, so the positions are set by hand; the write
        // position is the datagram length that the checksum and header checks rely on.
        buffer->SetWritePosition(static_cast<std::size_t>(received));
        buffer->SetReadPosition(0);
        // Datagrams come in runs from one sender: the last peer is found without building an Address
        // (which formats the host text).
        if (const std::shared_ptr<RUDPSocketChannel> last = LastPeerFor(from))
        {
            last->HandleDatagram(buffer);
            return;
        }
        const socket::Address sender = SenderOf(from, fromLength);
        if (sender.IsEmpty())
        {
            return;
        }
        if (const std::shared_ptr<RUDPSocketChannel> peer = FindPeer(sender))
        {
            RememberLastPeer(from, peer);
            peer->HandleDatagram(buffer);
        }
        else if (IsOpeningSyn(*buffer))
        {
            // Other datagrams from an unlisted sender are dropped without an answer.
            Accept(sender, buffer);
        }
        return;
    }
    if (received == 0 || socket::Socket::IsWouldBlock(error))
    {
        // Nothing was handed out: the buffer serves the next read.
        m_spareBuffer = std::move(buffer);
        return;
    }
    const socket::Address sender = SenderOf(from, fromLength);
    // The datagram did not fit in the 1280-byte buffer. It is dropped without failing the peer.
    if (error == ps::error::kMessageTooLong)
    {
        NOLVA_LOG_DEBUG(ChannelLogger(),
                        "oversized datagram dropped from " << sender.GetHost() << " " << sender.GetPort());
        return;
    }
    NOLVA_LOG_DEBUG(ChannelLogger(), "recv error " << error);
    if (!sender.IsEmpty())
    {
        // Other errors are charged to the peer whose address came with them, if there is one; the
        // server socket stays open for the rest.
        if (const std::shared_ptr<RUDPSocketChannel> peer = FindPeer(sender))
        {
            peer->FailReceive();
        }
    }
}

// Turns an opening SYN into a peer in a fixed order: make room, configure, announce to the
// listener, register, and last feed it the SYN. The peer is thus fully set up and findable by
// address before its layer replies.
void RUDPServerChannel::Accept(const socket::Address& sender, const RUDPPacketPtr& packet)
{
    if (m_processor == nullptr)
    {
        return;
    }
    std::shared_ptr<RUDPSocketChannel> evicted;
    if (!MakeRoomFor(sender, evicted))
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "half-open limit reached, SYN dropped from "
                                             << sender.GetHost() << " " << sender.GetPort());
        return;
    }
    const std::shared_ptr<RUDPServerChannel> self = shared_from_this();
    if (evicted != nullptr)
    {
        const socket::Address& address = evicted->GetRemoteAddress();
        NOLVA_LOG_DEBUG(ChannelLogger(),
                        "half-open peer evicted " << address.GetHost() << " " << address.GetPort());
        // Terminating a peer can run code that closes this server, hence the second check right
        // after it.
        evicted->Terminate();
        if (m_processor == nullptr || m_closed)
        {
            return;
        }
    }
    auto peer =
        std::make_shared<RUDPSocketChannel>(ReliabilityLayer::kAcceptingMode, m_processor, m_settings);
    peer->SetRemoteAddress(sender);
    peer->GetLayer()->SetOutOfOrderBudget(m_outOfOrderBudget);
    // Peers use the server's channel configuration when it has one; otherwise they share a single
    // default, made on first need.
    std::shared_ptr<SocketChannelConfig> config = m_config != nullptr ? m_config->m_channelConfig : nullptr;
    if (config == nullptr)
    {
        if (m_defaultChannelConfig == nullptr)
        {
            m_defaultChannelConfig = std::make_shared<SocketChannelConfig>();
        }
        config = m_defaultChannelConfig;
    }
    // Worked out in its own statement, because the next one moves config away.
    const std::size_t maxPayload =
        RUDPSocketProcessor::MaxPayloadFor(config.get(), m_settings.defaultMaxPayloadBytes);
    peer->ApplyConfig(std::move(config), maxPayload);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The peer gets a bare pointer; the socket remains the server's, which is why
        // OnServerClosed terminates the peers before Teardown closes it.
        peer->SetSharedSocket(m_socket.get());
    }
    peer->SetServer(self);
    if (const std::shared_ptr<ServerSocketChannelListener> listener = m_listener)
    {
        // Set before OnAccept, so that the accept handler receives a channel that already has its
        // listener.
        peer->SetListener(listener->CreateChannelListener());
        const std::shared_ptr<ServerSocketChannel> server = self;
        const std::shared_ptr<SocketChannel> channel = peer;
        listener->OnAccept(ServerSocketChannelAcceptEvent{server, channel});
    }
    // OnAccept may have closed the server. The new peer is not in the map yet, so TerminatePeers
    // did not see it; returning here keeps it from being registered with a closed server.
    if (m_processor == nullptr || m_closed)
    {
        return;
    }
    m_processor->AddChannel(peer);
    std::shared_ptr<RUDPSocketChannel> replaced;
    std::shared_ptr<RUDPSocketChannel> last;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Indexing inserts an empty entry for a new address. An earlier peer at the same address
        // is moved out and released after the lock, and the cache is cleared since it could still
        // name that peer.
        replaced = std::exchange(m_peers[sender], peer);
        last.swap(m_lastPeer);
    }
    // Appended at the back, so the list runs from oldest to newest, as MakeRoomFor expects.
    m_halfOpen.push_back(peer);
    // Its layer answers the SYN with the SYN+ACK and reports the connection.
    peer->HandleDatagram(packet);
}

void RUDPServerChannel::RemovePeer(const socket::Address& address, const RUDPSocketChannel* peer)
{
    std::shared_ptr<RUDPSocketChannel> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_peers.find(address);
        // The pointer must match as well as the address: a replaced peer that removes itself late
        // must not take out its successor.
        if (found == m_peers.end() || found->second.get() != peer)
        {
            return;
        }
        removed = std::move(found->second);
        m_peers.erase(found);
        if (m_lastPeer.get() == peer)
        {
            m_lastPeer.reset();
        }
    }
    // `removed` goes after the lock.
}

std::size_t RUDPServerChannel::GetPeerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peers.size();
}

std::size_t RUDPServerChannel::GetHalfOpenCount() const
{
    PruneHalfOpen();
    return m_halfOpen.size();
}

void RUDPServerChannel::PruneHalfOpen() const
{
    // Entries are weak and leave lazily: finished, established or destroyed peers go at the next
    // prune, and the order of the others is kept.
    m_halfOpen.remove_if(
        [](const std::weak_ptr<RUDPSocketChannel>& entry)
        {
            const std::shared_ptr<RUDPSocketChannel> peer = entry.lock();
            return peer == nullptr || peer->IsEstablished() || peer->IsFinished();
        });
}

// Returns true when the SYN may proceed, with evicted set if a peer must go first. With limits of
// 2 per address and 4 in all, a sender holding 2 of 3 entries loses its own oldest; a new sender
// facing 4 entries displaces the oldest of all; a new sender facing 3 displaces nobody.
bool RUDPServerChannel::MakeRoomFor(const socket::Address& sender,
                                    std::shared_ptr<RUDPSocketChannel>& evicted)
{
    PruneHalfOpen();
    std::shared_ptr<RUDPSocketChannel> oldestOfSender;
    std::size_t ofSender = 0;
    for (const std::weak_ptr<RUDPSocketChannel>& entry : m_halfOpen)
    {
        std::shared_ptr<RUDPSocketChannel> peer = entry.lock();
        // Compares hosts without ports, so handshakes from different ports of one host count
        // together.
        if (peer != nullptr && peer->GetRemoteAddress().GetHost() == sender.GetHost())
        {
            if (oldestOfSender == nullptr)
            {
                // The first match is the oldest, given the list's order.
                oldestOfSender = std::move(peer);
            }
            ++ofSender;
        }
    }
    // One address churns its own oldest handshakes and leaves the others' alone.
    if (ofSender >= m_settings.maxHalfOpenPeersPerAddress)
    {
        evicted = std::move(oldestOfSender);
    }
    else if (m_halfOpen.size() >= m_settings.maxHalfOpenPeers && !m_halfOpen.empty())
    {
        evicted = m_halfOpen.front().lock();
    }
    else
    {
        // False here means a total limit of 0 with an empty list: there is nothing to evict and
        // the SYN is refused.
        return m_halfOpen.size() < m_settings.maxHalfOpenPeers;
    }
    // Null when the per-address limit is 0 and the sender has no entry, which refuses the SYN too.
    return evicted != nullptr;
}

// Closing

void RUDPServerChannel::Close()
{
    if (m_closeQueued || m_closed)
    {
        return;
    }
    if (m_processor == nullptr)
    {
        // With no processor there is no queue to wait in, so the close runs at once.
        OnServerClosed();
        return;
    }
    m_closeQueued = true;
    const std::shared_ptr<RUDPServerChannel> self = shared_from_this();
    // Queued even before the socket exists: it then runs after the pending listen.
    socket::Socket* socket = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        socket = m_socket.get();
    }
    // The callback's copy of self keeps the server alive until the queued close has run.
    m_processor->Queue(std::make_unique<CloseOperation>(
        socket, [self](socket::Socket*) { self->OnServerClosed(); }, nullptr));
}

void RUDPServerChannel::TerminatePeers()
{
    // Works on a copy, because a terminated peer leaves the map through RemovePeer, which needs
    // the mutex and would invalidate the iteration.
    std::vector<std::shared_ptr<RUDPSocketChannel>> peers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [address, peer] : m_peers)
        {
            peers.push_back(peer);
        }
    }
    for (const std::shared_ptr<RUDPSocketChannel>& peer : peers)
    {
        peer->Terminate();
    }
    // Terminated peers have left the map; whatever is left goes after the lock.
    std::map<socket::Address, std::shared_ptr<RUDPSocketChannel>> left;
    std::shared_ptr<RUDPSocketChannel> last;
    std::lock_guard<std::mutex> lock(m_mutex);
    left.swap(m_peers);
    last.swap(m_lastPeer);
}

void RUDPServerChannel::OnServerClosed()
{
    const std::shared_ptr<RUDPServerChannel> self = shared_from_this();
    if (m_closed)
    {
        return;
    }
    // Set before anything is called, so that a Close or Process made from a peer's or listener's
    // callback returns early.
    m_closed = true;
    // While the socket is still open, so that every peer's close packet goes out.
    TerminatePeers();
    if (const std::shared_ptr<ServerSocketChannelListener> listener = m_listener)
    {
        const std::shared_ptr<ServerSocketChannel> server = self;
        listener->OnClose(ServerSocketChannelEvent{server});
    }
    SetConnected(false);
    if (m_processor != nullptr)
    {
        // The processor may drop its reference here; self keeps the object valid for Teardown,
        // which comes last because it releases the listener just notified.
        m_processor->RemoveServerChannel(this);
    }
    Teardown();
}

// Closes at once instead of queueing; a close already queued later finds m_closed set and does
// nothing.
void RUDPServerChannel::Abandon() { OnServerClosed(); }

// Runs from OnServerClosed and again from the destructor, where the socket is already gone after a
// normal close. It must not use shared_from_this, which throws during destruction.
void RUDPServerChannel::Teardown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_socket != nullptr)
        {
            m_socket->Close();
            m_socket.reset();
        }
    }
    ReleaseListener();
}

} // namespace nolva::net::channel
