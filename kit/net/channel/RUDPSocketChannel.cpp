/*
 * Joins a datagram socket, a ReliabilityLayer and a listener into one connection. Incoming
 * datagrams pass from ReceiveAll, or directly from a server, through HandleDatagram to the layer;
 * what the layer releases is reassembled in OnPacketDelivered and then handed to the listener.
 * Outgoing data is numbered by the layer and leaves through SendPacket, at once from Write or from
 * the layer's queue at the end of Process. A listener call can end the channel, so the receive and
 * timer paths look at kFinished again before they go on. Connect needs its socket attached first,
 * because SendPacket without one reports success and sends nothing.
 */
#include "net/channel/RUDPSocketChannel.h"

#include "net/channel/RUDPServerChannel.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/channel/SendToOperation.h"
#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"

#include "nolva/platform/sockets/Error.h"

#include <algorithm>
#include <utility>

namespace nolva::net::channel
{

namespace
{

using util::kNanosecondsPerMillisecond;

} // namespace

// The two layer callbacks capture a bare this: the channel owns the layer, so a shared pointer in
// them would form a cycle and neither object would ever be freed.
RUDPSocketChannel::RUDPSocketChannel(std::int32_t mode, RUDPSocketProcessor* processor,
                                     const RUDPSettings& settings)
    : m_mode(mode), m_processor(processor),
      m_layer(std::make_shared<ReliabilityLayer>(
          mode, [this] { Terminate(); }, [this] { OnLayerConnected(); }, settings.clock)),
      m_maxPayload(settings.defaultMaxPayloadBytes), m_clock(settings.clock),
      m_handshakeTimeout(settings.handshakeTimeoutMs)
{
    m_layer->SetParameters(settings.parameters);
    m_layer->SetOutOfOrderLimit(settings.maxOutOfOrderBytes);
    m_layer->SetOutOfOrderPacketLimit(settings.maxOutOfOrderPackets);
}

RUDPSocketChannel::~RUDPSocketChannel()
{
    ReleaseSocket();
    ReleaseListener();
}

socket::Socket* RUDPSocketChannel::GetSocket()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ActiveSocket();
}

void RUDPSocketChannel::SetSocket(std::unique_ptr<socket::Socket> socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_socket = std::move(socket);
    if (m_socket != nullptr)
    {
        m_socket->GetLocalAddress(m_localAddress);
    }
    else
    {
        m_localAddress.Clear();
    }
}

void RUDPSocketChannel::SetSharedSocket(socket::Socket* socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sharedSocket = socket;
    if (socket != nullptr)
    {
        socket->GetLocalAddress(m_localAddress);
    }
    else
    {
        m_localAddress.Clear();
    }
}

void RUDPSocketChannel::SetServer(const std::shared_ptr<RUDPServerChannel>& server)
{
    SetServerChannel(server);
    m_server = server;
}

// Gives the two sides different clocks for the same danger, a handshake that never completes. A
// peer gets a deadline that Process checks, while a connecting channel lets its layer time the
// attempt and report through EndConnectAttempt.
void RUDPSocketChannel::ApplyConfig(std::shared_ptr<SocketChannelConfig> config, std::size_t maxPayload)
{
    // Read before the next line moves config away; afterwards the pointer is empty.
    const std::int64_t timeout = ConnectTimeoutOrDefault(config.get());
    SetConfig(std::move(config));
    m_maxPayload = maxPayload;
    if (m_mode == ReliabilityLayer::kAcceptingMode)
    {
        // The shorter limit wins: a 5000 ms connect time-out with a 2000 ms handshake time-out
        // puts the deadline 2000 ms from now. A handshake time-out of 0 means no limit of its own,
        // so it must not enter the minimum.
        const std::int64_t limit =
            m_handshakeTimeout != 0 ? std::min<std::int64_t>(timeout, m_handshakeTimeout) : timeout;
        m_halfOpenDeadline = m_clock.MonotonicNanoseconds() + limit * kNanosecondsPerMillisecond;
    }
    else
    {
        m_layer->SetConnectTimeout(static_cast<std::uint32_t>(timeout),
                                   [this](std::int32_t code) { EndConnectAttempt(code); });
    }
}

bool RUDPSocketChannel::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return (m_flags & kFinished) != 0;
}

bool RUDPSocketChannel::IsEstablished() const
{
    return m_connected && m_layer->IsConnected() && m_layer->IsValidated();
}

// Decides which caller performs the teardown: the first one gets true and the rest must return
// without touching anything. It tests kFinished alone, because Close has already set kCloseStarted
// by the time its own Terminate gets here. The mutex is not recursive, so callers must not hold
// it.
bool RUDPSocketChannel::MarkFinished()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_flags & kFinished) != 0)
    {
        return false;
    }
    m_flags |= kFinished | kCloseStarted;
    return true;
}

void RUDPSocketChannel::ReleaseSocket()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_socket != nullptr)
    {
        m_socket->Close();
        m_socket.reset();
    }
    // A peer's socket is the server's: only the reference goes.
    m_sharedSocket = nullptr;
}

// Removes the references that the server and the processor keep, which may be the last ones, so a
// caller that goes on using the channel must hold its own. Passing this along with the address
// keeps a newer peer at the same address listed.
void RUDPSocketChannel::LeaveProcessor()
{
    if (const std::shared_ptr<RUDPServerChannel> server = m_server.lock())
    {
        server->RemovePeer(m_remoteAddress, this);
    }
    if (m_processor != nullptr)
    {
        m_processor->RemoveChannel(this);
    }
}

// Connecting and ending

void RUDPSocketChannel::Connect()
{
    // A refused SYN is acted on here rather than left for the next pass, and since the handshake
    // is not done it ends the attempt.
    if (!SendPacket(m_layer->BuildSyn(false)))
    {
        OnSendFailed();
    }
}

void RUDPSocketChannel::OnLayerConnected()
{
    if (IsFinished())
    {
        return;
    }
    // Set before the listener is told, since Write refuses data while m_connected is false and
    // OnConnect may want to write.
    SetConnected(true);
    NotifyConnect();
}

void RUDPSocketChannel::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ActiveSocket() == nullptr || (m_flags & kCloseStarted) != 0 || !m_connected)
        {
            return;
        }
        // Set under the same lock as the test above, so that of two concurrent Close calls just
        // one goes on to Terminate.
        m_flags |= kCloseStarted;
    }
    // Without the lock: Terminate notifies the listener, which may call back into this channel.
    Terminate();
}

// The steps depend on their order: the close packet needs the socket, OnClose needs the listener,
// and LeaveProcessor comes last because it gives up the references to this channel. A connecting
// channel that has already ended looks like an open connect attempt again, as m_connected is
// cleared; MarkFinished then turns the second call into nothing.
void RUDPSocketChannel::Terminate()
{
    if (InConnectAttempt())
    {
        // A close packet before the handshake: the attempt failed.
        EndConnectAttempt(kErrorConnectFailed);
        return;
    }
    // Keeps the channel alive until the method returns. Locking the weak pointer gives null when
    // no shared owner is left, where shared_from_this would throw.
    const std::shared_ptr<RUDPSocketChannel> self = weak_from_this().lock();
    if (!MarkFinished())
    {
        return;
    }
    const bool wasConnected = m_connected;
    // Cleared before OnClose so that a Write from the listener is refused; the old value is kept
    // because a peer that never connected gets neither a close packet nor OnClose.
    SetConnected(false);
    if (wasConnected)
    {
        SendPacket(m_layer->BuildReset());
        NotifyClose();
    }
    ReleaseSocket();
    m_layer->ReleaseOutOfOrder();
    m_fragments.clear();
    m_heldUnreliable.clear();
    ReleaseListener();
    LeaveProcessor();
}

// Unlike Terminate, this sends no close packet and reports OnError instead of OnClose, since no
// connection came into being.
void RUDPSocketChannel::EndConnectAttempt(std::int32_t code)
{
    const std::shared_ptr<RUDPSocketChannel> self = weak_from_this().lock();
    if (!MarkFinished())
    {
        return;
    }
    SetConnected(false);
    ReleaseSocket();
    // Out of the processor before the listener hears of it: a retry made from OnError is the only live
    // attempt.
    LeaveProcessor();
    NotifyError(code);
    ReleaseListener();
}

void RUDPSocketChannel::FailReceive()
{
    if (InConnectAttempt())
    {
        EndConnectAttempt(kErrorReceiveFailed);
        return;
    }
    const std::shared_ptr<RUDPSocketChannel> self = weak_from_this().lock();
    // The error must come first, because Terminate releases the listener. If the listener closes
    // the channel from OnError, the Terminate below finds it finished and does nothing.
    NotifyError(kErrorReceiveFailed);
    Terminate();
}

void RUDPSocketChannel::Abandon()
{
    if (IsFinished())
    {
        return;
    }
    if (InConnectAttempt())
    {
        EndConnectAttempt(kErrorConnectFailed);
        return;
    }
    Terminate();
}

// The pass

void RUDPSocketChannel::Process()
{
    const std::shared_ptr<RUDPSocketChannel> self = shared_from_this();
    if (IsFinished())
    {
        return;
    }
    // A peer never reads here: its datagrams arrive on the server's socket and come in through
    // HandleDatagram. What a peer has to check instead is its half-open deadline.
    if (m_mode != ReliabilityLayer::kAcceptingMode)
    {
        ReceiveAll();
    }
    else if (!IsEstablished() && m_clock.MonotonicNanoseconds() >= m_halfOpenDeadline)
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "half-open peer expired " << m_remoteAddress.GetHost() << " "
                                                                   << m_remoteAddress.GetPort());
        Terminate();
        return;
    }
    if (IsFinished())
    {
        return;
    }
    // May end the channel (idle time-out, give-up, handshake time-out).
    m_layer->PollTimers();
    if (IsFinished())
    {
        return;
    }
    FlushSendQueue();
}

// Reads until the socket has nothing more, the channel ends, an error occurs or the per-pass limit
// is reached. Empty and oversized datagrams count towards that limit too.
void RUDPSocketChannel::ReceiveAll()
{
    namespace ps = platform::sockets;
    bool failed = false;
    for (std::size_t i = 0; i < kMaxDatagramsPerPass && !failed; ++i)
    {
        // Most passes find nothing: the buffer of such a read is kept for the next one.
        RUDPPacketPtr buffer = m_spareBuffer != nullptr ? std::move(m_spareBuffer) : RUDPPacket::NewBuffer();
        std::int64_t received = -1;
        std::int32_t error = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            socket::Socket* socket = ActiveSocket();
            if (socket == nullptr || (m_flags & kFinished) != 0)
            {
                return;
            }
            const buffer::BufferSegment segment{buffer->Data(), buffer->Size()};
            received = socket->ReceiveFrom(&segment, 1, nullptr, nullptr);
            if (received < 0)
            {
                // Fetched right after the failed read, before another socket call can overwrite
                // the last error.
                error = socket::Socket::GetLastError();
            }
        }
        if (received > 0)
        {
            buffer->SetWritePosition(static_cast<std::size_t>(received));
            buffer->SetReadPosition(0);
            // Without the lock: the listener hears the payload and may close the channel.
            HandleDatagram(buffer);
            if (IsFinished())
            {
                return;
            }
        }
        else if (received < 0)
        {
            if (socket::Socket::IsWouldBlock(error))
            {
                m_spareBuffer = std::move(buffer);
                return;
            }
            if (error == ps::error::kMessageTooLong)
            {
                NOLVA_LOG_DEBUG(ChannelLogger(), "oversized datagram dropped");
                continue;
            }
            NOLVA_LOG_DEBUG(ChannelLogger(), "recv error " << error);
            failed = true;
        }
        // An empty datagram carries nothing: the next one is read.
    }
    // Handled after the loop, with the mutex free, because FailReceive takes it again and calls
    // the listener.
    if (failed)
    {
        FailReceive();
    }
}

void RUDPSocketChannel::HandleDatagram(const RUDPPacketPtr& packet)
{
    const std::shared_ptr<RUDPSocketChannel> self = weak_from_this().lock();
    if (IsFinished())
    {
        return;
    }
    // Taken before OnReceive, which may itself validate the peer; the datagram that does so still
    // has to pass through AdmitOnValidation to release what was waiting.
    const bool unvalidated = m_mode == ReliabilityLayer::kAcceptingMode && !m_layer->IsValidated();
    if (unvalidated)
    {
        // Credited before the layer sees the datagram, so that an answer to it can already draw on
        // these bytes. The whole datagram counts, header included.
        m_unvalidatedReceived += packet->WritePosition();
    }
    const bool deliver = m_layer->OnReceive(packet);
    // AdmitOnValidation is asked even when deliver is false: a bare acknowledgement carries
    // nothing for the listener but can validate the peer and must free the held data.
    if (IsFinished() || (unvalidated && !AdmitOnValidation(packet, deliver)) || !deliver)
    {
        return;
    }
    // This packet goes up before the queue, which holds what its arrival released behind it.
    OnPacketDelivered(packet);
    std::deque<RUDPPacketPtr>& queue = m_layer->GetDeliveryQueue();
    while (!queue.empty())
    {
        if (IsFinished())
        {
            queue.clear();
            return;
        }
        const RUDPPacketPtr next = std::move(queue.front());
        queue.pop_front();
        OnPacketDelivered(next);
    }
}

bool RUDPSocketChannel::AdmitOnValidation(const RUDPPacketPtr& packet, bool deliver)
{
    if (!m_layer->IsValidated())
    {
        // Nothing from an address that has not shown it receives goes up. A good client's unreliable
        // packets may overtake the acknowledgement that validates it: a few wait for it.
        if (deliver && packet->GetByte(0) == 0 && m_heldUnreliable.size() < kMaxHeldUnreliable)
        {
            m_heldUnreliable.push_back(packet);
        }
        m_layer->GetDeliveryQueue().clear();
        return false;
    }
    // The budget no longer applies once the layer is validated, so the packets held back can now
    // go out, beginning with the first one that did not fit.
    if (m_dataHeldBack)
    {
        m_dataHeldBack = false;
        m_layer->ResendUnacknowledgedFrom(m_firstHeldBack);
    }
    // Moved into a local vector because the listener may end the channel during the loop, and
    // Terminate clears m_heldUnreliable, which would break the iteration.
    std::vector<RUDPPacketPtr> held;
    held.swap(m_heldUnreliable);
    for (const RUDPPacketPtr& early : held)
    {
        if (IsFinished())
        {
            return false;
        }
        OnPacketDelivered(early);
    }
    return !IsFinished();
}

// Sorts packets by their flags: kMoreFragments adds to the current train, a sequenced packet
// without it closes the train, and an unreliable packet passes straight through, even in the
// middle of a train.
void RUDPSocketChannel::OnPacketDelivered(const RUDPPacketPtr& packet)
{
    const std::uint8_t flags = packet->GetByte(0);
    if ((flags & RUDPPacket::kMoreFragments) != 0)
    {
        if (m_discardingTrain)
        {
            return;
        }
        // Bounds the count as well as the bytes, since a tiny fragment still occupies a whole
        // buffer. With a largest payload of 16777220 bytes the limit is 13273: that many full
        // fragments carry 16777072 bytes and the closing packet the other 148.
        if (m_fragments.size() >= GetMaxFragments())
        {
            DropTrain();
            return;
        }
        m_fragmentBytes += packet->Available();
        if (m_fragmentBytes > m_maxPayload)
        {
            RejectPayload(m_fragmentBytes);
            return;
        }
        m_fragments.push_back(packet);
        return;
    }
    const bool reliable = (flags & RUDPPacket::kAck) != 0;
    if (reliable && m_discardingTrain)
    {
        // The last piece of the dropped train.
        m_discardingTrain = false;
        return;
    }
    // Only a sequenced packet can end a fragment train; an unreliable one stands on its own.
    if (!reliable || m_fragments.empty())
    {
        NotifyPacket(packet, reliable);
        return;
    }
    // The closing packet is not yet part of m_fragmentBytes, so the limit is tested again with it
    // included.
    const std::size_t total = m_fragmentBytes + packet->Available();
    if (total > m_maxPayload)
    {
        RejectPayload(total);
        return;
    }
    auto whole = std::make_shared<stream::FixedSizeMemoryStream>(total);
    for (const RUDPPacketPtr& fragment : m_fragments)
    {
        whole->Write(fragment->ReadPointer(), fragment->Available());
    }
    whole->Write(packet->ReadPointer(), packet->Available());
    // Cleared before the listener runs, so the fragments are not held alongside the assembled
    // payload while it works, and the next train starts from zero.
    m_fragments.clear();
    m_fragmentBytes = 0;
    NotifyPacket(whole, true);
}

// An oversized payload ends the channel, whereas a train with too many fragments is only skipped
// by DropTrain.
void RUDPSocketChannel::RejectPayload(std::size_t length)
{
    NOLVA_LOG_WARN(ChannelLogger(), "reliable-UDP payload too long: length="
                                        << length << " limit=" << m_maxPayload << ", closing the channel");
    m_fragments.clear();
    m_fragmentBytes = 0;
    FailReceive();
}

void RUDPSocketChannel::DropTrain()
{
    NOLVA_LOG_WARN(ChannelLogger(),
                   "reliable-UDP payload dropped: more than " << GetMaxFragments() << " fragments");
    m_fragments.clear();
    m_fragmentBytes = 0;
    // Stays set until the next sequenced packet without kMoreFragments. Without it the remaining
    // pieces would be taken for the start of a new payload.
    m_discardingTrain = true;
}

// Sending

bool RUDPSocketChannel::WithinUnvalidatedBudget(const RUDPPacketPtr& packet)
{
    // The flags are compared for equality, so a SYN+ACK is not taken for data, and a bare
    // acknowledgement is excluded because it has no bytes past its header.
    const std::uint8_t flags = packet->GetByte(0);
    const bool sequencedData =
        (flags == RUDPPacket::kAck || flags == (RUDPPacket::kAck | RUDPPacket::kMoreFragments)) &&
        packet->WritePosition() > packet->GetByte(RUDPPacket::kHeaderLengthOffset);
    // With 40 bytes received the budget is 120. If 20 are already sent, a 108-byte data packet
    // would make 128 and is held back; a 50-byte one after it would fit, at 70, but waits as well.
    const std::uint64_t budget = RUDPSettings::kUnvalidatedSendFactor * m_unvalidatedReceived;
    // Once one data packet waits, those after it wait too, so that they go out in order.
    if ((sequencedData && m_dataHeldBack) || m_unvalidatedSent + packet->WritePosition() > budget)
    {
        if (sequencedData && !m_dataHeldBack)
        {
            // Kept by the layer, it is sent once the peer is validated (an unreliable one is dropped).
            m_dataHeldBack = true;
            m_firstHeldBack = RUDPPacket::ReadU16(*packet, RUDPPacket::kSequenceOffset);
        }
        return false;
    }
    m_unvalidatedSent += packet->WritePosition();
    return true;
}

// A packet withheld by the budget also counts as success: it is no socket error, and a false here
// would reach the listener as a failed send.
bool RUDPSocketChannel::SendPacket(const RUDPPacketPtr& packet)
{
    socket::Socket* socket = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        socket = ActiveSocket();
    }
    if (socket == nullptr || packet == nullptr)
    {
        return true;
    }
    if (m_mode == ReliabilityLayer::kAcceptingMode && !m_layer->IsValidated() &&
        !WithinUnvalidatedBudget(packet))
    {
        return true;
    }
    // A peer shares the server's unconnected socket and must name its destination for each
    // datagram; the connecting side's socket already has one.
    const sockaddr* destination =
        m_mode == ReliabilityLayer::kAcceptingMode ? m_remoteAddress.GetSockAddr() : nullptr;
    const bool sent = SendToOperation(socket, packet, nullptr, nullptr, destination).TryStep();
    if (!sent)
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "send error " << socket::Socket::GetLastError());
    }
    return sent;
}

void RUDPSocketChannel::SendQueued()
{
    std::deque<RUDPPacketPtr>& queue = m_layer->GetSendQueue();
    while (!queue.empty())
    {
        const RUDPPacketPtr packet = std::move(queue.front());
        queue.pop_front();
        if (!SendPacket(packet))
        {
            // A refusal does not stop the loop; the remaining packets are still tried and the
            // failure is just noted.
            m_sendErrorPending = true;
        }
    }
}

void RUDPSocketChannel::FlushSendQueue()
{
    SendQueued();
    // One report per pass, however many packets the socket refused.
    if (std::exchange(m_sendErrorPending, false))
    {
        OnSendFailed();
    }
}

void RUDPSocketChannel::OnSendFailed()
{
    if (IsFinished())
    {
        return;
    }
    if (InConnectAttempt())
    {
        EndConnectAttempt(kErrorSendFailed);
        return;
    }
    // The connection stays: sequenced packets are repaired by the protocol.
    NotifyError(kErrorSendFailed);
}

bool RUDPSocketChannel::Write(const char* data, std::size_t length, bool reliable)
{
    if (data == nullptr || length == 0 || !m_connected)
    {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ActiveSocket() == nullptr || (m_flags & (kCloseStarted | kFinished)) != 0)
        {
            return false;
        }
    }
    if (m_mode == ReliabilityLayer::kAcceptingMode && !m_layer->IsValidated())
    {
        // The SYN+ACK still queued (a write from OnConnect) goes first: data before it would be lost.
        SendQueued();
    }
    const std::size_t maxPiece = RUDPPacket::kMaxPayload;
    // Rounds up: 3000 bytes give (3000 + 1263) / 1264 = 3 packets, of 1264, 1264 and 472 bytes. A
    // payload that fits in one packet uses a sequence number only when it is reliable.
    const std::size_t sequenced = length > maxPiece ? (length + maxPiece - 1) / maxPiece : (reliable ? 1 : 0);
    // The cast keeps the difference right when the 16-bit sequence wraps: a local sequence of 5
    // with 65530 acknowledged gives 11 outstanding.
    const std::size_t outstanding =
        static_cast<std::uint16_t>(m_layer->GetLocalSequence() - m_layer->GetLastAcknowledged());
    // A payload is sent whole or not at all: a train cut short would swallow the next payload.
    if (sequenced > 0 && outstanding + sequenced > ReliabilityLayer::kMaxOutstanding)
    {
        return false;
    }
    // Becomes true once a payload is cut, even if the caller asked for unreliable sending, because
    // the receiver accepts only a sequenced packet as the end of a train.
    bool pieceReliable = reliable;
    // Strictly greater, so that a last piece is always left for the packet below: 2528 bytes make
    // one fragment and a closing packet of 1264.
    while (length > maxPiece)
    {
        const RUDPPacketPtr packet = m_layer->BuildPacket(data, maxPiece, true, true);
        if (packet == nullptr)
        {
            return false;
        }
        if (!SendPacket(packet))
        {
            m_sendErrorPending = true;
        }
        pieceReliable = true;
        data += maxPiece;
        length -= maxPiece;
    }
    const RUDPPacketPtr packet = m_layer->BuildPacket(data, length, pieceReliable, false);
    if (packet == nullptr)
    {
        return false;
    }
    // Reported at the next Process: the caller may hold a lock that a listener needs.
    if (!SendPacket(packet))
    {
        m_sendErrorPending = true;
    }
    return true;
}

// Notifications, each on a copy of the listener reference (the listener may replace itself)

void RUDPSocketChannel::NotifyConnect() { Notify(*this, &SocketChannelListener::OnConnect); }

void RUDPSocketChannel::NotifyPacket(const RUDPPacketPtr& packet, bool reliable)
{
    Notify(*this, &SocketChannelListener::OnPacket, packet, reliable);
}

void RUDPSocketChannel::NotifyClose() { Notify(*this, &SocketChannelListener::OnClose); }

void RUDPSocketChannel::NotifyError(std::int32_t code)
{
    Notify(*this, &SocketChannelListener::OnError, code);
}

} // namespace nolva::net::channel
