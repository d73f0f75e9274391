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
}

Connection::Connection(std::uint64_t id, std::shared_ptr<MultiPortSession> session)
    : m_id(id), m_transport(Transport::kRoomMultiPort), m_session(std::move(session))
{
    if (m_session != nullptr && m_session->GetUdpChannel() != nullptr)
    {
        m_remote = m_session->GetUdpChannel()->GetRemoteAddress();
    }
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
    if (m_session != nullptr)
    {
        return m_session->Send(message, true);
    }
    // A copy: the send may end the channel, and with it this connection's last owner elsewhere.
    const std::shared_ptr<net::message::MessageChannel> channel = m_channel;
    return channel != nullptr && channel->Send(message, true);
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
