// The reconnectable channel over real loopback TCP, with our own server message channel as the peer and a
// login double as the handshake: the server drops the connection, the channel reconnects and logs in
// again, and the messages queued meanwhile arrive after the login, in order; with no server the channel
// gives up after its attempts with 1010, once.
#include "client/core/connection/ReconnectableMessageChannelProcessor.h"

#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolva::client::core::connection::test
{
namespace
{

using net::message::test::MakePing;
using net::message::test::Ping;
using net::message::test::RecordingListener;
using net::message::test::ServerRecorder;

// The login double: the handshake sends a "login" Ping; the server answers "welcome", which completes it.
struct LoginDouble
{
    // Builds the pair that the channel runs on each new connection. The handshake captures this,
    // so the double must stay in place for as long as the channel can start a login; the fixture
    // declares m_login before m_channel for that order of destruction. The filter passes only a
    // Ping with the text "login", and any other type fails the cast and waits in the queue.
    HandshakePair Pair()
    {
        return {[this](std::function<void()> onSuccess, std::function<void()> onFailure)
                {
                    ++runs;
                    m_onSuccess = std::move(onSuccess);
                    m_onFailure = std::move(onFailure);
                    // Goes through the reconnectable channel itself, so the login has to pass the
                    // filter like any other message. The pointer is not checked: channel must be
                    // set before the first connection is made.
                    channel.lock()->Send(MakePing(0, "login"));
                },
                [](std::shared_ptr<net::object::Object> message)
                {
                    const auto ping = std::dynamic_pointer_cast<Ping>(message);
                    return ping != nullptr && ping->m_text == "login";
                }};
    }
    // Fed by the client listener, so it relies on messages reaching the listeners while the
    // handshake is still running. Other texts, and a "welcome" with no login pending, are ignored.
    void OnMessage(const net::message::MessageChannelMessageEvent& event)
    {
        const auto ping = std::dynamic_pointer_cast<Ping>(event.message);
        if (ping != nullptr && ping->m_text == "welcome" && m_onSuccess)
        {
            // The callback is taken out before it is called, so a second "welcome", or one
            // arriving during the flush it triggers, finds nothing to complete.
            std::exchange(m_onSuccess, nullptr)();
            m_onFailure = nullptr;
        }
    }

    // Weak, because a shared pointer here would keep the channel alive after TearDown resets
    // m_channel.
    std::weak_ptr<net::message::MessageChannel> channel;
    int runs = 0;

private:
    std::function<void()> m_onSuccess;
    std::function<void()> m_onFailure;
};

class ReconnectableTcpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net::object::MetaClassT<Ping>::GetInstance();
        // The answer is installed on the listener of each accepted connection and not just the
        // first, since every reconnection logs in again.
        m_serverRecorder->m_configure = [](RecordingListener& listener)
        {
            listener.m_onMessage = [](const net::message::MessageChannelMessageEvent& event)
            {
                const auto ping = std::dynamic_pointer_cast<Ping>(event.message);
                if (ping != nullptr && ping->m_text == "login")
                {
                    // Replies on the connection the login came from, so a login on a newer
                    // connection is never answered through an older one.
                    event.channel->Send(MakePing(0, "welcome"));
                }
            };
        };
    }

    // Lets go of the client first, so it cannot try to reconnect while the server shuts down, then
    // pumps until the server channel has released its listeners. The test without a server has no
    // m_server to close.
    void TearDown() override
    {
        m_channel.reset();
        if (m_server != nullptr)
        {
            m_server->Close();
            EXPECT_TRUE(PumpUntil([&] { return m_server->GetListeners().empty(); }));
        }
    }

    // Client and server share one processor, so each step advances both ends on the test's own
    // thread. Returns whether the condition was met.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return net::test::PumpUntil([this] { m_processor.Process(); }, done);
    }

    // Call it before Open, which copies m_port into the client's configuration.
    void StartServer()
    {
        net::message::ServerMessageChannelConfig config;
        config.m_host = "127.0.0.1";
        // Port 0 lets the system choose a free port; the real number can be read only once the
        // server channel is bound, hence the wait before GetLocalAddress.
        config.m_port = 0;
        config.m_channelConfig = std::make_shared<net::message::MessageChannelConfig>();
        m_server = m_processor.CreateServerChannel(config, m_serverRecorder);
        ASSERT_TRUE(PumpUntil([&] { return m_server->IsConnected(); }));
        m_port = m_server->GetLocalAddress().GetPort();
    }

    // Needs m_port set, by StartServer or by the test itself.
    void Open()
    {
        net::message::MessageChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = m_port;
        config.m_connectTimeout = 2000;
        m_client->m_onMessage = [this](const net::message::MessageChannelMessageEvent& event)
        { m_login.OnMessage(event); };
        m_channel = m_processor.CreateChannel(config, m_client, m_login.Pair());
        // Set right after creation and before anything pumps the processor, because the handshake
        // locks this pointer as soon as the connection is up.
        m_login.channel = m_channel;
    }

    std::shared_ptr<ReconnectableMessageChannel> Reconnectable() const
    {
        return std::static_pointer_cast<ReconnectableMessageChannel>(m_channel);
    }

    // Declared first and therefore destroyed last, after the channels it created.
    ReconnectableMessageChannelProcessor m_processor{
        std::make_unique<net::message::DefaultMessageChannelProcessor>()};
    std::shared_ptr<ServerRecorder> m_serverRecorder = std::make_shared<ServerRecorder>();
    std::shared_ptr<net::message::ServerMessageChannel> m_server;
    std::shared_ptr<RecordingListener> m_client = std::make_shared<RecordingListener>("client");
    LoginDouble m_login;
    std::shared_ptr<net::message::MessageChannel> m_channel;
    std::uint16_t m_port = 0;
};

TEST_F(ReconnectableTcpTest, DroppedConnectionReconnectsLogsInAgainAndFlushesInOrder)
{
    StartServer();
    Open();
    // Sent while connecting: queued, and the request replaces the connecting inner channel once.
    EXPECT_TRUE(m_channel->Send(MakePing(1)));
    // The replaced connection may have reached the server too, so the condition looks at the
    // newest one and accepts more than one. The size check keeps back() off an empty list.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return m_serverRecorder->Created().size() >= 1 &&
                   m_serverRecorder->Created().back()->Has("message 1");
        }));
    const auto first = m_serverRecorder->Created().back();
    // "message 0" is the login Ping; 1 was queued before it but arrives after it.
    EXPECT_EQ(first->Log(), (net::message::test::Events{"connect", "message 0", "message 1"}));
    EXPECT_FALSE(Reconnectable()->IsHandshaking());
    EXPECT_EQ(Reconnectable()->GetReconnectAttempts(), 0);

    // The server drops the connection; sends wait in the queue until the next login.
    const std::size_t accepted = m_serverRecorder->Created().size();
    m_serverRecorder->Accepted().back()->Close();
    // The client learns of the close only by pumping; the sends below must start after that to be
    // queued rather than written to the dying connection.
    ASSERT_TRUE(PumpUntil([&] { return !m_channel->IsConnected(); }));
    for (int sequence = 2; sequence <= 4; ++sequence)
    {
        EXPECT_TRUE(m_channel->Send(MakePing(sequence)));
    }
    // Asking for more connections than were accepted before the drop makes sure the log checked
    // next belongs to the new one.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return m_serverRecorder->Created().size() > accepted &&
                   m_serverRecorder->Created().back()->Has("message 4");
        }));
    EXPECT_EQ(m_serverRecorder->Created().back()->Log(),
              (net::message::test::Events{"connect", "message 0", "message 2", "message 3", "message 4"}));
    EXPECT_EQ(Reconnectable()->GetQueuedCount(), 0u);
    // Lower bounds, since how many inner connections come up before one is replaced depends on
    // timing.
    EXPECT_GE(m_login.runs, 2);
    // The inner close alone never reached the channel's listener; each inner connect did.
    EXPECT_FALSE(m_client->Has("close"));
    EXPECT_GE(std::count(m_client->Log().begin(), m_client->Log().end(), "connect"), 2);
}

TEST_F(ReconnectableTcpTest, NoServerGivesUpAfterTheAttemptsWithOneReport)
{
    const net::test::ClosedPort closed;
    m_port = closed.Port();
    Open();
    EXPECT_TRUE(m_channel->Send(MakePing(1)));
    ASSERT_TRUE(PumpUntil([&] { return Reconnectable()->HasGivenUp(); }));
    // Further rounds after the give-up would show a repeated report or a fresh attempt.
    for (int i = 0; i < 50; ++i)
    {
        m_processor.Process();
    }
    EXPECT_EQ(std::count(m_client->Log().begin(), m_client->Log().end(), "error 1010"), 1);
    // Iterators from separate Log() calls are compared here, which works only while Log() returns
    // a reference to the same container.
    const auto giveUp = std::find(m_client->Log().begin(), m_client->Log().end(), "error 1010");
    // Checked with ASSERT so that the next line does not dereference the end.
    ASSERT_NE(giveUp + 1, m_client->Log().end());
    EXPECT_EQ(*(giveUp + 1), "close");
    EXPECT_FALSE(m_channel->Send(MakePing(2)));
    // The first message is still held, and the refused one was not added to it.
    EXPECT_EQ(Reconnectable()->GetQueuedCount(), 1u);
    EXPECT_FALSE(m_client->Has("connect"));
}

} // namespace
} // namespace nolva::client::core::connection::test
