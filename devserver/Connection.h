// One client of the development server, whatever its transport: its id, where it came from, the user it
// logged in as (set only by the server's own login or session restore) and the way back to it.
#pragma once

#include "client/core/UID.h"
#include "devserver/wire/EncodedObject.h"
#include "devserver/transport/MultiPortSession.h"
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
    // EncodedObject goes as its bytes.
    bool Send(const std::shared_ptr<net::object::Object>& message);
    // An encoded body, reliably and unchanged; false as Send.
    bool SendEncoded(std::span<const char> body);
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

    // Counts one more received message and returns the count.
    std::int64_t CountReceived() { return ++m_received; }

    const std::shared_ptr<net::message::MessageChannel>& GetChannel() const { return m_channel; }
    const std::shared_ptr<MultiPortSession>& GetSession() const { return m_session; }

private:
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
    // The channel's receiving side, when it cuts frames (owned by m_channel).
    const net::message::DefaultMessageChannel::Adapter* m_frames = nullptr;
    std::uint64_t m_framesSeen = 0;
    // When the incomplete frame was first seen; -1 while none is held.
    std::int64_t m_heldSince = -1;
};

} // namespace nolva::devserver
