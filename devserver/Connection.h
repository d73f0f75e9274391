// One client of the development server, whatever its transport: its id, where it came from, the user it
// logged in as (set only by the server's own login or session restore) and the way back to it.
#pragma once

#include "client/core/UID.h"
#include "devserver/ConnectionTally.h"
#include "devserver/transport/MultiPortSession.h"
#include "devserver/wire/EncodedObject.h"
#include "net/message/DefaultMessageChannel.h"
#include "net/message/MessageChannel.h"
#include "net/object/Object.h"
#include "net/socket/Address.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace nolva::devserver
{

enum class Transport
{
    kMasterTcp,
    kRoomTcp,
    kRoomReliableUdp,
    kRoomMultiPort,
};

// "master-tcp", "room-tcp", "room-rudp", "room-multiport".
const char* TransportName(Transport transport);

// Single-threaded: used on the thread that runs the server's Process.
class Connection
{
public:
    // A client of a plain message channel (TCP or reliable UDP).
    Connection(std::uint64_t id, Transport transport, std::shared_ptr<net::message::MessageChannel> channel);
    // A client of the multi-port acceptor (messages travel on its UDP half).
    Connection(std::uint64_t id, std::shared_ptr<MultiPortSession> session);

    std::uint64_t GetId() const { return m_id; }
    Transport GetTransport() const { return m_transport; }
    const net::socket::Address& GetRemoteAddress() const { return m_remote; }
    // "host:port", for logs.
    std::string Describe() const;

    // Empty until a login or a session restore on this connection succeeds. A change of user clears the
    // node-administrator flag.
    const std::shared_ptr<client::core::UID>& GetUid() const { return m_uid; }
    void SetUid(std::shared_ptr<client::core::UID> uid)
    {
        m_uid = std::move(uid);
        m_nodeAdmin = false;
    }
    bool IsLoggedIn() const { return m_uid != nullptr; }
    // Set only by a login that proved the node-administrator application id: it may change node records.
    bool IsNodeAdmin() const { return m_nodeAdmin && m_uid != nullptr; }
    void SetNodeAdmin(bool nodeAdmin) { m_nodeAdmin = nodeAdmin; }

    // Reliably; false when the connection is closed or the transport refused the message. An
    // EncodedObject goes as its bytes. Each send is held to the queue bound below.
    bool Send(const std::shared_ptr<net::object::Object>& message);
    // An encoded body, reliably and unchanged; false as Send.
    bool SendEncoded(std::span<const char> body);

    // The queue bound (DevServerConfig::m_maxQueuedSendBytes; 0: none). A send that leaves more than this
    // many bytes queued for the peer, when something was queued before it, ends the connection's sending:
    // it counts as closing from then on (later sends are refused, its messages ignored) and waits for the
    // server to close it with CloseDiscarding. One message of any size still goes into an empty queue, so a
    // peer that keeps up gets every message the body limit allows. The most held for one peer is the bound
    // plus one frame.
    void SetMaxQueuedSendBytes(std::size_t bytes) { m_maxQueuedSendBytes = bytes; }
    // Bytes the transport holds for the peer now: over TCP its channel's write buffer (what the system has
    // not taken), over reliable UDP the packets sent and not yet acknowledged, each as its whole 1280-byte
    // buffer; both halves of a multi-port session together.
    std::size_t GetQueuedSendBytes() const;
    // True from a send that passed the bound until CloseDiscarding; on a multi-port session also once its
    // TCP half, where the transport itself answers heartbeats, holds more than the bound. Read each pass.
    bool IsOverQueueBound() const;
    // The bytes queued when the bound was passed (0 while it was not).
    std::size_t GetQueueOverflowBytes() const { return m_overflowBytes; }
    // Closes without sending what is queued (a peer that does not read would keep a graceful close waiting
    // for ever); the server hears the end from the transport, as after Close. Later messages are ignored.
    void CloseDiscarding();
    // The message channel this connection's messages travel on (a session's UDP half); may be empty.
    const std::shared_ptr<net::message::MessageChannel>& GetMessageChannel() const
    {
        return m_session != nullptr ? m_session->GetUdpChannel() : m_channel;
    }
    // Starts closing; the server hears the end from the transport. Later messages are ignored.
    void Close();
    bool IsClosing() const { return m_closing; }

    // True once the channel has held the same incomplete frame for longer than deadlineNs, at `now`
    // (monotonic nanoseconds); a frame completed since the last look starts the wait again. Called every
    // pass; always false on a multi-port session, whose messages come whole in datagrams.
    bool FrameOverdue(std::int64_t now, std::int64_t deadlineNs);
    // Bytes of the incomplete frame the channel holds (0 when none).
    std::size_t GetHeldFrameBytes() const;
    // When the server opened it, in monotonic nanoseconds of the server's clock.
    std::int64_t GetOpenedAt() const { return m_openedAt; }
    void SetOpenedAt(std::int64_t nanoseconds) { m_openedAt = nanoseconds; }

    // Counts one more received message (null for a nil body) into the count it returns and the tally.
    std::int64_t CountReceived(const net::object::Object* message)
    {
        m_tally.Count(message, IsLastFrameReliable());
        return ++m_received;
    }
    // Requests and frames received so far (a test hook).
    const ConnectionTally& GetTally() const { return m_tally; }
    // Whether the frame being delivered (or the last one) came reliably: always over TCP; over reliable UDP
    // and a multi-port session's UDP half as its datagram came. Right from inside the message observer.
    bool IsLastFrameReliable() const;

    const std::shared_ptr<net::message::MessageChannel>& GetChannel() const { return m_channel; }
    const std::shared_ptr<MultiPortSession>& GetSession() const { return m_session; }

private:
    // Ends the sending when the send that found `before` bytes queued left the queue past the bound.
    void HoldToBound(std::size_t before);
    // What the transport holds on one channel: a stream's write buffer, or the packets a reliable-UDP
    // channel sent and has not had acknowledged, each as its whole 1280-byte buffer.
    static std::size_t QueuedOn(const std::shared_ptr<net::message::MessageChannel>& channel, bool packets);
    // Ends the channel without sending what it holds.
    static void Abort(const std::shared_ptr<net::message::MessageChannel>& channel);

    std::uint64_t m_id;
    Transport m_transport;
    std::shared_ptr<net::message::MessageChannel> m_channel;
    std::shared_ptr<MultiPortSession> m_session;
    net::socket::Address m_remote;
    std::shared_ptr<client::core::UID> m_uid;
    std::int64_t m_received = 0;
    std::int64_t m_openedAt = 0;
    bool m_closing = false;
    bool m_nodeAdmin = false;
    bool m_closed = false; // Close or CloseDiscarding has reached the transport
    std::size_t m_maxQueuedSendBytes = 0;
    std::size_t m_overflowBytes = 0;
    // The channel's receiving side, when it cuts frames (owned by m_channel).
    const net::message::DefaultMessageChannel::Adapter* m_frames = nullptr;
    // The receiving side of the channel messages arrive on (a session's UDP half), when it cuts frames.
    const net::message::DefaultMessageChannel::Adapter* m_arrivals = nullptr;
    ConnectionTally m_tally;
    std::uint64_t m_framesSeen = 0;
    // When the incomplete frame was first seen; -1 while none is held.
    std::int64_t m_heldSince = -1;
};

} // namespace nolva::devserver
