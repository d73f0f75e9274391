// The client facade end to end: application-id clients connect to the room listeners of each protocol
// through one Poll per pass, share a room and relay; a wrong application id ends the connect once with
// its login code; a callback that releases the client inside Poll is safe; the master connection logs in
// as its channel's handshake, again after a dropped connection, and sends what waited after the login; a
// random node-room join goes from the master to the room on its node, with the application id and with an
// access token exchanged over HTTP for a session.
#include "support/E2eSupport.h"
#include "support/FakeHttpClient.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/room/message/RoomRelayNotification.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

// Tally of what one connect reports, kept as a count and a list so that a callback fired twice
// shows up as a wrong number instead of overwriting the first result.
struct ConnectResult
{
    int connected = 0;
    std::vector<std::pair<std::int32_t, ErrorCategory>> failures;
    // True from the first callback of either sort, so it ends a wait but does not prove that only
    // one came; tests check the counts for that.
    bool Settled() const { return connected > 0 || !failures.empty(); }
    NolvaClient::FailedCallback OnFailed()
    {
        // Holds this object by raw pointer: the result must stay where it is, uncopied and alive,
        // for as long as the client may still report a failure.
        return [this](ServerConnectFailedEventArgs f) { failures.emplace_back(f.m_errorCode, f.m_category); };
    }
};

// Does not start the server itself: a plain TEST_F calls StartServer first, while the
// parameterised fixture below does it in SetUp.
class NolvaClientE2eTest : public E2eTest
{
protected:
    std::shared_ptr<NolvaClient> MakeClient(const std::string& applicationId = kApplicationId)
    {
        auto client = NolvaClient::Create(applicationId, m_clock.GetClock());
        // The poll step holds the client weakly, so the test's own pointer decides how long the
        // client lives. Once the client is gone the step stays in the list and does nothing.
        m_extraProcess.push_back(
            [weak = std::weak_ptr<NolvaClient>(client)]
            {
                // The locked pointer lasts for the whole Poll, so a callback that drops the test's
                // last reference cannot destroy the client while its Poll is still on the stack.
                if (const auto c = weak.lock())
                {
                    c->Poll();
                }
            });
        return client;
    }
    // Pumps until the connect has settled and returns null when it failed. The pumping runs the
    // poll steps made by MakeClient, so the client must come from there or be polled in some other
    // way.
    std::shared_ptr<RoomServerConnection> ConnectRoomServer(NolvaClient& client, std::int32_t protocol,
                                                            ConnectResult& outcome)
    {
        std::shared_ptr<RoomServerConnection> connection;
        client.ConnectRoomServer(
            "127.0.0.1", m_server->GetRoomPort(protocol), protocol,
            [&](RoomServerConnectEventArgs a)
            {
                ++outcome.connected;
                connection = a.m_connection;
            },
            outcome.OnFailed());
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that returns one. Callers check the pointer instead.
        EXPECT_TRUE(PumpUntil([&] { return outcome.Settled(); }));
        return connection;
    }
};

class NolvaClientRoomTest : public NolvaClientE2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    // What one random node-room join handed out.
    struct NodeJoin
    {
        std::shared_ptr<RoomServerConnection> connection;
        std::shared_ptr<RoomContext> room;
        // Codes only, in the order they arrive; an empty list means that no failure has been
        // reported so far.
        std::vector<std::int32_t> failures;
    };

    void SetUp() override { StartServer(); }

    // Only this protocol's listener, so the one node is the one the host's room is on.
    void RestartWithOnlyThisProtocol(devserver::DevServerConfig config)
    {
        // The server started in SetUp goes away here, so call this before any client connects:
        // ports are read from m_server at connect time and would otherwise belong to the stopped
        // server.
        m_server->Stop();
        const std::int32_t protocol = GetParam().protocol;
        // At most one of the three flags comes out true. For the reliable UDP case they are false,
        // true, false, which leaves a random node join no other listener to pick.
        config.m_roomTcp.m_enabled = protocol == net::message::kProtocolTcp;
        config.m_roomReliableUdp.m_enabled = protocol == net::message::kProtocolReliableUdp;
        config.m_multiPortEnabled = protocol == net::message::kProtocolMultiPort;
        StartServer(std::move(config));
    }
    // An application-id client's room on this protocol's listener; the fixture keeps its connection.
    std::shared_ptr<RoomContext> HostRoom()
    {
        // Kept in the fixture because the poll step is weak: a local client would die on return,
        // and the host's connection would no longer be polled through it.
        m_hostClient = MakeClient();
        ConnectResult outcome;
        m_host = ConnectRoomServer(*m_hostClient, GetParam().protocol, outcome);
        std::shared_ptr<RoomContext> room;
        // After a failed connect no room is asked for and the null room is returned, which callers
        // assert on.
        if (m_host != nullptr)
        {
            m_host->CreateRoom(
                {}, {}, false, [&](std::shared_ptr<RoomContext> c) { room = std::move(c); }, nullptr,
                nullptr);
            EXPECT_TRUE(PumpUntil([&] { return room != nullptr; }));
        }
        return room;
    }
    std::shared_ptr<MasterServerConnection> ConnectMaster(NolvaClient& client)
    {
        std::shared_ptr<MasterServerConnection> master;
        // No failure callback is given, so a refused or failed connect appears as a wait that runs
        // out, followed by a null return.
        client.ConnectMasterServer(
            "127.0.0.1", m_server->GetMasterPort(),
            [&](MasterServerConnectEventArgs a) { master = a.m_connection; }, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return master != nullptr; }));
        return master;
    }
    // Only starts the join and does not pump, so a test can act halfway, as the HTTP session test
    // does. The callbacks write into join by reference, so it must outlive the join.
    static void StartJoin(MasterServerConnection& master, NodeJoin& join)
    {
        master.JoinRandomNodeRoom(
            {}, nullptr, false, [&join](RoomServerConnectEventArgs a) { join.connection = a.m_connection; },
            [&join](std::shared_ptr<RoomContext> c) { join.room = std::move(c); },
            [&join](auto f) { join.failures.push_back(f.m_errorCode); }, nullptr, nullptr);
    }

    std::shared_ptr<NolvaClient> m_hostClient;
    std::shared_ptr<RoomServerConnection> m_host;
};

TEST_P(NolvaClientRoomTest, TwoClientsConnectShareARoomAndRelay)
{
    const std::int32_t protocol = GetParam().protocol;
    auto first = MakeClient();
    auto second = MakeClient();
    ConnectResult a;
    ConnectResult b;
    auto host = ConnectRoomServer(*first, protocol, a);
    auto guest = ConnectRoomServer(*second, protocol, b);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(guest, nullptr);
    EXPECT_EQ(first->GetServerConnectionCount(), 1u);
    EXPECT_EQ(host->GetProtocol(), protocol);

    std::shared_ptr<RoomContext> hostRoom;
    std::shared_ptr<RoomContext> guestRoom;
    host->CreateRoom(
        {}, {}, false, [&](std::shared_ptr<RoomContext> c) { hostRoom = std::move(c); }, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return hostRoom != nullptr; }));
    // Names no room, so the id comparison below depends on the host's room already existing, hence
    // the wait for hostRoom first.
    guest->JoinRandomRoom(
        {}, nullptr, false, [&](std::shared_ptr<RoomContext> c) { guestRoom = std::move(c); }, nullptr,
        nullptr);
    ASSERT_TRUE(PumpUntil([&] { return guestRoom != nullptr; }));
    EXPECT_EQ(guestRoom->GetRoomId(), hostRoom->GetRoomId());

    std::vector<std::string> heard;
    hostRoom->GetRoomClient()->AddRoomRelayNotificationHandler(
        [&](auto args)
        {
            // The cast gives null for any payload that is not a string; "?" then fails the
            // comparison below instead of crashing the handler.
            const auto text =
                std::dynamic_pointer_cast<net::object::StringObject>(args.message->m_messageToRelay);
            heard.push_back(text != nullptr ? text->m_value : "?");
        });
    guestRoom->SendRoomRelay(true, net::object::ToObject("ping"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::string>{"ping"}));

    // Released by its owner: forgotten by the next poll, the other stays.
    guestRoom.reset();
    guest.reset();
    second->Poll();
    EXPECT_EQ(second->GetServerConnectionCount(), 0u);
    // Checked last, after the room and relay traffic, so a late second connected callback would be
    // counted too.
    EXPECT_EQ(a.connected, 1);
    EXPECT_EQ(b.connected, 1);
}

TEST_P(NolvaClientRoomTest, AWrongApplicationIdEndsTheConnectOnceWithItsLoginCode)
{
    auto client = MakeClient("not-the-application-id");
    ConnectResult outcome;
    auto connection = ConnectRoomServer(*client, GetParam().protocol, outcome);
    // The connect has already settled; these extra passes give a second failure or a late
    // connected callback time to arrive before the counts are checked.
    PumpFor(20);
    EXPECT_EQ(connection, nullptr);
    EXPECT_EQ(outcome.connected, 0);
    // ASSERT, since the next lines index element 0 and must not run on an empty list.
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].first, client::core::auth::error::InvalidApplicationIdToken);
    EXPECT_EQ(outcome.failures[0].second, ErrorCategory::Client);
    EXPECT_EQ(client->GetServerConnectionCount(), 0u);
}

TEST_P(NolvaClientRoomTest, AConnectedCallbackThatReleasesTheClientInsidePollIsSafe)
{
    auto client = MakeClient();
    std::weak_ptr<NolvaClient> weak = client;
    std::shared_ptr<RoomServerConnection> kept;
    const std::int32_t protocol = GetParam().protocol;
    client->ConnectRoomServer(
        "127.0.0.1", m_server->GetRoomPort(protocol), protocol,
        [&](RoomServerConnectEventArgs a)
        {
            // The connection is taken before the client is dropped, so it outlives the client that
            // made it.
            kept = a.m_connection;
            // Drops the test's only strong reference from inside Poll. The client now lives on
            // through the pointer locked by the poll step, and ends when that step returns.
            client.reset();
        },
        nullptr);
    ASSERT_TRUE(PumpUntil([&] { return kept != nullptr; }));
    // Expired only if nothing else, such as a stored callback or the kept connection, still owns
    // the client.
    EXPECT_TRUE(weak.expired());
    // Pumps on with the connection alive and its client gone, so anything that still reached for
    // the client would run here.
    PumpFor(5);
}

TEST_P(NolvaClientRoomTest, ARandomNodeRoomJoinGoesFromTheMasterToTheRoomOnItsNode)
{
    RestartWithOnlyThisProtocol(DefaultConfig());
    const std::shared_ptr<RoomContext> hostRoom = HostRoom();
    ASSERT_NE(hostRoom, nullptr);
    auto guestClient = MakeClient();
    const auto master = ConnectMaster(*guestClient);
    ASSERT_NE(master, nullptr);

    NodeJoin join;
    StartJoin(*master, join);
    // Waits for the room, not just the connection: the join hands out the connection and the room
    // through separate callbacks. A failure also ends the wait, so the test need not run into the
    // timeout.
    ASSERT_TRUE(PumpUntil([&] { return join.room != nullptr || !join.failures.empty(); }));
    EXPECT_TRUE(join.failures.empty());
    ASSERT_NE(join.room, nullptr);
    // The join was given no protocol; it comes out right because the restarted server has just
    // this one listener enabled.
    EXPECT_EQ(join.connection->GetProtocol(), GetParam().protocol);
    EXPECT_EQ(join.room->GetRoomId(), hostRoom->GetRoomId());

    std::vector<std::string> heard;
    // Each handler records its own side's name, so one entry of each shows that the relays crossed
    // in both directions.
    hostRoom->GetRoomClient()->AddRoomRelayNotificationHandler([&](auto) { heard.push_back("host"); });
    join.room->GetRoomClient()->AddRoomRelayNotificationHandler([&](auto) { heard.push_back("guest"); });
    join.room->SendRoomRelay(true, net::object::ToObject("g"), nullptr, nullptr, nullptr);
    hostRoom->SendRoomRelay(true, net::object::ToObject("h"), nullptr, nullptr, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return heard.size() == 2; }));
    // The two relays travel over different connections and may arrive in either order; sorting
    // puts "guest" before "host" every time.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"guest", "host"}));

    // Once the room is gone none is joinable.
    hostRoom->DeleteRoom(nullptr, nullptr, nullptr);
    // The host's room id turns to -1 once the deletion has taken effect. A join started earlier
    // could still find the room.
    ASSERT_TRUE(PumpUntil([&] { return hostRoom->GetRoomId() == -1; }));
    NodeJoin none;
    StartJoin(*master, none);
    ASSERT_TRUE(PumpUntil([&] { return !none.failures.empty(); }));
    PumpFor(20);
    EXPECT_EQ(none.failures, (std::vector<std::int32_t>{RoomServerConnection::kNoRoomsAvailable}));
    // The failure came before any room connection was handed out, so the caller has nothing to
    // close.
    EXPECT_EQ(none.connection, nullptr);
}

TEST_P(NolvaClientRoomTest, AnAccessTokenClientJoinsARandomNodeRoomThroughAnHttpSession)
{
    auto config = DefaultConfig();
    config.m_sessionsEnabled = true;
    // Nothing has to listen at this address: the fake HTTP client holds the request in pending
    // until the test answers it. The guest is never given the URL, so finding it in the request
    // shows that it came from the server.
    config.m_directory.m_authUrl = "http://127.0.0.1:9/session";
    RestartWithOnlyThisProtocol(std::move(config));
    const std::shared_ptr<RoomContext> hostRoom = HostRoom();
    ASSERT_NE(hostRoom, nullptr);

    auto http = std::make_shared<client::core::http::test::FakeHttpClient>();
    auto guestClient =
        NolvaClient::CreateWithHttpSession(kApplicationId, "access-token-7", http, m_clock.GetClock());
    // Unlike MakeClient's step, this one owns the client, which therefore lives until the list is
    // cleared at the end of the test.
    m_extraProcess.push_back([guestClient] { guestClient->Poll(); });
    const auto master = ConnectMaster(*guestClient);
    ASSERT_NE(master, nullptr);

    NodeJoin join;
    StartJoin(*master, join);
    ASSERT_TRUE(PumpUntil([&] { return !http->pending.empty() || !join.failures.empty(); }));
    ASSERT_EQ(http->pending.size(), 1u);
    EXPECT_EQ(http->pending[0].request.m_url, "http://127.0.0.1:9/session");
    EXPECT_EQ(std::string(http->pending[0].request.m_body.begin(), http->pending[0].request.m_body.end()),
              "{\"access_token\":\"access-token-7\"}");

    // The session and nonce come from the running server itself, so the login built from the HTTP
    // answer is one that the server can verify.
    const auto session = m_server->OpenSession();
    const auto nonce = m_server->IssueServerNonce();
    ASSERT_TRUE(session.has_value() && nonce.has_value());
    http->Complete(200, "{\"session_id\":\"" + session->id + "\",\"session_password\":\"" +
                            session->password + "\",\"nonce\":\"" + *nonce + "\"}");
    ASSERT_TRUE(PumpUntil([&] { return join.room != nullptr || !join.failures.empty(); }));
    EXPECT_TRUE(join.failures.empty());
    ASSERT_NE(join.room, nullptr);
    EXPECT_EQ(join.room->GetRoomId(), hostRoom->GetRoomId());
    ASSERT_NE(join.connection->GetAuthClient()->GetUid(), nullptr);
    // Compare gives 0 for equal ids: the guest is logged in as the session's user, not merely
    // under some id.
    EXPECT_EQ(join.connection->GetAuthClient()->GetUid()->Compare(*session->uid), 0);
    m_extraProcess.clear();
}

// Runs each TEST_P of the fixture once per entry of kProtocols, with ProtocolName supplying the
// test name suffix.
INSTANTIATE_TEST_SUITE_P(Protocols, NolvaClientRoomTest, ::testing::ValuesIn(kProtocols), ProtocolName);

TEST_F(NolvaClientE2eTest, TheMasterLogsInAsItsHandshakeAgainAfterADropAndThenSendsWhatWaited)
{
    StartServer();
    auto client = MakeClient();
    ConnectResult outcome;
    std::shared_ptr<MasterServerConnection> master;
    client->ConnectMasterServer(
        "127.0.0.1", m_server->GetMasterPort(),
        [&](MasterServerConnectEventArgs a)
        {
            ++outcome.connected;
            master = a.m_connection;
        },
        outcome.OnFailed());
    ASSERT_TRUE(PumpUntil([&] { return outcome.Settled(); }));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(client->GetServerConnectionCount(), 1u);

    m_server->DropConnections();
    // The searches must be issued while the connection is down. Without this wait they could go
    // out on the old connection, and nothing would be left waiting for the new login.
    ASSERT_TRUE(PumpUntil([&] { return !master->IsConnected(); }));
    std::vector<int> answers;
    for (int i = 0; i < 3; ++i)
    {
        // The index is captured by value because the answers arrive after the loop has ended. A
        // failed search records -1, so a lost second request would give 0, -1, 2 and fail the
        // comparison.
        master->SearchNode(
            10, 0, [&answers, i](auto) { answers.push_back(i); }, [&answers](auto) { answers.push_back(-1); },
            nullptr);
    }
    ASSERT_TRUE(PumpUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 2}));
    // The reconnect and second login stay inside the connection: the caller's connected callback
    // is not called again.
    EXPECT_EQ(outcome.connected, 1);
    EXPECT_TRUE(outcome.failures.empty());
}

TEST_F(NolvaClientE2eTest, AWrongApplicationIdOnTheMasterFailsOnceAndHandsOutNothing)
{
    StartServer();
    auto client = MakeClient("not-the-application-id");
    ConnectResult outcome;
    std::shared_ptr<MasterServerConnection> master;
    client->ConnectMasterServer(
        "127.0.0.1", m_server->GetMasterPort(),
        [&](MasterServerConnectEventArgs a) { master = a.m_connection; }, outcome.OnFailed());
    ASSERT_TRUE(PumpUntil([&] { return outcome.Settled(); }));
    // Far longer than the room test's wait, since a master connection can reconnect: a retry that
    // was refused again would have time to show up as a second failure.
    PumpFor(200);
    EXPECT_EQ(master, nullptr);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].first, client::core::auth::error::InvalidApplicationIdToken);
    EXPECT_EQ(outcome.failures[0].second, ErrorCategory::Client);
}

} // namespace
} // namespace nolva::e2e::test
