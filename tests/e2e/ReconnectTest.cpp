// The master-server connection as the in-game layer builds it: a reconnectable channel over TCP whose
// handshake is the login. The server drops every connection: the channel reconnects, logs in again, and
// the requests queued meanwhile reach the server after that login. With a wrong application id every
// login fails and the channel gives up with 1010 after its attempts.
#include "support/E2eSupport.h"

#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "client/ingame/auth/ApplicationIdAuthContext.h"

namespace nolva::e2e::test
{
namespace
{

using Events = std::vector<std::string>;

// Writes the channel's notifications into the shared event list.
class EventListener : public net::message::MessageChannelListener
{
public:
    explicit EventListener(Events& events) : m_events(events) {}
    void OnConnect(const net::message::MessageChannelEvent&) override { m_events.push_back("connect"); }
    void OnMessage(const net::message::MessageChannelMessageEvent&) override {}
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override { m_events.push_back("close"); }
    void OnError(const net::message::MessageChannelErrorEvent& event) override
    {
        m_events.push_back("error " + std::to_string(event.code));
    }
    void OnDetach() override {}

private:
    Events& m_events;
};

// Writes the result of every login it runs into the shared event list, then passes it on.
class RecordingAuthContext : public client::ingame::auth::AuthContext
{
public:
    RecordingAuthContext(std::shared_ptr<client::ingame::auth::AuthContext> inner, Events& events)
        : m_inner(std::move(inner)), m_events(events)
    {
    }
    void Authenticate(const std::shared_ptr<client::ingame::network::ServerConnection>& connection,
                      SuccessCallback onSuccess, FailureCallback onFailure) override
    {
        m_inner->Authenticate(
            connection,
            [this, onSuccess]
            {
                m_events.push_back("login ok");
                onSuccess();
            },
            [this, onFailure](std::int32_t code, client::core::error::ErrorCategory category)
            {
                m_events.push_back("login failed " + std::to_string(code));
                onFailure(code, category);
            });
    }
    bool IsAuthenticationMessage(const std::shared_ptr<client::ingame::network::ServerConnection>& connection,
                                 const std::shared_ptr<net::object::Object>& message) const override
    {
        return m_inner->IsAuthenticationMessage(connection, message);
    }

private:
    std::shared_ptr<client::ingame::auth::AuthContext> m_inner;
    Events& m_events;
};

// A master-server connection as the in-game layer makes it: the application-id login runs as the
// reconnectable channel's handshake and settles the connection listener, which then passes the channel's
// closes and errors on to the connection.
struct MasterConnection
{
    MasterConnection(client::ingame::test::TestConnector& connector, std::uint16_t port,
                     net::util::Clock clock, std::string applicationId)
        : made(connector.ConnectMaster(
              std::make_shared<client::ingame::network::ServerConnection>(std::move(clock)), port,
              std::make_shared<RecordingAuthContext>(
                  std::make_shared<client::ingame::auth::ApplicationIdAuthContext>(std::move(applicationId)),
                  events))),
          connection(made.connection), outcome(made.outcome), channel(connection->GetChannel()),
          auth(connection->GetAuthClient())
    {
        channel->AddListener(std::make_shared<EventListener>(events));
        requester->Initialize(channel, connection->GetRequestDispatcher());
    }

    std::size_t Count(const std::string& event) const
    {
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

    // Before the connection: its release closes the channel, whose close the event listener still writes.
    Events events;
    client::ingame::test::TestServerConnection made;
    std::shared_ptr<client::ingame::network::ServerConnection> connection;
    std::shared_ptr<client::ingame::test::ConnectOutcome> outcome;
    std::shared_ptr<net::message::MessageChannel> channel;
    std::shared_ptr<client::core::auth::AuthClient> auth;
    std::shared_ptr<TestRequester> requester = std::make_shared<TestRequester>();
};

class ReconnectTest : public E2eTest
{
protected:
    MasterConnection& Master(const std::string& applicationId)
    {
        m_master = std::make_unique<MasterConnection>(m_connector, m_server->GetMasterPort(),
                                                      m_clock.GetClock(), applicationId);
        return *m_master;
    }

    void TearDown() override
    {
        E2eTest::TearDown();
        m_master.reset();
    }

    std::unique_ptr<MasterConnection> m_master;
};

TEST_F(ReconnectTest, AfterTheServerDropsItTheChannelLogsInAgainBeforeTheQueuedRequests)
{
    StartServer();
    Events seen;
    m_server->SetMessageObserver(
        [&](const devserver::Connection& connection, const std::shared_ptr<net::object::Object>& message) {
            seen.push_back(std::to_string(connection.GetId()) + " " +
                           message->GetMetaClass()->GetDisplayName());
        });
    MasterConnection& master = Master(kApplicationId);
    ASSERT_TRUE(PumpUntil([&] { return master.Count("login ok") == 1; }));
    const auto firstUid = master.auth->GetUid();
    ASSERT_NE(firstUid, nullptr);

    m_server->DropConnections();
    ASSERT_TRUE(
        PumpUntil([&] { return m_server->GetConnectionCount() == 0 && !master.channel->IsConnected(); }));

    auto sync = std::make_shared<Outcome<client::core::time::message::SyncTimeResponse>>();
    auto registration = std::make_shared<Outcome<client::core::message::DefaultResponseMessage>>();
    master.requester->Send<client::core::time::message::SyncTimeResponse>(
        std::make_shared<client::core::time::message::SyncTimeMessage>(), sync->OnSuccess(),
        sync->OnFailure());
    master.requester->Send<client::core::message::DefaultResponseMessage>(
        std::make_shared<client::core::auth::message::RegisterMessage>(), registration->OnSuccess(),
        registration->OnFailure());
    ASSERT_TRUE(PumpUntil([&] { return sync->done && registration->done; }));

    EXPECT_EQ(master.Count("login ok"), 2U);
    EXPECT_NE(sync->response, nullptr);
    // Logged in again: past the login check (nothing serves registration).
    EXPECT_EQ(registration->code, client::core::error::IncorrectMessageType);
    ASSERT_NE(master.auth->GetUid(), nullptr);
    EXPECT_NE(master.auth->GetUid()->Compare(*firstUid), 0);
    // The connect was ready once, at the first login.
    EXPECT_EQ(master.outcome->connected, 1);
    EXPECT_TRUE(master.outcome->failures.empty());
    EXPECT_EQ(seen, (Events{"1 LoginMessage", "2 LoginMessage", "2 SyncTimeMessage", "2 RegisterMessage"}));
}

TEST_F(ReconnectTest, AWrongApplicationIdFailsEachAttemptThenGivesUpWith1010)
{
    StartServer();
    MasterConnection& master = Master("wrong-application-id");
    ASSERT_TRUE(PumpUntil([&] { return master.Count("error 1010") > 0; }));
    const Events attempt = {"connect", "login failed 1007", "close"};
    Events expected;
    for (int i = 0; i < 3; ++i)
    {
        expected.insert(expected.end(), attempt.begin(), attempt.end());
    }
    expected.insert(expected.end(), {"error 1010", "close"});
    EXPECT_EQ(master.events, expected);
    EXPECT_EQ(master.auth->GetUid(), nullptr);
    // The connect failed once, at the first refusal.
    EXPECT_EQ(master.outcome->connected, 0);
    EXPECT_EQ(master.outcome->failures, (std::vector<client::ingame::test::ConnectOutcome::Failure>{
                                            {client::core::auth::error::InvalidApplicationIdToken,
                                             client::core::error::ErrorCategory::Client}}));
}

} // namespace
} // namespace nolva::e2e::test
