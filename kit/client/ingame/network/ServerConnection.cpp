/*
 * Joins one message channel at a time to a set of dispatchers and clients that are made in the
 * constructor and stay the same across channels. SetChannel swaps the channel and hands it to the
 * clients, and what the channel receives reaches the dispatchers through the single request
 * listener. The destructor and a swap let the old channel go through ReleaseChannel.
 */
#include "client/ingame/network/ServerConnection.h"

#include "net/message/MessageChannelConfig.h"

#include <utility>

namespace nolva::client::ingame::network
{

ServerConnection::ServerConnection() : ServerConnection(net::util::Clock()) {}

// The request listener is built from both dispatchers, so the header must keep declaring it after
// them: members are initialised in declaration order.
ServerConnection::ServerConnection(net::util::Clock clock)
    : m_authClient(core::auth::AuthClient::Create()), m_sessionClient(core::session::SessionClient::Create()),
      m_requestDispatcher(std::make_shared<core::request::RequestDispatcher>(std::move(clock))),
      m_parameterMessageDispatcher(std::make_shared<core::message::DefaultParameterMessageDispatcher>()),
      m_requestListener(std::make_shared<core::request::RequestMessageChannelListener>(
          m_parameterMessageDispatcher, m_requestDispatcher))
{
}

ServerConnection::~ServerConnection() { ReleaseChannel(); }

void ServerConnection::ReleaseChannel()
{
    if (m_channel == nullptr)
    {
        return;
    }
    // The listener goes first: the close may already deliver notifications.
    m_channel->RemoveListener(m_requestListener);
    m_channel->Close();
}

void ServerConnection::SetChannel(std::shared_ptr<net::message::MessageChannel> channel, int protocol)
{
    m_protocol = protocol;
    // The same channel again keeps its one request listener: two would hand every message over twice.
    if (m_channel != channel)
    {
        // Must run before the assignment, since it works on m_channel, which is still the old
        // channel here.
        ReleaseChannel();
        m_channel = std::move(channel);
        if (m_channel != nullptr)
        {
            m_channel->AddListener(m_requestListener);
        }
    }
    // Both calls run for the same channel and for null too, so SetChannel(nullptr) hands the
    // clients a null channel.
    m_authClient->Initialize(m_channel, m_requestDispatcher);
    m_sessionClient->Initialize(m_channel, m_requestDispatcher);
}

void ServerConnection::Update() { m_requestDispatcher->ProcessTimeouts(); }

void ServerConnection::Close()
{
    // Unlike ReleaseChannel, this leaves m_channel set and the listener attached.
    if (m_channel != nullptr && m_channel->IsConnected())
    {
        m_channel->Close();
    }
}

void ServerConnection::OnClosed() {}

void ServerConnection::OnError(std::int32_t) {}

bool ServerConnection::IsConnected() const { return m_channel != nullptr && m_channel->IsConnected(); }

std::string ServerConnection::GetHost() const
{
    const net::message::MessageChannelConfig* config =
        m_channel != nullptr ? m_channel->GetConfig() : nullptr;
    return config != nullptr ? config->m_host : std::string();
}

int ServerConnection::GetPort() const
{
    const net::message::MessageChannelConfig* config =
        m_channel != nullptr ? m_channel->GetConfig() : nullptr;
    return config != nullptr ? static_cast<int>(config->m_port) : 0;
}

} // namespace nolva::client::ingame::network
