// What the caller of the client facade's connects hears, against the development server: one table of
// the ways a room-server or master-server connect ends (ready, or failed with its code and category),
// each heard exactly once; and connected callbacks that close or let go of the connection they are given.
#include "support/ClientPollSupport.h"
#include "support/E2eSupport.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/ingame/network/ConnectionMessageChannelListener.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomServerConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::core::error::ErrorCategory;
using client::ingame::network::MasterServerConnectEventArgs;
using client::ingame::network::MasterServerConnection;
using client::ingame::network::NolvaClient;
using client::ingame::network::RoomServerConnectEventArgs;
using client::ingame::network::RoomServerConnection;
using client::ingame::network::ServerConnectFailedEventArgs;
using client::ingame::network::ServerConnection;
using Failure = client::ingame::test::ConnectOutcome::Failure;

enum class Target
{
    kRoom,
    kMaster,
};

enum class ClientKind
{
    // A client made by Create: the application-id login on both.
    kApplicationId,
    // A client made by CreateWithHttpSession: no room login, the master's by application id.
    kHttpSessionClient,
    // A client made without any login context.
    kNoLogin,
    kWrongApplicationId,
    // The server closes each connection when its first message (the login) arrives.
    kCloseOnLogin,
    // Nothing listens on the port.
    kNoServer,
};

struct Case
{
    const char* name;
    Target target;
    std::int32_t protocol;
    ClientKind kind;
    // Empty: the connect is ready.
    std::optional<Failure> failure;
};

class NolvaClientConnectTest : public E2eTest
{
protected:
    void SetUp() override { StartServer(); }
    void TearDown() override
    {
        m_room.reset();
        m_master.reset();
        E2eTest::TearDown();
    }

    std::shared_ptr<NolvaClient> MakeClient(ClientKind kind)
    {
        std::shared_ptr<NolvaClient> client;
        switch (kind)
        {
        case ClientKind::kHttpSessionClient:
            client = NolvaClient::CreateWithHttpSession(kApplicationId, "token", nullptr, m_clock.GetClock());
            break;
        case ClientKind::kNoLogin: client = std::make_shared<NolvaClient>(m_clock.GetClock()); break;
        case ClientKind::kWrongApplicationId:
            client = NolvaClient::Create("not-the-application-id", m_clock.GetClock());
            break;
        default: client = NolvaClient::Create(kApplicationId, m_clock.GetClock()); break;
        }
        m_extraProcess.push_back(PollWhileKept(client));
        return client;
    }

    NolvaClient::FailedCallback RecordFailure()
    {
        return [this](ServerConnectFailedEventArgs f) {
            m_outcome.failures.push_back({f.m_errorCode, f.m_category});
        };
    }

    // Connects as the case says; the connection handed out is kept in m_room or m_master.
    void Connect(NolvaClient& client, const Case& c, std::uint16_t port)
    {
        if (c.target == Target::kRoom)
        {
            client.ConnectRoomServer(
                "127.0.0.1", port, c.protocol,
                [this](RoomServerConnectEventArgs a)
                {
                    ++m_outcome.connected;
                    m_room = a.m_connection;
                },
                RecordFailure());
        }
        else
        {
            client.ConnectMasterServer(
                "127.0.0.1", port,
                [this](MasterServerConnectEventArgs a)
                {
                    ++m_outcome.connected;
                    m_master = a.m_connection;
                },
                RecordFailure());
        }
    }

    std::uint16_t PortFor(const Case& c) const
    {
        if (c.target == Target::kMaster)
        {
            return m_server->GetMasterPort();
        }
        // Any protocol number past 2 is a TCP processor of its own.
        return m_server->GetRoomPort(
            c.protocol > net::message::kProtocolMultiPort ? net::message::kProtocolTcp : c.protocol);
    }

    client::ingame::test::ConnectOutcome m_outcome;
    std::shared_ptr<RoomServerConnection> m_room;
    std::shared_ptr<MasterServerConnection> m_master;
};

class ConnectOutcomeTableTest : public NolvaClientConnectTest, public ::testing::WithParamInterface<Case>
{
};

TEST_P(ConnectOutcomeTableTest, TheCallerHearsTheOutcomeOfItsRowOnce)
{
    const Case& c = GetParam();
    if (c.kind == ClientKind::kCloseOnLogin)
    {
        m_server->GetFaults().SetCloseAfter(1);
    }
    std::optional<net::test::ClosedPort> closed;
    std::uint16_t port = PortFor(c);
    if (c.kind == ClientKind::kNoServer)
    {
        closed.emplace();
        port = closed->Port();
    }
    const std::shared_ptr<NolvaClient> client = MakeClient(c.kind);
    Connect(*client, c, port);
    ASSERT_TRUE(PumpUntil([&] { return m_outcome.Settled(); }));
    // Whatever comes after (answers, closes, reconnections, the channel's end) reaches no caller callback.
    PumpFor(300);

    EXPECT_EQ(m_outcome.connected, c.failure ? 0 : 1);
    EXPECT_EQ(m_outcome.failures, c.failure ? std::vector<Failure>{*c.failure} : std::vector<Failure>{});
    EXPECT_EQ(client->GetServerConnectionCount(), c.failure ? 0U : 1U);
    if (c.failure)
    {
        EXPECT_EQ(m_room, nullptr);
        EXPECT_EQ(m_master, nullptr);
        return;
    }
    const std::shared_ptr<ServerConnection> ready =
        c.target == Target::kRoom ? std::shared_ptr<ServerConnection>(m_room) : m_master;
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(ready->IsConnected());
    EXPECT_EQ(ready->GetProtocol(), c.target == Target::kRoom ? c.protocol : net::message::kProtocolTcp);
    const bool loggedIn = c.kind == ClientKind::kApplicationId ||
                          (c.kind == ClientKind::kHttpSessionClient && c.target == Target::kMaster);
    EXPECT_EQ(ready->GetAuthClient()->GetUid() != nullptr, loggedIn);
}

constexpr std::int32_t kTcp = net::message::kProtocolTcp;
constexpr std::int32_t kReliableUdp = net::message::kProtocolReliableUdp;
constexpr std::int32_t kMultiPort = net::message::kProtocolMultiPort;
constexpr Failure kRefused{client::core::auth::error::InvalidApplicationIdToken, ErrorCategory::Client};
constexpr Failure kClosed{client::ingame::network::ConnectionMessageChannelListener::kChannelClosed,
                          ErrorCategory::Network};
// The channel's own code for a connect refused by the peer.
constexpr Failure kConnectFailed{1001, ErrorCategory::Network};
// A reconnecting channel that gave up: its closes never reach the listener, only its last error does.
constexpr Failure kGaveUp{1010, ErrorCategory::Network};

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConnectOutcomeTableTest,
    ::testing::Values(
        Case{"RoomLoginAcceptedTcp", Target::kRoom, kTcp, ClientKind::kApplicationId, std::nullopt},
        Case{"RoomLoginAcceptedReliableUdp", Target::kRoom, kReliableUdp, ClientKind::kApplicationId,
             std::nullopt},
        Case{"RoomLoginAcceptedMultiPort", Target::kRoom, kMultiPort, ClientKind::kApplicationId,
             std::nullopt},
        Case{"RoomProtocolSevenIsItsOwnTcp", Target::kRoom, 7, ClientKind::kApplicationId, std::nullopt},
        Case{"RoomWithoutLoginReadyAtConnect", Target::kRoom, kTcp, ClientKind::kHttpSessionClient,
             std::nullopt},
        Case{"RoomWithoutAnyContextReadyAtConnect", Target::kRoom, kMultiPort, ClientKind::kNoLogin,
             std::nullopt},
        Case{"MasterHandshakeLoginAccepted", Target::kMaster, kTcp, ClientKind::kApplicationId, std::nullopt},
        Case{"MasterOfAnHttpSessionClientLogsInByApplicationId", Target::kMaster, kTcp,
             ClientKind::kHttpSessionClient, std::nullopt},
        Case{"MasterWithoutAnyContextReadyAtConnect", Target::kMaster, kTcp, ClientKind::kNoLogin,
             std::nullopt},
        Case{"RoomLoginRefusedTcp", Target::kRoom, kTcp, ClientKind::kWrongApplicationId, kRefused},
        Case{"RoomLoginRefusedMultiPort", Target::kRoom, kMultiPort, ClientKind::kWrongApplicationId,
             kRefused},
        Case{"MasterLoginRefused", Target::kMaster, kTcp, ClientKind::kWrongApplicationId, kRefused},
        Case{"RoomClosedBeforeTheLoginAnswer", Target::kRoom, kTcp, ClientKind::kCloseOnLogin, kClosed},
        Case{"MasterClosedOnEveryLoginGivesUp", Target::kMaster, kTcp, ClientKind::kCloseOnLogin, kGaveUp},
        Case{"RoomNeverConnects", Target::kRoom, kTcp, ClientKind::kNoServer, kConnectFailed},
        Case{"MasterNeverConnects", Target::kMaster, kTcp, ClientKind::kNoServer, kConnectFailed}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A connected callback may close the connection it is given, or not keep it: the facade then neither
// reports a failure nor touches the connection again once its owner has let it go.
TEST_F(NolvaClientConnectTest, AConnectedCallbackMayCloseOrLetGoOfItsConnection)
{
    struct Row
    {
        const char* name;
        Target target;
        bool keep;
    };
    const Row rows[] = {
        {"room closed", Target::kRoom, true},
        {"room let go", Target::kRoom, false},
        {"master closed", Target::kMaster, true},
        {"master let go", Target::kMaster, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_outcome = {};
        const std::size_t before = m_server->GetConnectionCount();
        const std::shared_ptr<NolvaClient> client = MakeClient(ClientKind::kApplicationId);
        std::shared_ptr<ServerConnection> kept;
        std::weak_ptr<ServerConnection> given;
        int roomClosed = 0;
        int masterClosed = 0;
        auto onReady = [&](const std::shared_ptr<ServerConnection>& connection)
        {
            ++m_outcome.connected;
            given = connection;
            if (row.keep)
            {
                kept = connection;
                connection->Close();
            }
        };
        if (row.target == Target::kRoom)
        {
            client->ConnectRoomServer(
                "127.0.0.1", m_server->GetRoomPort(kTcp), kTcp,
                [&](RoomServerConnectEventArgs a)
                {
                    a.m_connection->AddClosedListener([&](auto) { ++roomClosed; });
                    onReady(a.m_connection);
                },
                RecordFailure());
        }
        else
        {
            client->ConnectMasterServer(
                "127.0.0.1", m_server->GetMasterPort(),
                [&](MasterServerConnectEventArgs a)
                {
                    a.m_connection->AddClosedListener([&](auto) { ++masterClosed; });
                    onReady(a.m_connection);
                },
                RecordFailure());
        }
        ASSERT_TRUE(PumpUntil([&] { return m_outcome.Settled(); }));
        ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == before; }))
            << "the server saw the connection end";
        PumpFor(100);
        EXPECT_EQ(m_outcome.connected, 1);
        EXPECT_TRUE(m_outcome.failures.empty());
        if (row.keep)
        {
            ASSERT_NE(kept, nullptr);
            EXPECT_FALSE(kept->IsConnected());
            // Still the owner's: the client updates it every poll, closed as it is.
            EXPECT_EQ(client->GetServerConnectionCount(), 1U);
            EXPECT_EQ(row.target == Target::kRoom ? roomClosed : masterClosed, 1);
            kept.reset();
            client->Poll();
        }
        else
        {
            EXPECT_EQ(given.lock(), nullptr);
        }
        EXPECT_EQ(client->GetServerConnectionCount(), 0U);
        m_extraProcess.clear();
    }
}

} // namespace
} // namespace nolva::e2e::test
