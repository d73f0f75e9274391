/*
 * Wraps one client's transport, either a single message channel or a multi-port session with a TCP
 * and a UDP half, behind one way to send, measure and close. Sends compare the queued bytes with a
 * bound; going over it marks the connection as closing, which stops further sends until Close or
 * CloseDiscarding ends it. The closing flag refuses sends, while the closed flag makes a second
 * close do nothing. The framing adapters found at construction tell whether a partly received
 * frame has been held too long.
 */
#include "devserver/Connection.h"

#include "net/channel/IOCPSocketChannel.h"
#include "net/channel/RUDPPacket.h"
#include "net/channel/RUDPSocketChannel.h"

namespace nolva::devserver
{

// The switch has no default, so a value outside the enum reaches the last line and gives
// "unknown".
const char* TransportName(Transport transport)
{
    switch (transport)
    {
    case Transport::kMasterTcp: return "master-tcp";
    case Transport::kRoomTcp: return "room-tcp";
    case Transport::kRoomReliableUdp: return "room-rudp";
    case Transport::kRoomMultiPort: return "room-multiport";
    }
    return "unknown";
}

namespace
{

// Returns a bare pointer into the channel, valid only while that channel lives. A null channel or
// one of another class gives null.
const net::message::DefaultMessageChannel::Adapter*
AdapterOf(const std::shared_ptr<net::message::MessageChannel>& channel)
{
    const auto* framed = dynamic_cast<const net::message::DefaultMessageChannel*>(channel.get());
    return framed != nullptr ? framed->GetAdapter().get() : nullptr;
}

} // namespace

Connection::Connection(std::uint64_t id, Transport transport,
                       std::shared_ptr<net::message::MessageChannel> channel)
    : m_id(id), m_transport(transport), m_channel(std::move(channel))
{
    if (m_channel != nullptr)
    {
        m_remote = m_channel->GetRemoteAddress();
    }
    // On a single channel one adapter serves both purposes: watching for held frames and telling
    // how the last frame arrived.
    m_frames = AdapterOf(m_channel);
    m_arrivals = m_frames;
}

// The UDP half supplies the remote address and the arrival information. Without a session or a UDP
// channel neither is set here.
Connection::Connection(std::uint64_t id, std::shared_ptr<MultiPortSession> session)
    : m_id(id), m_transport(Transport::kRoomMultiPort), m_session(std::move(session))
{
    if (m_session != nullptr && m_session->GetUdpChannel() != nullptr)
    {
        m_remote = m_session->GetUdpChannel()->GetRemoteAddress();
        m_arrivals = AdapterOf(m_session->GetUdpChannel());
    }
}

// With no adapter to ask, arrivals count as reliable.
bool Connection::IsLastFrameReliable() const
{
    return m_arrivals == nullptr || m_arrivals->IsLastFrameReliable();
}

// Works across repeated calls. The clock starts at the first call that sees held bytes and
// restarts when another frame has been cut since, so a peer that keeps completing frames is not
// overdue. With a deadline of 5, bytes first seen at 100 are overdue at 106 but not at 105. An
// empty buffer sets the clock back to -1, meaning not running.
bool Connection::FrameOverdue(std::int64_t now, std::int64_t deadlineNs)
{
    if (m_frames == nullptr)
    {
        return false;
    }
    const std::uint64_t cut = m_frames->GetFramesCut();
    if (m_frames->GetHeldFrameBytes() == 0)
    {
        m_heldSince = -1;
    }
    else if (m_heldSince < 0 || cut != m_framesSeen)
    {
        m_heldSince = now;
    }
    m_framesSeen = cut;
    return m_heldSince >= 0 && now - m_heldSince > deadlineNs;
}

std::size_t Connection::GetHeldFrameBytes() const
{
    return m_frames != nullptr ? m_frames->GetHeldFrameBytes() : 0;
}

std::string Connection::Describe() const
{
    return m_remote.GetHost() + ":" + std::to_string(m_remote.GetPort());
}

// Counts what still waits to go out on one channel. A stream is measured by its write buffer. With
// packets set, each unacknowledged reliable-UDP packet counts as one full buffer whatever its real
// size. A missing channel or socket counts as 0.
std::size_t Connection::QueuedOn(const std::shared_ptr<net::message::MessageChannel>& channel, bool packets)
{
    if (channel == nullptr)
    {
        return 0;
    }
    const std::shared_ptr<net::channel::SocketChannel>& socket = channel->GetSocketChannel();
    if (socket == nullptr)
    {
        return 0;
    }
    if (!packets)
    {
        return socket->GetWriteBuffer()->ReadableBytes();
    }
    const auto* reliable = dynamic_cast<const net::channel::RUDPSocketChannel*>(socket.get());
    return reliable != nullptr
               ? reliable->GetLayer()->GetUnacknowledgedCount() * net::channel::RUDPPacket::kBufferSize
               : 0;
}

// A session's total adds both halves, each measured in its own way.
std::size_t Connection::GetQueuedSendBytes() const
{
    if (m_session != nullptr)
    {
        return QueuedOn(m_session->GetTcpChannel(), false) + QueuedOn(m_session->GetUdpChannel(), true);
    }
    return QueuedOn(m_channel, m_transport == Transport::kRoomReliableUdp);
}

// True after a send overflowed the bound, and also when a session's TCP half alone exceeds it,
// which catches growth that did not come through Send. A bound of 0 means no limit, and a closed
// connection is never reported.
bool Connection::IsOverQueueBound() const
{
    if (m_closed)
    {
        return false;
    }
    return m_overflowBytes > 0 || (m_session != nullptr && m_maxQueuedSendBytes > 0 &&
                                   QueuedOn(m_session->GetTcpChannel(), false) > m_maxQueuedSendBytes);
}

// Called after a send with the bytes queued before it. An empty queue beforehand exempts the
// message, so one larger than the bound can still go out. With a bound of 1000, a 5000-byte
// message into an empty queue passes; if 4000 bytes remain at the next send, that one marks the
// overflow.
void Connection::HoldToBound(std::size_t before)
{
    // The transports report a failed send at their next pass, never inside it: this connection is still
    // here.
    if (m_maxQueuedSendBytes == 0 || before == 0)
    {
        return;
    }
    const std::size_t queued = GetQueuedSendBytes();
    if (queued > m_maxQueuedSendBytes)
    {
        m_overflowBytes = queued;
        m_closing = true;
    }
}

// The result is that of the send itself, so the message that crosses the bound can still return
// true while later ones return false.
bool Connection::Send(const std::shared_ptr<net::object::Object>& message)
{
    if (m_closing)
    {
        return false;
    }
    // Handed over before the queue is measured, because SendEncoded takes its own measure and
    // applies the bound itself.
    if (const auto* encoded = dynamic_cast<const EncodedObject*>(message.get()))
    {
        return SendEncoded(encoded->GetBytes());
    }
    const std::size_t before = m_maxQueuedSendBytes > 0 ? GetQueuedSendBytes() : 0;
    bool sent = false;
    if (m_session != nullptr)
    {
        sent = m_session->Send(message, true);
    }
    else
    {
        // A copy, should the send end the channel.
        const std::shared_ptr<net::message::MessageChannel> channel = m_channel;
        sent = channel != nullptr && channel->Send(message, true);
    }
    HoldToBound(before);
    return sent;
}

bool Connection::SendEncoded(std::span<const char> body)
{
    if (m_closing)
    {
        return false;
    }
    // A copy, as in Send.
    const std::shared_ptr<net::message::MessageChannel> channel = GetMessageChannel();
    // The session check is needed here because the bytes go straight to the channel and pass by
    // the session's own Send.
    if (channel == nullptr || (m_session != nullptr && !m_session->IsOpen()))
    {
        return false;
    }
    const std::size_t before = m_maxQueuedSendBytes > 0 ? GetQueuedSendBytes() : 0;
    const bool sent = channel->SendEncoded(body, true);
    HoldToBound(before);
    return sent;
}

// Tests the closed flag and not the closing one, since an overflow sets closing by itself and the
// connection must still be closable afterwards.
void Connection::Close()
{
    if (m_closed)
    {
        return;
    }
    if (m_overflowBytes > 0)
    {
        // What it holds would never drain.
        CloseDiscarding();
        return;
    }
    m_closing = true;
    m_closed = true;
    // The local copy keeps the session alive until its Close returns, whatever happens to the
    // member meanwhile. The channel branch does the same.
    if (const std::shared_ptr<MultiPortSession> session = m_session)
    {
        session->Close();
    }
    else if (const std::shared_ptr<net::message::MessageChannel> channel = m_channel)
    {
        channel->Close();
    }
}

// Ends one channel without waiting for its queue, picking the way by the socket's class. A null
// channel is ignored.
void Connection::Abort(const std::shared_ptr<net::message::MessageChannel>& channel)
{
    // A TCP channel's close would wait for its queue to drain; a reliable-UDP channel's close drops it.
    const std::shared_ptr<net::channel::SocketChannel> socket =
        channel != nullptr ? channel->GetSocketChannel() : nullptr;
    if (auto* stream = dynamic_cast<net::channel::IOCPSocketChannel*>(socket.get()))
    {
        stream->Abort();
    }
    else if (channel != nullptr)
    {
        channel->Close();
    }
}

// Sets both flags before touching the transport, so a call that comes back in during the close
// finds the connection already closed.
void Connection::CloseDiscarding()
{
    if (m_closed)
    {
        return;
    }
    m_closing = true;
    m_closed = true;
    if (const std::shared_ptr<MultiPortSession> session = m_session)
    {
        // The session's own close would close its TCP half gracefully.
        Abort(session->GetTcpChannel());
        session->Close();
    }
    else
    {
        Abort(m_channel);
    }
}

} // namespace nolva::devserver
