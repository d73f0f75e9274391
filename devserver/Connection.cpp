#include "devserver/Connection.h"

namespace nolva::devserver
{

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

Connection::Connection(std::uint64_t id, Transport transport,
                       std::shared_ptr<net::message::MessageChannel> channel)
    : m_id(id), m_transport(transport), m_channel(std::move(channel))
{
    if (m_channel != nullptr)
    {
        m_remote = m_channel->GetRemoteAddress();
    }
    if (const auto* framed = dynamic_cast<const net::message::DefaultMessageChannel*>(m_channel.get()))
    {
        m_frames = framed->GetAdapter().get();
    }
}

Connection::Connection(std::uint64_t id, std::shared_ptr<MultiPortSession> session)
    : m_id(id), m_transport(Transport::kRoomMultiPort), m_session(std::move(session))
{
    if (m_session != nullptr && m_session->GetUdpChannel() != nullptr)
    {
        m_remote = m_session->GetUdpChannel()->GetRemoteAddress();
    }
}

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

bool Connection::Send(const std::shared_ptr<net::object::Object>& message)
{
    if (m_closing)
    {
        return false;
    }
    if (const auto* encoded = dynamic_cast<const EncodedObject*>(message.get()))
    {
        return SendEncoded(encoded->GetBytes());
    }
    if (m_session != nullptr)
    {
        return m_session->Send(message, true);
    }
    // A copy: the send may end the channel, and with it this connection's last owner elsewhere.
    const std::shared_ptr<net::message::MessageChannel> channel = m_channel;
    return channel != nullptr && channel->Send(message, true);
}

bool Connection::SendEncoded(std::span<const char> body)
{
    if (m_closing)
    {
        return false;
    }
    // A copy, as in Send.
    const std::shared_ptr<net::message::MessageChannel> channel = GetMessageChannel();
    return channel != nullptr && (m_session == nullptr || m_session->IsOpen()) &&
           channel->SendEncoded(body, true);
}

void Connection::Close()
{
    if (m_closing)
    {
        return;
    }
    m_closing = true;
    if (const std::shared_ptr<MultiPortSession> session = m_session)
    {
        session->Close();
    }
    else if (const std::shared_ptr<net::message::MessageChannel> channel = m_channel)
    {
        channel->Close();
    }
}

} // namespace nolva::devserver
