// The server connection over real channels against the development server (its state over its life, the
// deadlines its Update enforces) and over an in-memory channel where only that can make the order happen
// (what its release leaves on the channel).
#include "client/ingame/network/ServerConnection.h"

#include "support/ChannelTestSupport.h"
#include "support/ClientTestSupport.h"
#include "support/ServerConnectionTestSupport.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/RequestClient.h"
#include "client/core/ServerUID.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/auth/message/LogoutNotification.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "devserver/DevServer.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::test
{
namespace
{

using core::time::message::SyncTimeMessage;
using core::time::message::SyncTimeResponse;

// Counts the messages of one class that reach the channel, whoever they are for.
class ArrivalCounter : public net::message::MessageChannelListener
{
public:
    // Classes are compared by pointer, so a message of a derived class is not counted.
    explicit ArrivalCounter(const net::object::MetaClass* counted) : m_counted(counted) {}
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        arrived += event.message != nullptr && event.message->GetMetaClass() == m_counted ? 1 : 0;
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    int arrived = 0;

private:
    const net::object::MetaClass* m_counted;
};

// Sends time requests and keeps their outcomes: successes are counted and failures are kept as a
// list of codes, so a request that failed twice would show as two entries.
class Requester : public core::RequestClient
{
public:
    void Send(core::request::RequestTimeout timeout)
    {
        SendRequest<SyncTimeResponse>(
            true, std::make_shared<SyncTimeMessage>(), nullptr, [this](auto) { ++successes; }, nullptr,
            [this](core::request::FailureResult result) { codes.push_back(result.message->GetErrorCode()); },
            std::move(timeout));
    }
    int successes = 0;
    std::vector<std::int32_t> codes;
};

class ServerConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core::RegisterCoreClasses();
        // A failed start ends the set-up here and the test body does not run, so the tests can use
        // m_server without checking it for null.
        ASSERT_TRUE(m_pair.Start({}));
        m_server = &m_pair.Server();
    }
    void TearDown() override { m_pair.Stop(); }

    bool PumpUntil(const std::function<bool()>& done) { return m_pair.PumpUntil(done); }
    void PumpFor(int passes) { m_pair.PumpFor(passes); }

    // Waits for both ends: the client's connect callback and exactly one connection on the server.
    // Without the second condition a drop by the server right afterwards could come before it
    // knows the connection. An earlier connection must be gone first, or the count of one is not
    // reached. A failed wait is only recorded, since ASSERT cannot be used in a function that
    // returns a value.
    TestServerConnection ConnectReady(std::int32_t protocol)
    {
        TestServerConnection made = m_connector.Connect(m_server->GetRoomPort(protocol), protocol);
        EXPECT_TRUE(
            PumpUntil([&] { return made.outcome->connected == 1 && m_server->GetConnectionCount() == 1; }));
        return made;
    }

    // The order of these members matters: the pair is given the clock's address and the connector
    // is a reference into the pair. Members are built top down and destroyed bottom up, so the
    // clock outlives the pair that uses it.
    net::util::ManualClock m_clock;
    ServerAndConnector m_pair{&m_clock};
    TestConnector& m_connector = m_pair.Connector();
    devserver::DevServer* m_server = nullptr;
};

TEST_F(ServerConnectionTest, IsConnectedFollowsTheChannelUntilItClosesEitherWay)
{
    struct Case
    {
        const char* name;
        std::int32_t protocol;
        bool closedByServer;
    };
    const Case cases[] = {
        {"tcp, Close", net::message::kProtocolTcp, false},
        {"tcp, closed by the server", net::message::kProtocolTcp, true},
        {"reliable udp, Close", net::message::kProtocolReliableUdp, false},
        {"multi-port, closed by the server", net::message::kProtocolMultiPort, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Never given a channel, so it shows the values a connection reports before its first
        // SetChannel.
        const network::ServerConnection fresh;
        EXPECT_FALSE(fresh.IsConnected());
        EXPECT_EQ(fresh.GetChannel(), nullptr);
        EXPECT_EQ(fresh.GetHost(), "");
        EXPECT_EQ(fresh.GetPort(), 0);
        EXPECT_EQ(fresh.GetProtocol(), 0);

        TestServerConnection made = ConnectReady(c.protocol);
        ASSERT_TRUE(made.connection->IsConnected());
        EXPECT_EQ(made.connection->GetHost(), "127.0.0.1");
        EXPECT_EQ(made.connection->GetPort(), m_server->GetRoomPort(c.protocol));
        EXPECT_EQ(made.connection->GetProtocol(), c.protocol);
        if (c.closedByServer)
        {
            m_server->DropConnections();
        }
        else
        {
            made.connection->Close();
        }
        // Whichever side closed, the client's state is awaited by pumping and not read at once,
        // since a close by the server has to travel first.
        ASSERT_TRUE(PumpUntil([&] { return !made.connection->IsConnected(); }));
        // The next case waits for exactly one connection on the server, so this one has to be gone
        // from its count before the loop goes on.
        ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 0; }));
        // Closed: still usable, and Close does nothing more.
        made.connection->Close();
        made.connection->Update();
        EXPECT_FALSE(made.connection->IsConnected());
        // The channel stays set after the close, so a non-null channel does not mean connected;
        // IsConnected has to be asked.
        EXPECT_NE(made.connection->GetChannel(), nullptr);
    }
}

TEST_F(ServerConnectionTest, ATimedOutRequestFailsOnceWithNineAndItsLateAnswerIsIgnored)
{
    // The answers are delayed by 50 against a time-out of 10, so the timed request is expected to
    // fail before its answer is there.
    m_server->GetFaults().Set(net::object::MetaClassT<SyncTimeMessage>::GetInstance(),
                              devserver::Fault::Late(50));
    TestServerConnection made = ConnectReady(net::message::kProtocolTcp);
    // Listens on the channel itself, not through the request dispatcher, so it also sees an answer
    // that no request is waiting for any more. That separates an answer that came and was ignored
    // from one that never came.
    auto arrivals =
        std::make_shared<ArrivalCounter>(net::object::MetaClassT<SyncTimeResponse>::GetInstance());
    made.connection->GetChannel()->AddListener(arrivals);
    auto timed = std::make_shared<Requester>();
    auto untimed = std::make_shared<Requester>();
    // Both requesters share the connection's channel and request dispatcher, so the pending counts
    // below cover the two requests together.
    for (const auto& requester : {timed, untimed})
    {
        requester->Initialize(made.connection->GetChannel(), made.connection->GetRequestDispatcher());
    }
    timed->Send(core::request::MakeTimeout(10));
    // An empty time-out leaves the request without a deadline.
    untimed->Send({});

    ASSERT_TRUE(PumpUntil([&] { return !timed->codes.empty(); }));
    EXPECT_EQ(timed->codes, std::vector<std::int32_t>{core::error::RequestTimeout});
    // No answer has arrived yet, so the failure came from the deadline alone.
    EXPECT_EQ(arrivals->arrived, 0);
    // A request without a time-out outlives every Update until its answer.
    EXPECT_EQ(made.connection->GetRequestDispatcher()->GetPendingCount(), 1U);

    // Two answers are awaited: the late one for the request that already failed and the one for
    // the request still pending.
    ASSERT_TRUE(PumpUntil([&] { return arrivals->arrived == 2; }));
    // Some further passes give a second failure or a wrongly delivered success the chance to show
    // before the counts are checked.
    PumpFor(20);
    EXPECT_EQ(timed->codes, std::vector<std::int32_t>{core::error::RequestTimeout});
    EXPECT_EQ(timed->successes, 0);
    EXPECT_EQ(untimed->successes, 1);
    EXPECT_TRUE(untimed->codes.empty());
    EXPECT_EQ(made.connection->GetRequestDispatcher()->GetPendingCount(), 0U);
}

// Registers a notification handler that reaches into the connection, as the room connections' routing
// does: were the handler to run after the release, ASan would report the use of freed memory.
class RoutingConnection : public network::ServerConnection
{
public:
    // The counter is shared with the test, so it can still be read after the connection is
    // destroyed.
    explicit RoutingConnection(std::shared_ptr<int> seen) : m_seen(std::move(seen)) {}

    void SetChannel(std::shared_ptr<net::message::MessageChannel> channel, int protocol) override
    {
        ServerConnection::SetChannel(std::move(channel), protocol);
        GetParameterMessageDispatcher()->AddMessageHandler(
            net::object::MetaClassT<core::auth::message::LogoutNotification>::GetInstance(),
            [this](std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<net::object::Object>)
            {
                // This member lives in the connection, so the write to it is what would touch
                // freed memory in a late call; the shared counter alone would not.
                ++m_notifications;
                ++*m_seen;
            });
    }

private:
    std::shared_ptr<int> m_seen;
    int m_notifications = 0;
};

TEST(ServerConnectionReleaseTest, ReleasingRemovesTheListenerThenClosesAndNothingLaterReachesTheDispatchers)
{
    core::test::TestConnection wire;
    auto seen = std::make_shared<int>(0);
    auto connection = std::make_shared<RoutingConnection>(seen);
    connection->SetChannel(wire.channel, net::message::kProtocolTcp);
    // One listener belongs to the test connection and one to the server connection.
    ASSERT_EQ(wire.channel->GetListeners().size(), 2U);

    wire.channel->Deliver(std::make_shared<core::auth::message::LogoutNotification>());
    // Shows that the handler is reached while the connection lives, without which the unchanged
    // count at the end would prove nothing.
    ASSERT_EQ(*seen, 1);
    // Success and failure add to the same counter, because after the release neither callback may
    // run.
    int loginAnswers = 0;
    auto login = std::make_shared<core::auth::message::LoginMessage>();
    login->m_credentials = core::auth::ApplicationIdCredentials::Create(
        "app", core::auth::ApplicationIdCredentials::kClientIdSize);
    connection->GetAuthClient()->Login(
        login, [&](auto) { ++loginAnswers; }, [&](auto) { ++loginAnswers; }, {});
    // Read before the release so that the answer built later carries the id of the pending login.
    // With another id it would be ignored for not matching, whatever the release had done.
    const std::int32_t requestId = wire.LastRequestId();
    ASSERT_NE(requestId, 0);

    // Starts at a count the channel cannot plausibly have, so a close that never happened fails
    // the check as well.
    std::size_t listenersAtClose = 99;
    // The count is taken inside the close, since afterwards it could not tell whether the listener
    // was removed before or after it.
    wire.channel->SetOnClose([&] { listenersAtClose = wire.channel->GetListeners().size(); });
    connection.reset();
    // Only the test connection's own listener was left when the channel closed.
    EXPECT_EQ(listenersAtClose, 1U);
    EXPECT_FALSE(wire.channel->IsConnected());

    // The test channel delivers even after its close, so both routes are tried: a notification for
    // the message handler and an answer for the pending login.
    wire.channel->Deliver(std::make_shared<core::auth::message::LogoutNotification>());
    auto answer = std::make_shared<core::auth::message::LoginResponse>();
    answer->m_requestId = requestId;
    answer->m_uid = std::make_shared<core::ServerUID>(3);
    wire.channel->Deliver(answer);
    EXPECT_EQ(*seen, 1);
    EXPECT_EQ(loginAnswers, 0);
}

TEST(ServerConnectionReleaseTest, AnotherChannelReplacesTheFirstWhichIsLetGoAndTheSameOneIsWiredOnce)
{
    core::test::TestConnection first;
    core::test::TestConnection second;
    auto connection = std::make_shared<network::ServerConnection>();
    connection->SetChannel(first.channel, net::message::kProtocolTcp);
    // The replaced channel must be closed and keep only its test connection's listener, while the
    // new one has that and the server connection's.
    connection->SetChannel(second.channel, net::message::kProtocolReliableUdp);
    EXPECT_FALSE(first.channel->IsConnected());
    EXPECT_EQ(first.channel->GetListeners().size(), 1U);
    EXPECT_EQ(second.channel->GetListeners().size(), 2U);
    EXPECT_EQ(connection->GetChannel(), second.channel);
    EXPECT_EQ(connection->GetProtocol(), net::message::kProtocolReliableUdp);
    // The auth and session clients have to move along too, or their requests would still go to the
    // closed first channel.
    EXPECT_EQ(connection->GetAuthClient()->GetMessageChannel(), second.channel);
    EXPECT_EQ(connection->GetSessionClient()->GetMessageChannel(), second.channel);

    // Setting the channel already in use must not run the replacement steps, which would close the
    // very channel being kept. A listener count of 3 would mean it had been wired twice.
    connection->SetChannel(second.channel, net::message::kProtocolReliableUdp);
    EXPECT_TRUE(second.channel->IsConnected());
    EXPECT_EQ(second.channel->GetListeners().size(), 2U);
}

} // namespace
} // namespace nolva::client::ingame::test
