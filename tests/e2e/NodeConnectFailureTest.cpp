// The ways a connect to a node, or a random node-room join, can end for an application-id client, against
// the development server as master and room server, as one table: no node listed, a failed node search,
// a node that cannot be reached, no joinable room, a failed node-room search, a refused join; each heard
// once, with the code and category its row says. And an access-token client sent to a node that names
// no "authUrl": no login can be made for it, so its join is refused with 2.
#include "support/ClientPollSupport.h"
#include "support/E2eSupport.h"
#include "support/FakeHttpClient.h"
#include "support/LogCapture.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/SearchMessage.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/room/error/RoomErrorCode.h"

#include <gtest/gtest.h>

#include <functional>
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
using client::ingame::network::RoomContext;
using client::ingame::network::RoomServerConnectEventArgs;
using client::ingame::network::RoomServerConnection;
using client::ingame::network::ServerConnectFailedEventArgs;
using Failure = client::ingame::test::ConnectOutcome::Failure;

enum class Operation
{
    kConnectToSelectedNode,
    kJoinRandomNodeRoom,
};

struct Row
{
    const char* name;
    Operation operation;
    // Only the TCP room listener is on; these change the rest of the configuration.
    std::function<void(devserver::DevServerConfig&)> configure;
    // A room is made on the node before the operation.
    bool hostRoom;
    const net::object::MetaClass* faultClass;
    std::int32_t faultCode;
    // Connected callbacks the operation makes (a join is tried only after its connect).
    int connected;
    std::optional<Failure> failure;
};

// Nodes listed under an address nothing listens on (the listeners bind 127.0.0.1 only).
void Unreachable(devserver::DevServerConfig& config) { config.m_directory.m_advertisedHost = "127.0.0.2"; }
void NoNodes(devserver::DevServerConfig& config) { config.m_roomTcp.m_enabled = false; }
void AsItIs(devserver::DevServerConfig&) {}

class NodeConnectFailureTest : public E2eTest, public ::testing::WithParamInterface<Row>
{
protected:
    void TearDown() override
    {
        m_joined.reset();
        m_room.reset();
        m_hostRoom.reset();
        m_host.reset();
        m_master.reset();
        E2eTest::TearDown();
        m_facades.clear();
    }

    std::shared_ptr<NolvaClient> PolledClient()
    {
        auto client = NolvaClient::Create(kApplicationId, m_clock.GetClock());
        m_extraProcess.push_back(PollWhileKept(client));
        m_facades.push_back(client);
        return client;
    }
    // A room made by another client straight on the node's listener.
    void HostRoom(NolvaClient& client)
    {
        client.ConnectRoomServer(
            "127.0.0.1", m_server->GetRoomPort(net::message::kProtocolTcp), net::message::kProtocolTcp,
            [this](RoomServerConnectEventArgs a)
            {
                m_host = a.m_connection;
                m_host->CreateRoom(
                    {}, {}, false, [this](std::shared_ptr<RoomContext> c) { m_hostRoom = std::move(c); },
                    nullptr, nullptr);
            },
            nullptr);
        ASSERT_TRUE(PumpUntil([this] { return m_hostRoom != nullptr; }));
    }

    client::ingame::test::ConnectOutcome m_outcome;
    std::shared_ptr<MasterServerConnection> m_master;
    std::shared_ptr<RoomServerConnection> m_host;
    std::shared_ptr<RoomContext> m_hostRoom;
    std::shared_ptr<RoomServerConnection> m_room;
    std::shared_ptr<RoomContext> m_joined;
    std::vector<std::shared_ptr<NolvaClient>> m_facades;
};

TEST_P(NodeConnectFailureTest, EachWayToFailIsHeardOnceWithItsCode)
{
    const Row& row = GetParam();
    devserver::DevServerConfig config = DefaultConfig();
    config.m_roomReliableUdp.m_enabled = false;
    config.m_multiPortEnabled = false;
    row.configure(config);
    StartServer(std::move(config));
    const std::shared_ptr<NolvaClient> client = PolledClient();
    if (row.hostRoom)
    {
        HostRoom(*PolledClient());
    }
    client->ConnectMasterServer(
        "127.0.0.1", m_server->GetMasterPort(),
        [this](MasterServerConnectEventArgs a) { m_master = a.m_connection; }, nullptr);
    ASSERT_TRUE(PumpUntil([this] { return m_master != nullptr; }));
    if (row.faultClass != nullptr)
    {
        m_server->GetFaults().Set(row.faultClass, devserver::Fault::ErrorCode(row.faultCode));
    }

    auto connected = [this](RoomServerConnectEventArgs a)
    {
        ++m_outcome.connected;
        m_room = a.m_connection;
    };
    bool joined = false;
    if (row.operation == Operation::kConnectToSelectedNode)
    {
        m_master->ConnectToSelectedNode(connected,
                                        [this](ServerConnectFailedEventArgs f) {
                                            m_outcome.failures.push_back({f.m_errorCode, f.m_category});
                                        });
    }
    else
    {
        m_master->JoinRandomNodeRoom(
            {}, nullptr, false, connected,
            [&](std::shared_ptr<RoomContext> context)
            {
                joined = true;
                m_joined = std::move(context);
            },
            [this](auto f) {
                m_outcome.failures.push_back({f.m_errorCode, f.m_category});
            },
            nullptr, nullptr);
    }
    const bool readyEnds = row.operation == Operation::kConnectToSelectedNode;
    ASSERT_TRUE(PumpUntil(
        [&] { return !m_outcome.failures.empty() || joined || (readyEnds && m_outcome.connected > 0); }));
    PumpFor(100);

    EXPECT_EQ(m_outcome.connected, row.connected);
    EXPECT_EQ(m_outcome.failures, row.failure ? std::vector<Failure>{*row.failure} : std::vector<Failure>{});
    EXPECT_EQ(joined, false);
    if (row.connected > 0)
    {
        ASSERT_NE(m_room, nullptr);
        EXPECT_EQ(m_room->GetPort(), m_server->GetRoomPort(net::message::kProtocolTcp));
        EXPECT_NE(m_room->GetAuthClient()->GetUid(), nullptr) << "logged in by application id";
    }
}

const net::object::MetaClass* SearchClass()
{
    return net::object::MetaClassT<client::core::message::SearchMessage>::GetInstance();
}
const net::object::MetaClass* JoinClass()
{
    return net::object::MetaClassT<client::match::room::message::MatchRoomJoinMessage>::GetInstance();
}

constexpr std::int32_t kRefusedSearch = client::core::error::PermissionDenied;
// The channel's own code for a connect refused by the peer.
constexpr std::int32_t kConnectRefused = 1001;

INSTANTIATE_TEST_SUITE_P(
    Rows, NodeConnectFailureTest,
    ::testing::Values(
        Row{"SelectedNodeIsConnected", Operation::kConnectToSelectedNode, AsItIs, false, nullptr, 0, 1,
            std::nullopt},
        Row{"SelectedNodeWhenNoneIsListed", Operation::kConnectToSelectedNode, NoNodes, false, nullptr, 0, 0,
            Failure{MasterServerConnection::kNoNodesAvailable, ErrorCategory::Client}},
        Row{"SelectedNodeWhoseSearchFails", Operation::kConnectToSelectedNode, AsItIs, false, SearchClass(),
            kRefusedSearch, 0, Failure{kRefusedSearch, ErrorCategory::Client}},
        // The connect's own failure, as the facade reports it: the channel's code, category network.
        Row{"SelectedNodeThatCannotBeReached", Operation::kConnectToSelectedNode, Unreachable, false, nullptr,
            0, 0, Failure{kConnectRefused, ErrorCategory::Network}},
        Row{"RandomJoinWithNoJoinableRoom", Operation::kJoinRandomNodeRoom, AsItIs, false, nullptr, 0, 0,
            Failure{RoomServerConnection::kNoRoomsAvailable, ErrorCategory::Client}},
        Row{"RandomJoinWhoseSearchFails", Operation::kJoinRandomNodeRoom, AsItIs, true, SearchClass(),
            kRefusedSearch, 0, Failure{kRefusedSearch, ErrorCategory::Client}},
        // The connect's category is not kept: every failure of the join reports category client.
        Row{"RandomJoinWhoseNodeCannotBeReached", Operation::kJoinRandomNodeRoom, Unreachable, true, nullptr,
            0, 0, Failure{kConnectRefused, ErrorCategory::Client}},
        Row{"RandomJoinRefusedByTheRoomServer", Operation::kJoinRandomNodeRoom, AsItIs, true, JoinClass(),
            client::room::error::RoomFullOfMembers, 1,
            Failure{client::room::error::RoomFullOfMembers, ErrorCategory::Client}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(E2eTest, AnAccessTokenClientSentToANodeWithoutAuthUrlConnectsWithoutLoginAndIsRefusedWith2)
{
    StartServer();
    std::shared_ptr<RoomServerConnection> host;
    std::shared_ptr<RoomContext> hostRoom;
    auto hostClient = NolvaClient::Create(kApplicationId, m_clock.GetClock());
    auto http = std::make_shared<client::core::http::test::FakeHttpClient>();
    auto guestClient = NolvaClient::CreateWithHttpSession(kApplicationId, "token", http, m_clock.GetClock());
    m_extraProcess.push_back(PollWhileKept(hostClient));
    m_extraProcess.push_back(PollWhileKept(guestClient));
    hostClient->ConnectRoomServer(
        "127.0.0.1", m_server->GetRoomPort(net::message::kProtocolTcp), net::message::kProtocolTcp,
        [&](RoomServerConnectEventArgs a) { host = a.m_connection; }, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return host != nullptr; }));
    host->CreateRoom(
        {}, {}, false, [&](std::shared_ptr<RoomContext> c) { hostRoom = std::move(c); }, nullptr, nullptr);
    std::shared_ptr<MasterServerConnection> master;
    guestClient->ConnectMasterServer(
        "127.0.0.1", m_server->GetMasterPort(),
        [&](MasterServerConnectEventArgs a) { master = a.m_connection; }, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return hostRoom != nullptr && master != nullptr; }));

    nolva::test::LogCapture log;
    std::shared_ptr<RoomServerConnection> guest;
    std::vector<Failure> failures;
    bool joined = false;
    master->JoinRandomNodeRoom(
        {}, nullptr, false, [&](RoomServerConnectEventArgs a) { guest = a.m_connection; },
        [&](std::shared_ptr<RoomContext>) { joined = true; },
        [&](auto f) {
            failures.push_back({f.m_errorCode, f.m_category});
        },
        nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !failures.empty() || joined; }));
    PumpFor(50);
    // Asked twice: by the join for the found room's node, then by the connect to that node.
    EXPECT_EQ(
        log.Count("The authUrl for the CustomizableMatchServerNode was empty, cannot build AuthContext"), 2U);
    EXPECT_TRUE(http->pending.empty()) << "no HTTP login without a URL";
    ASSERT_NE(guest, nullptr) << "connected without a login";
    EXPECT_EQ(guest->GetAuthClient()->GetUid(), nullptr);
    EXPECT_FALSE(joined);
    EXPECT_EQ(failures,
              (std::vector<Failure>{{client::core::error::PermissionDenied, ErrorCategory::Client}}));
    guest.reset();
    master.reset();
    hostRoom.reset();
    host.reset();
}

} // namespace
} // namespace nolva::e2e::test
