// An access-token client joins a random node room end to end through the development server's own HTTP
// session endpoint, over http and over https (the self-signed certificate as the client's CA), on each room
// protocol: the master finds the room's node, whose "authUrl" names the endpoint, the libcurl client buys a
// session with the token, and the restore logs the room connection in as the token's user. Each HTTP fault
// of the endpoint and each of its refusals ends the join once, with its code.
#include "support/E2eSupport.h"

#include "client/core/http/curl/CurlHttpClient.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "devserver/http/SelfSignedCertificate.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::ingame::network::MasterServerConnectEventArgs;
using client::ingame::network::MasterServerConnection;
using client::ingame::network::NolvaClient;
using client::ingame::network::RoomContext;
using client::ingame::network::RoomServerConnectEventArgs;
using client::ingame::network::RoomServerConnection;
using devserver::HttpFault;

// The server's configuration, the guest's join and the search through the log all use this text.
// The refusal case with a token of another case repeats it in capitals, so the two must change
// together.
const std::string kAccessToken = "e2e-access-token-5d1e";

// What the callbacks of one join recorded. Failures are kept as a list and connections as a count,
// so that a second ending or a second connection shows up instead of overwriting the first.
struct NodeJoin
{
    int connected = 0;
    std::shared_ptr<RoomServerConnection> connection;
    std::shared_ptr<RoomContext> room;
    std::vector<std::int32_t> failures;
    // Being connected is not an ending: the join is over only with a room or with a failure.
    bool Settled() const { return room != nullptr || !failures.empty(); }
};

// The pass and pump helpers declared here also drive the clients and the HTTP client that this
// fixture owns. A test calls StartWithEndpoint first, then HostRoom, then JoinAsGuest, as each
// relies on members set by the one before.
class HttpAuthJoinTest : public E2eTest
{
protected:
    void TearDown() override
    {
        // The clients and connections go before the base fixture is torn down. The certificate
        // file goes last, and only when an https start has written one.
        Release();
        E2eTest::TearDown();
        if (!m_caFile.empty())
        {
            std::filesystem::remove(m_caFile);
        }
    }

    // Sessions on, the endpoint (https with a fresh self-signed pair when asked) and only this protocol's
    // room listener, so the one node found is the host's. No login deadline, nor the endpoint's head and
    // body deadlines: the HTTP exchange runs on real time while each pass moves the server's clock by 1 ms.
    void StartWithEndpoint(std::int32_t protocol, bool https,
                           const std::function<void(devserver::DevServerConfig&)>& adjust = {})
    {
        Release();
        // The table tests call this once per case. The old server is stopped and given 20 passes
        // to wind down before it is destroyed, and a new one starts without the last case's
        // faults.
        if (m_server != nullptr)
        {
            m_server->Stop();
            PumpFor(20);
            m_server.reset();
        }
        devserver::DevServerConfig config = DefaultConfig();
        config.m_sessionsEnabled = true;
        config.m_loginDeadlineMs = 0;
        config.m_httpAuth.m_enabled = true;
        config.m_httpAuth.m_headDeadlineMs = 0;
        config.m_httpAuth.m_bodyDeadlineMs = 0;
        config.m_httpAuth.m_accessTokens = {kAccessToken};
        // Exactly one of the three switches comes out true for a given protocol: TCP, for example,
        // gives true, false, false.
        config.m_roomTcp.m_enabled = protocol == net::message::kProtocolTcp;
        config.m_roomReliableUdp.m_enabled = protocol == net::message::kProtocolReliableUdp;
        config.m_multiPortEnabled = protocol == net::message::kProtocolMultiPort;
        // Stays empty for plain http. JoinAsGuest hands the path to the HTTP client either way.
        m_caFile.clear();
        if (https)
        {
            const auto pair = devserver::MakeSelfSignedCertificate();
            ASSERT_TRUE(pair.has_value());
            config.m_httpAuth.m_keyPem = pair->key;
            config.m_httpAuth.m_certificatePem = pair->certificate;
            // The process id in the name keeps test processes that run at the same time from
            // overwriting each other's file.
            m_caFile = (std::filesystem::temp_directory_path() /
                        ("nolva-e2e-ca-" + std::to_string(::getpid()) + ".pem"))
                           .string();
            // Only the certificate is written out, since the client needs no more than that to
            // check the server. The key stays in the configuration.
            ASSERT_TRUE(devserver::WritePemFile(m_caFile, pair->certificate));
        }
        // Runs after all the settings above, so a case can override any of them, such as turning
        // sessions off again.
        if (adjust)
        {
            adjust(config);
        }
        StartServer(std::move(config));
        m_protocol = protocol;
    }

    // An application-id client's room; the fixture keeps its client and connection.
    std::shared_ptr<RoomContext> HostRoom()
    {
        // Stored in the member before any pumping, because Pass polls the client through it.
        m_hostClient = NolvaClient::Create(kApplicationId, m_clock.GetClock());
        std::shared_ptr<RoomContext> room;
        m_hostClient->ConnectRoomServer(
            "127.0.0.1", m_server->GetRoomPort(m_protocol), m_protocol,
            [&](RoomServerConnectEventArgs a)
            {
                // The connection is kept in the member first, then the room is created from inside
                // the connect callback. The wait below covers both steps.
                m_host = a.m_connection;
                m_host->CreateRoom(
                    {}, {}, false, [&](std::shared_ptr<RoomContext> c) { room = std::move(c); }, nullptr,
                    nullptr);
            },
            nullptr);
        // A failed wait does not stop the test here: the null room is returned, and callers assert
        // on it.
        EXPECT_TRUE(PumpUntil([&] { return room != nullptr; }));
        return room;
    }

    // An access-token client that connects to the master and joins the first joinable node room.
    NodeJoin JoinAsGuest(const std::string& token, std::int64_t httpTimeoutMs = 10000)
    {
        client::core::http::curl::CurlHttpClientSettings settings;
        settings.m_caFile = m_caFile;
        // This time-out runs on real time, not on the test's clock.
        settings.m_totalTimeoutMs = httpTimeoutMs;
        m_http = std::make_shared<client::core::http::curl::CurlHttpClient>(settings);
        m_guestClient = NolvaClient::CreateWithHttpSession(kApplicationId, token, m_http, m_clock.GetClock());
        std::shared_ptr<MasterServerConnection> master;
        m_guestClient->ConnectMasterServer(
            "127.0.0.1", m_server->GetMasterPort(),
            [&](MasterServerConnectEventArgs a) { master = a.m_connection; }, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return master != nullptr; }));
        m_master = master;
        NodeJoin join;
        // Without a master connection the result has neither room nor failure, so Settled is false
        // and the caller's checks fail.
        if (master == nullptr)
        {
            return join;
        }
        // The connection arrives in one callback and the room in a later one. A join that is
        // refused its session runs only the failure callback.
        master->JoinRandomNodeRoom(
            {}, nullptr, false,
            [&join](RoomServerConnectEventArgs a)
            {
                ++join.connected;
                join.connection = a.m_connection;
            },
            [&join](std::shared_ptr<RoomContext> c) { join.room = std::move(c); },
            [&join](auto f) { join.failures.push_back(f.m_errorCode); }, nullptr, nullptr);
        EXPECT_TRUE(PumpUntil([&] { return join.Settled(); }));
        // Nothing more comes after the ending.
        PumpFor(30);
        return join;
    }

    // One step of the whole setup: the base fixture first, then the clients, then the HTTP
    // transfers. The null checks matter because passes also run with only a host present, or with
    // no client at all while a server is being replaced.
    void Pass()
    {
        E2eTest::Pass();
        // The list holds copies of the shared pointers, so both clients stay alive for the whole
        // loop even if a callback lets go of one.
        for (const auto& client : {m_hostClient, m_guestClient})
        {
            if (client != nullptr)
            {
                client->Poll();
            }
        }
        if (m_http != nullptr)
        {
            m_http->Poll();
        }
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        // The bound is high because the HTTP exchange waits on real time, and many passes can go
        // by in that time.
        return net::test::PumpUntil([this] { Pass(); }, done, 100000);
    }
    void PumpFor(int passes)
    {
        net::test::PumpFor([this] { Pass(); }, passes);
    }

    // Connections go first, then the clients, and last the HTTP client that the guest client was
    // created with. Calling it again on empty members does nothing, so a restart and the teardown
    // can both use it.
    void Release()
    {
        m_master.reset();
        m_host.reset();
        m_guestClient.reset();
        m_hostClient.reset();
        m_http.reset();
    }

    // The user the endpoint gives the token.
    std::shared_ptr<client::core::UID> TokenUser() const
    {
        return m_server->GetHttpAuth().GetTokens().Find(kAccessToken);
    }

    // Set by StartWithEndpoint and read by HostRoom to pick the port, so the host always uses the
    // listener that was enabled.
    std::int32_t m_protocol = net::message::kProtocolTcp;
    std::string m_caFile;
    std::shared_ptr<client::core::http::curl::CurlHttpClient> m_http;
    std::shared_ptr<NolvaClient> m_hostClient;
    std::shared_ptr<NolvaClient> m_guestClient;
    std::shared_ptr<RoomServerConnection> m_host;
    std::shared_ptr<MasterServerConnection> m_master;
};

// Runs one shared body per protocol, once over http and once over https.
class HttpAuthJoinProtocolTest : public HttpAuthJoinTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    // The join, then a relay from the guest reaching the host: the restore was the room login.
    void ExpectJoinThroughTheEndpoint(bool https)
    {
        StartWithEndpoint(GetParam().protocol, https);
        const std::string url = m_server->GetHttpAuthUrl();
        // A search backwards from position 0 can match only at the start, so this is a test for
        // the prefix. The port after it is left open.
        EXPECT_EQ(url.rfind(https ? "https://127.0.0.1:" : "http://127.0.0.1:", 0), 0u) << url;
        const std::shared_ptr<RoomContext> hostRoom = HostRoom();
        ASSERT_NE(hostRoom, nullptr);
        // Starts after the host is in its room and before the guest joins, so the lines counted
        // below come from the guest's join.
        nolva::test::LogCapture log;
        NodeJoin join = JoinAsGuest(kAccessToken);
        EXPECT_TRUE(join.failures.empty());
        ASSERT_NE(join.room, nullptr);
        EXPECT_EQ(join.connected, 1);
        EXPECT_EQ(join.connection->GetProtocol(), GetParam().protocol);
        EXPECT_EQ(join.room->GetRoomId(), hostRoom->GetRoomId());
        ASSERT_NE(join.connection->GetAuthClient()->GetUid(), nullptr);
        ASSERT_NE(TokenUser(), nullptr);
        // Compare gives 0 for equal ids. One side is what the client was told at login, the other
        // what the server's token table holds.
        EXPECT_EQ(join.connection->GetAuthClient()->GetUid()->Compare(*TokenUser()), 0);
        EXPECT_EQ(log.Count("http auth POST /session: 200"), 1u);
        // The token must not show up in any line logged during the join.
        for (const std::string& line : log.Lines())
        {
            EXPECT_EQ(line.find(kAccessToken), std::string::npos) << line;
        }

        std::vector<std::string> heard;
        // Only the host listens, so an entry in the list means that the relay crossed from the
        // guest's connection to the host's.
        hostRoom->GetRoomClient()->AddRoomRelayNotificationHandler([&](auto) { heard.push_back("host"); });
        join.room->SendRoomRelay(true, net::object::ToObject("hello"), nullptr, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
        // A single entry also shows that the relay had not been delivered twice by then.
        EXPECT_EQ(heard, (std::vector<std::string>{"host"}));
    }
};

TEST_P(HttpAuthJoinProtocolTest, AnAccessTokenClientJoinsThroughTheEndpointOverHttp)
{
    ExpectJoinThroughTheEndpoint(false);
}

TEST_P(HttpAuthJoinProtocolTest, AnAccessTokenClientJoinsThroughTheEndpointOverHttpsWithTheTestCa)
{
    ExpectJoinThroughTheEndpoint(true);
}

// Makes one instance of both tests for each entry of kProtocols, named by ProtocolName.
INSTANTIATE_TEST_SUITE_P(Protocols, HttpAuthJoinProtocolTest, ::testing::ValuesIn(kProtocols), ProtocolName);

TEST_F(HttpAuthJoinTest, EachHttpFaultEndsTheJoinOnceWithItsCodeOrLetsItThrough)
{
    // The code is read only in rows that do not join, so the 0 in a joining row is a filler. In
    // the never-answer row the 0 is a real expectation: no HTTP status ever came. That row also
    // cuts the time-out to 300 ms to end soon.
    const struct Case
    {
        const char* name;
        HttpFault fault;
        bool joins;
        std::int32_t code;
        std::int64_t httpTimeoutMs;
    } cases[] = {
        {"status 500 with a valid body", HttpFault::Status(500), false, 500, 10000},
        {"status 300 with a valid body", HttpFault::Status(300), false, 300, 10000},
        {"status 201 with a valid body: a 2xx is read", HttpFault::Status(201), true, 0, 10000},
        {"an unquoted member first", HttpFault::UnquotedMemberFirst(), false,
         client::core::error::IncorrectMessageType, 10000},
        {"an escaped quote", HttpFault::EscapedQuote(), false, client::core::error::IncorrectMessageType,
         10000},
        {"never answer: the client's time-out", HttpFault::NeverAnswer(), false, 0, 300},
        {"answer late", HttpFault::Late(250), true, 0, 10000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWithEndpoint(net::message::kProtocolTcp, false);
        const std::shared_ptr<RoomContext> hostRoom = HostRoom();
        ASSERT_NE(hostRoom, nullptr);
        // Set after the start, because the faults belong to the server object that
        // StartWithEndpoint has just replaced.
        m_server->GetFaults().SetHttpFault(c.fault);
        const std::int64_t before = m_clock.Nanoseconds();
        const NodeJoin join = JoinAsGuest(kAccessToken, c.httpTimeoutMs);
        if (c.joins)
        {
            EXPECT_TRUE(join.failures.empty());
            ASSERT_NE(join.room, nullptr);
            EXPECT_EQ(join.room->GetRoomId(), hostRoom->GetRoomId());
            // The late row must take at least 250 ms on the test's clock, which is 250,000,000 ns.
            EXPECT_GE(m_clock.Nanoseconds() - before,
                      c.fault.delayMs * net::util::kNanosecondsPerMillisecond);
        }
        else
        {
            // Comparing with a one-element list checks the code and also that the failure was
            // reported once.
            EXPECT_EQ(join.failures, (std::vector<std::int32_t>{c.code}));
            EXPECT_EQ(join.room, nullptr);
            // The connected callback has not run either: without a session the join does not get
            // as far as a usable room connection.
            EXPECT_EQ(join.connected, 0);
        }
    }
}

TEST_F(HttpAuthJoinTest, EachRefusalOfTheEndpointEndsTheJoinOnceWithItsStatus)
{
    // An unaccepted token is answered with 401, whether it is unknown, differs in case or none is
    // configured. With a good token but no session to be had, the answer is 503.
    const struct Case
    {
        const char* name;
        std::string token;
        // Left empty when the standard configuration will do; StartWithEndpoint then skips the
        // call.
        std::function<void(devserver::DevServerConfig&)> adjust;
        std::int32_t status;
    } cases[] = {
        {"an unknown token", "not-the-access-token", {}, 401},
        {"a token of another case", "E2E-ACCESS-TOKEN-5D1E", {}, 401},
        {"sessions off", kAccessToken, [](devserver::DevServerConfig& c) { c.m_sessionsEnabled = false; },
         503},
        {"no nonce can be kept", kAccessToken,
         [](devserver::DevServerConfig& c) { c.m_maxOutstandingNonces = 0; }, 503},
        {"no token configured", kAccessToken,
         [](devserver::DevServerConfig& c) { c.m_httpAuth.m_accessTokens.clear(); }, 401},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartWithEndpoint(net::message::kProtocolTcp, false, c.adjust);
        // The host signs in by application id and not through the endpoint, so its room can be
        // made even where sessions are off.
        ASSERT_NE(HostRoom(), nullptr);
        nolva::test::LogCapture log;
        const NodeJoin join = JoinAsGuest(c.token);
        EXPECT_EQ(join.failures, (std::vector<std::int32_t>{c.status}));
        EXPECT_EQ(join.room, nullptr);
        EXPECT_EQ(join.connected, 0);
        // The server logged the same status once, for example "http auth POST /session: 401", so
        // the client did not try again after the refusal.
        EXPECT_EQ(log.Count("http auth POST /session: " + std::to_string(c.status)), 1u);
    }
}

} // namespace
} // namespace nolva::e2e::test
