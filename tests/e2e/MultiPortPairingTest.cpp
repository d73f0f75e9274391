// Exact multi-port pairing against the in-process development server, over real loopback sockets: hostile
// handshakes from the victim's own address (a UDP half with no TCP half, a TCP half held open, a TCP half
// closed before its UDP half), and two clients of one address connecting at once. A victim built from two
// plain channels (TCP, then reliable UDP to the port it was told) puts every handshake in the order a case
// names; what it sends is what the kit's multi-port client sends.
#include "support/E2eSupport.h"

#include "net/message/PortMessage.h"

#include <optional>
#include <ostream>

namespace nolva::e2e::test
{
namespace
{

using devserver::Connection;
using devserver::Transport;

// The port of the PortMessage that the TCP half heard, once it came.
class PortCatcher final : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        if (const auto* message = dynamic_cast<const PortMessage*>(event.message.get()))
        {
            port = message->m_port;
        }
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    std::optional<std::int32_t> port;
};

enum class Step
{
    kVictimTcp,              // the victim's TCP half connects and is told its UDP port
    kVictimUdp,              // the victim's UDP half connects to that port and logs in
    kAttackerUdpToPublished, // a UDP half with no TCP half, to the listener's published UDP port
    kAttackerUdpToVictim,    // the same, to the port the first victim was told (after it paired)
    kAttackerTcpOpen,        // the attacker's own TCP half, told a port and held open
    kAttackerTcpClose,
    kAttackerUdpToOwn, // a UDP half to the port the attacker's (closed) TCP half was told
};

struct PairingCase
{
    const char* name;
    // Each step names the victim it acts for (0 or 1); attacker steps ignore it.
    std::vector<std::pair<Step, int>> steps;

    friend void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.name; }
};

const PairingCase kCases[] = {
    {"udp_before_the_victims",
     {{Step::kVictimTcp, 0}, {Step::kAttackerUdpToPublished, 0}, {Step::kVictimUdp, 0}}},
    {"udp_after_one_victim_while_another_waits",
     {{Step::kVictimTcp, 0},
      {Step::kVictimUdp, 0},
      {Step::kVictimTcp, 1},
      {Step::kAttackerUdpToPublished, 0},
      {Step::kAttackerUdpToVictim, 0},
      {Step::kVictimUdp, 1}}},
    {"tcp_held_open_then_closed",
     {{Step::kAttackerTcpOpen, 0},
      {Step::kVictimTcp, 0},
      {Step::kVictimUdp, 0},
      {Step::kAttackerTcpClose, 0}}},
    {"tcp_closed_before_pairing",
     {{Step::kAttackerTcpOpen, 0},
      {Step::kAttackerTcpClose, 0},
      {Step::kAttackerUdpToOwn, 0},
      {Step::kVictimTcp, 0},
      {Step::kVictimUdp, 0}}},
    {"tcp_closed_while_a_victim_waits",
     {{Step::kVictimTcp, 0},
      {Step::kAttackerTcpOpen, 0},
      {Step::kAttackerTcpClose, 0},
      {Step::kAttackerUdpToOwn, 0},
      {Step::kVictimUdp, 0}}},
};

class MultiPortPairingTest : public E2eTest
{
protected:
    void StartWithHeartbeat()
    {
        devserver::DevServerConfig config = DefaultConfig();
        // Announced: the session then ends with its TCP half, which is what a stolen pairing exploits.
        config.m_multiPort.m_heartbeatInterval = 100;
        config.m_multiPort.m_heartbeatTimeout = 10000;
        StartServer(std::move(config));
    }

    ClientConnection& Open(std::int32_t protocol, std::int32_t port)
    {
        m_clients.push_back(
            std::make_unique<ClientConnection>(m_connector, protocol, static_cast<std::uint16_t>(port)));
        return *m_clients.back();
    }

    // A TCP half to the multi-port listener; waits for its PortMessage.
    std::pair<ClientConnection*, std::shared_ptr<PortCatcher>> OpenTcpHalf()
    {
        ClientConnection& tcp = Open(net::message::kProtocolTcp, m_server->GetMultiPortTcpPort());
        auto catcher = std::make_shared<PortCatcher>();
        tcp.channel->AddListener(catcher);
        EXPECT_TRUE(PumpUntil([&] { return catcher->port.has_value(); }));
        return {&tcp, catcher};
    }

    // A UDP half with no TCP half of its own; pumps until it connects or has had its chance.
    ClientConnection& Attack(std::int32_t port)
    {
        ClientConnection& attacker = Open(net::message::kProtocolReliableUdp, port);
        m_attackers.push_back(&attacker);
        PumpUntil([&] { return attacker.channel->IsConnected(); }, 300);
        return attacker;
    }

    // The server's connection whose UDP half is this client's, when there is one.
    std::shared_ptr<Connection> ServerSideOf(const ClientConnection& udp) const
    {
        const std::uint16_t port = udp.channel->GetLocalAddress().GetPort();
        for (const auto& connection : m_server->GetConnections())
        {
            const auto& session = connection->GetSession();
            if (connection->GetTransport() == Transport::kRoomMultiPort && session != nullptr &&
                session->GetUdpChannel() != nullptr && port != 0 &&
                session->GetUdpChannel()->GetRemoteAddress().GetPort() == port)
            {
                return connection;
            }
        }
        return nullptr;
    }

    std::size_t MultiPortConnections() const
    {
        const auto connections = m_server->GetConnections();
        return static_cast<std::size_t>(
            std::count_if(connections.begin(), connections.end(),
                          [](const auto& c) { return c->GetTransport() == Transport::kRoomMultiPort; }));
    }

    struct Victim
    {
        ClientConnection* tcp = nullptr;
        std::shared_ptr<PortCatcher> port;
        ClientConnection* udp = nullptr;
    };

    // Paired with its own two halves and logged in, and its client still connected.
    void ExpectIntact(const Victim& victim)
    {
        ASSERT_NE(victim.udp, nullptr);
        EXPECT_TRUE(victim.udp->channel->IsConnected());
        EXPECT_TRUE(victim.tcp->channel->IsConnected());
        const std::shared_ptr<Connection> connection = ServerSideOf(*victim.udp);
        ASSERT_NE(connection, nullptr) << "the victim's UDP half has no session";
        EXPECT_TRUE(connection->IsLoggedIn());
        const auto& session = connection->GetSession();
        EXPECT_TRUE(session->IsOpen());
        ASSERT_NE(session->GetTcpChannel(), nullptr) << "the session lost its TCP half";
        EXPECT_EQ(session->GetTcpChannel()->GetRemoteAddress().GetPort(),
                  victim.tcp->channel->GetLocalAddress().GetPort())
            << "paired with another TCP half";
        EXPECT_TRUE(session->HasHeartbeat());
        // And it still gets answers.
        EXPECT_NE(Login(*victim.udp, MakeLogin(kApplicationId)).response, nullptr);
    }

    std::vector<ClientConnection*> m_attackers;
};

class MultiPortPairingAttackTest : public MultiPortPairingTest,
                                   public ::testing::WithParamInterface<PairingCase>
{
};

TEST_P(MultiPortPairingAttackTest, TheAttackerIsNotPairedAndTheVictimKeepsItsOwnSession)
{
    StartWithHeartbeat();
    Victim victims[2];
    int victimCount = 0;
    std::pair<ClientConnection*, std::shared_ptr<PortCatcher>> attackerTcp{nullptr, nullptr};
    for (const auto& [step, index] : GetParam().steps)
    {
        Victim& victim = victims[index];
        switch (step)
        {
        case Step::kVictimTcp:
            std::tie(victim.tcp, victim.port) = OpenTcpHalf();
            victimCount = std::max(victimCount, index + 1);
            break;
        case Step::kVictimUdp:
        {
            ASSERT_TRUE(victim.port->port.has_value());
            victim.udp = &Open(net::message::kProtocolReliableUdp, *victim.port->port);
            EXPECT_TRUE(PumpUntil([&] { return victim.udp->channel->IsConnected(); }, 2000))
                << "the victim's own UDP half was refused";
            EXPECT_NE(Login(*victim.udp, MakeLogin(kApplicationId)).response, nullptr);
            break;
        }
        case Step::kAttackerUdpToPublished: Attack(m_server->GetMultiPortUdpPort()); break;
        case Step::kAttackerUdpToVictim: Attack(*victims[0].port->port); break;
        case Step::kAttackerTcpOpen: attackerTcp = OpenTcpHalf(); break;
        case Step::kAttackerTcpClose:
            attackerTcp.first->channel->Close();
            // Long enough for the close to reach the server and anything it ends to reach the clients.
            PumpFor(300);
            break;
        case Step::kAttackerUdpToOwn: Attack(*attackerTcp.second->port); break;
        }
    }
    PumpFor(300);

    for (ClientConnection* attacker : m_attackers)
    {
        SCOPED_TRACE("attacker");
        EXPECT_FALSE(attacker->channel->IsConnected());
        EXPECT_EQ(attacker->state->connects, 0);
        EXPECT_TRUE(ServerSideOf(*attacker) == nullptr) << "the attacker has a session";
    }
    for (int i = 0; i < victimCount; ++i)
    {
        SCOPED_TRACE("victim " + std::to_string(i));
        ExpectIntact(victims[i]);
    }
    // Nobody but the victims has a session.
    EXPECT_EQ(MultiPortConnections(), static_cast<std::size_t>(victimCount));
}

INSTANTIATE_TEST_SUITE_P(Attacks, MultiPortPairingAttackTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiPortPairingTest, TwoClientsOfOneAddressConnectingAtOnceEachGetTheirOwnSession)
{
    StartWithHeartbeat();
    ClientConnection& first = Open(net::message::kProtocolMultiPort, m_server->GetMultiPortTcpPort());
    ClientConnection& second = Open(net::message::kProtocolMultiPort, m_server->GetMultiPortTcpPort());
    // Both TCP halves are under way; from now on the second client runs first, so its UDP half is the
    // first to arrive although its TCP half came second.
    Pass();
    std::swap(m_clients[0], m_clients[1]);
    ASSERT_TRUE(PumpUntil([&] { return first.channel->IsConnected() && second.channel->IsConnected(); }));
    ASSERT_TRUE(PumpUntil([&] { return MultiPortConnections() == 2; }));
    const auto firstLogin = Login(first, MakeLogin(kApplicationId));
    const auto secondLogin = Login(second, MakeLogin(kApplicationId));
    ASSERT_NE(firstLogin.response, nullptr);
    ASSERT_NE(secondLogin.response, nullptr);
    const std::shared_ptr<Connection> firstServer = ServerSideOf(first);
    ASSERT_NE(firstServer, nullptr);
    ASSERT_NE(ServerSideOf(second), nullptr);
    EXPECT_EQ(firstServer->GetUid()->Compare(*firstLogin.response->m_uid), 0);

    // The TCP half of the first client's session is the first client's: closing it on the server ends that
    // client (its heartbeat runs there), and only that one.
    firstServer->GetSession()->CloseTcp();
    ASSERT_TRUE(PumpUntil([&] { return first.state->closes > 0 || second.state->closes > 0; }));
    PumpFor(100);
    EXPECT_EQ(first.state->closes, 1);
    EXPECT_EQ(second.state->closes, 0);
    EXPECT_TRUE(second.channel->IsConnected());
    EXPECT_NE(Login(second, MakeLogin(kApplicationId)).response, nullptr);
}

} // namespace
} // namespace nolva::e2e::test
