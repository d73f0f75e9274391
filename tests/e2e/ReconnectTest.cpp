// The master-server connection as the in-game layer builds it: a reconnectable channel over TCP whose
// handshake is the login. The server drops every connection: the channel reconnects, logs in again, and
// the requests queued meanwhile reach the server after that login. With a wrong application id every
// login fails and the channel gives up with 1010 after its attempts.
#include "e2e/E2eSupport.h"

#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/connection/ReconnectableMessageChannelProcessor.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"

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

struct MasterConnection
{
    MasterConnection(std::uint16_t port, net::util::Clock clock, std::string applicationId)
        : requests(std::make_shared<client::core::request::RequestDispatcher>(std::move(clock))),
          m_applicationId(std::move(applicationId))
    {
        net::message::MessageChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = port;
        client::core::connection::HandshakePair handshake{
            [this](std::function<void()> onSuccess, std::function<void()> onFailure)
            {
                auth->Login(
                    MakeLogin(m_applicationId),
                    [this, onSuccess](auto)
                    {
                        events.push_back("login ok");
                        onSuccess();
                    },
                    [this, onFailure](client::core::request::FailureResult result)
                    {
                        events.push_back("login failed " + std::to_string(result.message->GetErrorCode()));
                        onFailure();
                    },
                    {});
            },
            [](std::shared_ptr<net::object::Object> message) {
                return dynamic_cast<const client::core::auth::message::LoginMessage*>(message.get()) !=
                       nullptr;
            }};
        channel = processor.CreateChannel(
            config,
            std::make_shared<client::core::request::RequestMessageChannelListener>(messages, requests),
            std::move(handshake));
        channel->AddListener(std::make_shared<EventListener>(events));
        auth->Initialize(channel, requests);
        requester->Initialize(channel, requests);
    }
    ~MasterConnection() { channel->Close(); }

    void Process()
    {
        processor.Process();
        requests->ProcessTimeouts();
    }
    std::size_t Count(const std::string& event) const
    {
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), event));
    }

    client::core::connection::ReconnectableMessageChannelProcessor processor{
        net::message::MessageChannelProcessorFactory(net::message::kProtocolTcp)};
    std::shared_ptr<client::core::request::RequestDispatcher> requests;
    std::shared_ptr<client::core::message::DefaultParameterMessageDispatcher> messages =
        std::make_shared<client::core::message::DefaultParameterMessageDispatcher>();
    std::shared_ptr<net::message::MessageChannel> channel;
    std::shared_ptr<client::core::auth::AuthClient> auth = client::core::auth::AuthClient::Create();
    std::shared_ptr<TestRequester> requester = std::make_shared<TestRequester>();
    Events events;

private:
    std::string m_applicationId;
};

class ReconnectTest : public E2eTest
{
protected:
    MasterConnection& Master(const std::string& applicationId)
    {
        m_master =
            std::make_unique<MasterConnection>(m_server->GetMasterPort(), m_clock.GetClock(), applicationId);
        m_extraProcess.push_back([this] { m_master->Process(); });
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
}

} // namespace
} // namespace nolva::e2e::test
