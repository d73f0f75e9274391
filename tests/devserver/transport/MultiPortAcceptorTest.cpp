// The multi-port client against the development server's acceptor, end to end over loopback on one manual
// clock: the handshake, messages on UDP, the heartbeat on TCP or the TCP close the announcement asks for,
// either side ending the session, and the peers the acceptor refuses or expires.
#include "devserver/transport/MultiPortAcceptor.h"

#include "net/channel/MultiPortSocketProcessor.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/message/MultiPortMessageChannelProcessor.h"
#include "net/message/PortMessage.h"
#include "net/util/ManualClock.h"
#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"
#include "support/RUDPTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using net::message::test::MakePing;
using net::message::test::Ping;
using net::message::test::RecordingListener;
using Events = std::vector<std::string>;

// Turns the acceptor's callbacks into strings in the order they arrive, such as "open 1" or
// "message 1 up", so a test can wait for one event with Has or compare the whole sequence at once.
// The number is the session's id, which ties a message to the session that carried it.
class SessionRecorder final : public MultiPortAcceptorListener
{
public:
    void OnSessionOpen(const std::shared_ptr<MultiPortSession>& session) override
    {
        events.push_back("open " + std::to_string(session->GetId()));
    }
    void OnSessionMessage(const std::shared_ptr<MultiPortSession>& session,
                          const std::shared_ptr<net::object::Object>& message) override
    {
        // The cast gives null for a message that is not a Ping, and for a null message too; both
        // are recorded as "?", so an unexpected message shows up in the event list instead of
        // crashing the test.
        const auto* ping = dynamic_cast<const Ping*>(message.get());
        events.push_back("message " + std::to_string(session->GetId()) + " " +
                         (ping != nullptr ? ping->m_text : std::string("?")));
    }
    void OnSessionClose(const std::shared_ptr<MultiPortSession>& session) override
    {
        events.push_back("close " + std::to_string(session->GetId()));
    }

    // Compares whole strings, so "close 1" does not match "close 10". Nothing here removes events,
    // so once this is true it stays true and can serve as a pump condition.
    bool Has(const std::string& event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    Events events;
};

// Steps the client, the acceptor and an optional second client on the test's own thread, all under
// one manual clock. Nothing moves between pumps, so a test can look at sessions and events without
// locking.
class MultiPortAcceptorTest : public ::testing::Test
{
protected:
    // The returned instance is dropped: the call is made for its side effect, before a test opens
    // its first channel.
    void SetUp() override { net::object::MetaClassT<Ping>::GetInstance(); }

    // Builds the configuration, starts the acceptor and pumps until it listens, so the ports can
    // be read as soon as this returns. The tune callback runs after the three timing values are
    // set and can therefore override them or set further fields.
    void Start(std::uint16_t intervalMs, std::uint32_t timeoutMs, std::int64_t pairingTimeoutMs = 10000,
               const std::function<void(MultiPortAcceptorConfig&)>& tune = {})
    {
        MultiPortAcceptorConfig config;
        config.m_heartbeatInterval = intervalMs;
        config.m_heartbeatTimeout = timeoutMs;
        config.m_pairingTimeout = pairingTimeoutMs;
        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (tune)
        {
            tune(config);
        }
        // Set after tune has run, so the acceptor's UDP side uses the fixture's clock whatever
        // tune changed.
        config.m_udpSettings.clock = m_clock.GetClock();
        m_acceptor = MultiPortAcceptor::Create(config, m_sessions);
        ASSERT_TRUE(m_acceptor->Start());
        // A second Start must report failure and leave the first one working, which the wait below
        // then confirms.
        EXPECT_FALSE(m_acceptor->Start());
        ASSERT_TRUE(PumpUntil([&] { return m_acceptor->IsListening(); }));
    }

    // One pass is one millisecond of manual time, so pass counts read as durations: PumpFor(1000)
    // covers ten heartbeat intervals of 100 ms. The acceptor and the extra client may be null, but
    // m_client is used unchecked and must live until the last pump in TearDown.
    void Pass()
    {
        m_clock.AdvanceMilliseconds(1);
        m_client->Process();
        if (m_acceptor != nullptr)
        {
            m_acceptor->Process();
        }
        if (m_extra != nullptr)
        {
            m_extra->Process();
        }
    }
    // The default limit of 100000 passes equals 100 s of manual time. Tests pass a small limit
    // such as 200 when an event must come promptly and not through some longer time-out.
    bool PumpUntil(const std::function<bool()>& done, int maxPasses = 100000)
    {
        return net::test::PumpUntil([this] { Pass(); }, done, maxPasses);
    }
    void PumpFor(int passes)
    {
        net::test::PumpFor([this] { Pass(); }, passes);
    }

    // A multi-port client; waits until it and its session are open.
    std::shared_ptr<net::message::MessageChannel> Connect(const std::shared_ptr<RecordingListener>& listener)
    {
        net::message::MessageChannelConfig config;
        config.m_host = "127.0.0.1";
        // Only the TCP port is configured; the client learns the UDP port from the acceptor during
        // the handshake.
        config.m_port = m_acceptor->GetTcpPort();
        // Taken before the channel is created, so a second client waits for its own session: with
        // one session already opened, the count must reach 2. Checking for just any "open" event
        // would succeed at once.
        const std::size_t opened = Opened();
        auto channel = m_client->CreateChannel(config, listener);
        // Kept so that TearDown closes the channel even when the test ends early.
        m_channels.push_back(channel);
        EXPECT_TRUE(PumpUntil([&] { return listener->Has("connect") && Opened() > opened; }));
        return channel;
    }
    // A plain TCP client of the acceptor (it never pairs); waits until its session was told its port.
    std::shared_ptr<net::message::MessageChannel>
    OpenWaitingTcpClient(const std::shared_ptr<RecordingListener>& listener)
    {
        // Held in the member because Pass drives only m_client, the acceptor and m_extra; a local
        // processor would never be stepped.
        m_extra = std::make_unique<net::message::DefaultMessageChannelProcessor>();
        net::message::MessageChannelConfig config;
        config.m_port = m_acceptor->GetTcpPort();
        auto channel = m_extra->CreateChannel(config, listener);
        // The empty check must come first, since Session() returns null when there are no
        // sessions. It looks at session 0, so this helper suits a test whose waiting client is the
        // acceptor's first session.
        const bool told =
            PumpUntil([&] { return !m_acceptor->GetSessions().empty() && Session()->GetPairingPort() != 0; });
        return told ? channel : nullptr;
    }
    std::size_t Opened() const
    {
        // rfind with position 0 can match only at the start of the string, which makes it a prefix
        // test: "open 2" counts, "message 1 open " does not.
        return static_cast<std::size_t>(std::count_if(m_sessions->events.begin(), m_sessions->events.end(),
                                                      [](const std::string& e)
                                                      { return e.rfind("open ", 0) == 0; }));
    }
    // Returns null past the end instead of reading out of range. The caller gets shared ownership,
    // so a session can still be inspected after the acceptor has dropped it from its list.
    std::shared_ptr<MultiPortSession> Session(std::size_t i = 0) const
    {
        const auto& sessions = m_acceptor->GetSessions();
        return i < sessions.size() ? sessions[i] : nullptr;
    }

    // Closes both ends first, then pumps 300 ms of manual time so the closes can be carried out
    // while the processors still exist. Only then are the channels released, followed by the
    // acceptor and the processors. The acceptor is null if the test never started one.
    void TearDown() override
    {
        for (const auto& channel : m_channels)
        {
            channel->Close();
        }
        if (m_acceptor != nullptr)
        {
            m_acceptor->Close();
        }
        PumpFor(300);
        m_channels.clear();
        m_acceptor.reset();
        m_extra.reset();
        m_client.reset();
    }

    // Must stay declared before m_client: members are initialised in declaration order, and
    // m_client's initialiser calls ClientSettings(), which reads this clock.
    net::util::ManualClock m_clock;
    std::unique_ptr<net::message::MessageChannelProcessor> m_client =
        std::make_unique<net::message::MultiPortMessageChannelProcessor>(
            std::make_unique<net::channel::MultiPortSocketProcessor>(ClientSettings()));
    std::unique_ptr<net::message::MessageChannelProcessor> m_extra;
    std::shared_ptr<SessionRecorder> m_sessions = std::make_shared<SessionRecorder>();
    std::shared_ptr<MultiPortAcceptor> m_acceptor;
    std::vector<std::shared_ptr<net::message::MessageChannel>> m_channels;

private:
    // Changes only the clock from the defaults, so the client's reliable-UDP timing follows Pass
    // and not real time.
    net::channel::RUDPSettings ClientSettings()
    {
        net::channel::RUDPSettings settings;
        settings.clock = m_clock.GetClock();
        return settings;
    }
};

TEST_F(MultiPortAcceptorTest, TheHandshakePairsTheSessionAndMessagesTravelOnUdp)
{
    Start(100, 2000);
    auto listener = std::make_shared<RecordingListener>("client");
    const auto channel = Connect(listener);
    const std::shared_ptr<MultiPortSession> session = Session();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(session->IsOpen());
    EXPECT_EQ(session->GetHost(), "127.0.0.1");
    ASSERT_NE(session->GetUdpChannel(), nullptr);
    // The client's channel reports its UDP socket as its local address, so equal ports show that
    // the session was paired with this very client.
    EXPECT_EQ(session->GetUdpChannel()->GetRemoteAddress().GetPort(), channel->GetLocalAddress().GetPort());

    ASSERT_TRUE(channel->Send(MakePing(1, "up")));
    ASSERT_TRUE(PumpUntil([&] { return m_sessions->Has("message 1 up"); }));
    ASSERT_TRUE(session->Send(MakePing(2, "down"), false));
    ASSERT_TRUE(PumpUntil([&] { return listener->Has("message 2"); }));
    EXPECT_EQ(listener->Texts(), (std::vector<std::string>{"down"}));
    // Comparing the full list also proves that the session opened once, before its first message,
    // and that nothing arrived twice.
    EXPECT_EQ(m_sessions->events, (Events{"open 1", "message 1 up"}));
}

TEST_F(MultiPortAcceptorTest, WithAHeartbeatTheTcpConnectionStaysAndCarriesIt)
{
    nolva::test::LogCapture log;
    Start(100, 2000);
    auto listener = std::make_shared<RecordingListener>("client");
    Connect(listener);
    const std::shared_ptr<MultiPortSession> session = Session();
    EXPECT_TRUE(session->HasHeartbeat());
    // 1000 passes at an interval of 100 ms leave room for about ten heartbeats; asking for at
    // least five below tolerates delays in the exchange.
    PumpFor(1000);
    ASSERT_NE(session->GetTcpChannel(), nullptr);
    EXPECT_TRUE(session->GetTcpChannel()->IsConnected());
    EXPECT_GE(session->GetHeartbeatCount(), 5);
    EXPECT_EQ(log.Count("heartbeat timeout"), 0U);
    // The heartbeats stay inside the transport: the listener has seen the connect and no message.
    EXPECT_EQ(listener->Log(), (Events{"connect"}));
}

struct NoHeartbeatCase
{
    const char* name;
    std::uint16_t interval;
    std::uint32_t timeout;
};

// A heartbeat needs both a non-zero interval and a non-zero time-out. Each case sets at least one
// of them to zero, and in all of them the client is expected to drop TCP while the session stays
// open.
class MultiPortAcceptorNoHeartbeatTest : public MultiPortAcceptorTest,
                                         public ::testing::WithParamInterface<NoHeartbeatCase>
{
};

TEST_P(MultiPortAcceptorNoHeartbeatTest, TheClientClosesTcpAndTheSessionLivesOnUdp)
{
    Start(GetParam().interval, GetParam().timeout);
    auto listener = std::make_shared<RecordingListener>("client");
    const auto channel = Connect(listener);
    const std::shared_ptr<MultiPortSession> session = Session();
    ASSERT_TRUE(PumpUntil([&] { return session->GetTcpChannel() == nullptr; }));
    EXPECT_FALSE(session->HasHeartbeat());
    EXPECT_TRUE(session->IsOpen());
    PumpFor(500);
    EXPECT_EQ(session->GetHeartbeatCount(), 0);
    ASSERT_TRUE(channel->Send(MakePing(3, "still here")));
    ASSERT_TRUE(PumpUntil([&] { return m_sessions->Has("message 1 still here"); }));
}

INSTANTIATE_TEST_SUITE_P(Announced, MultiPortAcceptorNoHeartbeatTest,
                         ::testing::Values(NoHeartbeatCase{"none", 0, 0},
                                           NoHeartbeatCase{"no_timeout", 100, 0},
                                           NoHeartbeatCase{"no_interval", 0, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiPortAcceptorTest, TheAnnouncementAppliesToClientsAcceptedAfterIt)
{
    Start(0, 0);
    auto first = std::make_shared<RecordingListener>("first");
    Connect(first);
    // The first client was accepted under 0/0 and keeps that: its TCP connection goes away and it
    // has no heartbeat. Only the second, accepted after this call, gets the 100 ms interval.
    m_acceptor->SetHeartbeat(100, 2000);
    auto second = std::make_shared<RecordingListener>("second");
    Connect(second);
    ASSERT_TRUE(PumpUntil([&] { return Session(0)->GetTcpChannel() == nullptr; }));
    EXPECT_FALSE(Session(0)->HasHeartbeat());
    EXPECT_TRUE(Session(1)->HasHeartbeat());
    ASSERT_TRUE(PumpUntil([&] { return Session(1)->GetHeartbeatCount() >= 2; }));
}

TEST_F(MultiPortAcceptorTest, TheServerClosingTcpEndsTheConnection)
{
    Start(100, 2000);
    auto listener = std::make_shared<RecordingListener>("client");
    Connect(listener);
    // With a heartbeat announced, the TCP connection is part of the session, so losing it ends
    // both sides. Without one, the client closes TCP itself and the session goes on over UDP.
    Session()->CloseTcp();
    ASSERT_TRUE(PumpUntil([&] { return listener->Has("detach") && m_sessions->Has("close 1"); }));
    EXPECT_EQ(listener->Log(), (Events{"connect", "close", "detach"}));
    EXPECT_TRUE(m_acceptor->GetSessions().empty());
}

TEST_F(MultiPortAcceptorTest, TheClientClosingEndsTheSessionAndTheServerDropsTcp)
{
    Start(100, 2000);
    auto listener = std::make_shared<RecordingListener>("client");
    const auto channel = Connect(listener);
    // Held here because the acceptor lets go of a closed session, while the checks below still
    // read its state, its channels and the result of Send.
    const std::shared_ptr<MultiPortSession> session = Session();
    channel->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_sessions->Has("close 1"); }));
    EXPECT_EQ(session->GetState(), MultiPortSession::State::kClosed);
    EXPECT_EQ(session->GetTcpChannel(), nullptr);
    EXPECT_EQ(session->GetUdpChannel(), nullptr);
    EXPECT_FALSE(session->Send(MakePing(1)));
}

TEST_F(MultiPortAcceptorTest, SessionsOfOneHostPairInTheOrderTheyCame)
{
    Start(100, 2000);
    auto first = std::make_shared<RecordingListener>("first");
    auto second = std::make_shared<RecordingListener>("second");
    // Connect returns only once its session is open, so a has id 1 and b id 2. The ids in the
    // recorded messages would be swapped if the acceptor had paired the UDP peers the wrong way
    // round.
    const auto a = Connect(first);
    const auto b = Connect(second);
    ASSERT_TRUE(a->Send(MakePing(1, "from a")));
    ASSERT_TRUE(b->Send(MakePing(2, "from b")));
    ASSERT_TRUE(PumpUntil(
        [&] { return m_sessions->Has("message 1 from a") && m_sessions->Has("message 2 from b"); }));
    Session(1)->Close();
    ASSERT_TRUE(PumpUntil([&] { return second->Has("detach"); }));
    EXPECT_FALSE(first->Has("close"));
    EXPECT_EQ(m_sessions->events.back(), "close 2");
}

TEST_F(MultiPortAcceptorTest, AUdpPeerWithoutATcpSessionIsRefused)
{
    nolva::test::LogCapture log;
    Start(0, 0);
    net::channel::RUDPSettings settings;
    settings.clock = m_clock.GetClock();
    m_extra = std::make_unique<net::message::DefaultMessageChannelProcessor>(
        std::make_unique<net::channel::RUDPSocketProcessor>(settings));
    net::message::MessageChannelConfig config;
    config.m_port = m_acceptor->GetUdpPort();
    auto listener = std::make_shared<RecordingListener>("stray");
    const auto stray = m_extra->CreateChannel(config, listener);
    // Refused before its SYN+ACK went out, each of the stray client's attempts fails.
    ASSERT_TRUE(PumpUntil([&] { return listener->Has("detach"); }));
    EXPECT_EQ(listener->Log(), (Events{"error 1001", "detach"}));
    // One line for each attempt: with these settings the client tries three times before it
    // reports the error and detaches.
    EXPECT_EQ(log.Count("no TCP session waits for it"), 3U);
    EXPECT_TRUE(m_acceptor->GetSessions().empty());
    EXPECT_TRUE(m_sessions->events.empty());
}

TEST_F(MultiPortAcceptorTest, ATcpClientThatNeverPairsIsSentThePortAndExpires)
{
    Start(0, 0, 1000);
    m_extra = std::make_unique<net::message::DefaultMessageChannelProcessor>();
    net::message::MessageChannelConfig config;
    config.m_port = m_acceptor->GetTcpPort();
    auto listener = std::make_shared<RecordingListener>("tcp only");
    std::int32_t announced = 0;
    listener->m_onMessage = [&announced](const net::message::MessageChannelMessageEvent& event)
    {
        if (const auto* port = dynamic_cast<const PortMessage*>(event.message.get()))
        {
            announced = port->m_port;
        }
    };
    const auto channel = m_extra->CreateChannel(config, listener);
    ASSERT_TRUE(PumpUntil([&] { return announced != 0; }));
    ASSERT_EQ(m_acceptor->GetSessions().size(), 1U);
    // Its own port, not the configured one that every client knows.
    EXPECT_EQ(announced, Session()->GetPairingPort());
    EXPECT_NE(announced, m_acceptor->GetUdpPort());
    // Read only after the announcement has arrived, a few passes after the wait began on the
    // server. The check below therefore asks for 900 ms of the 1000 ms time-out; the clock counts
    // nanoseconds, hence the factor of 1,000,000.
    const std::int64_t sentAt = m_clock.Nanoseconds();
    ASSERT_TRUE(PumpUntil([&] { return listener->Has("close"); }));
    EXPECT_GE(m_clock.Nanoseconds() - sentAt, 900 * 1'000'000LL);
    EXPECT_TRUE(m_acceptor->GetSessions().empty());
    // A session that never paired was never reported as open, so its end is not reported as a
    // close either.
    EXPECT_TRUE(m_sessions->events.empty());
}

TEST_F(MultiPortAcceptorTest, AHugePairingTimeOutKeepsTheTcpClientWaiting)
{
    // Once overflowed into the past, which expired the client at once.
    Start(0, 0, std::numeric_limits<std::int64_t>::max());
    m_extra = std::make_unique<net::message::DefaultMessageChannelProcessor>();
    net::message::MessageChannelConfig config;
    config.m_port = m_acceptor->GetTcpPort();
    auto listener = std::make_shared<RecordingListener>("tcp only");
    const auto channel = m_extra->CreateChannel(config, listener);
    ASSERT_TRUE(PumpUntil([&] { return m_acceptor->GetSessions().size() == 1; }));
    // Two seconds of manual time are enough here: a deadline that wrapped round to a negative
    // value would already have passed on the first check.
    PumpFor(2000);
    EXPECT_FALSE(listener->Has("close"));
    EXPECT_EQ(m_acceptor->GetSessions().size(), 1U);
}

TEST_F(MultiPortAcceptorTest, ATcpClientThatClosesBeforePairingEndsItsSessionAtOnce)
{
    Start(100, 2000);
    auto listener = std::make_shared<RecordingListener>("tcp only");
    const auto channel = OpenWaitingTcpClient(listener);
    ASSERT_NE(channel, nullptr);
    const std::shared_ptr<MultiPortSession> session = Session();
    channel->Close();
    // Long before the pairing time-out of 10 s.
    ASSERT_TRUE(PumpUntil([&] { return m_acceptor->GetSessions().empty(); }, 200));
    EXPECT_EQ(session->GetState(), MultiPortSession::State::kClosed);
    EXPECT_TRUE(m_sessions->events.empty());
}

TEST_F(MultiPortAcceptorTest, AHandshakeFromAnotherHostOnASessionsPortIsRefused)
{
    nolva::test::LogCapture log;
    Start(0, 0);
    auto listener = std::make_shared<RecordingListener>("tcp only");
    const auto channel = OpenWaitingTcpClient(listener);
    ASSERT_NE(channel, nullptr);
    const std::shared_ptr<MultiPortSession> session = Session();

    // Another loopback address stands for another host.
    nolva::test::RawSocket other(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = ::inet_addr("127.0.0.2");
    if (!other.IsOpen() || ::bind(other.Fd(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0)
    {
        GTEST_SKIP() << "no second loopback address";
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(session->GetPairingPort());
    to.sin_addr.s_addr = ::inet_addr("127.0.0.1");
    const net::test::Bytes syn = net::channel::test::SynBytes();
    ASSERT_EQ(
        ::sendto(other.Fd(), syn.data(), syn.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
        static_cast<ssize_t>(syn.size()));
    ASSERT_TRUE(PumpUntil([&] { return log.Count("no TCP session waits for it") == 1; }, 200));
    // The refused handshake must not use up the session: it still waits for the UDP handshake of
    // its own host.
    EXPECT_EQ(session->GetState(), MultiPortSession::State::kAwaitingUdp);
    EXPECT_EQ(session->GetUdpChannel(), nullptr);
    EXPECT_TRUE(m_sessions->events.empty());
}

struct WaitingBoundCase
{
    const char* name;
    std::size_t ofAll;
    std::size_t ofHost;
};

class MultiPortAcceptorWaitingBoundTest : public MultiPortAcceptorTest,
                                          public ::testing::WithParamInterface<WaitingBoundCase>
{
};

TEST_P(MultiPortAcceptorWaitingBoundTest, AtTheBoundANewTcpClientClosesTheOldestWaitingOne)
{
    nolva::test::LogCapture log;
    // All clients here share one address, so the smaller bound takes effect: min(3, 16) and
    // min(256, 3) both give 3.
    const std::size_t bound = std::min(GetParam().ofAll, GetParam().ofHost);
    // The pairing time-out of 10 s is far longer than the 200 passes allowed for a close below, so
    // such a close comes from the bound and not from expiry.
    Start(100, 2000, 10000,
          [&](MultiPortAcceptorConfig& config)
          {
              config.m_maxWaitingSessions = GetParam().ofAll;
              config.m_maxWaitingSessionsPerHost = GetParam().ofHost;
          });
    m_extra = std::make_unique<net::message::DefaultMessageChannelProcessor>();
    std::vector<std::shared_ptr<RecordingListener>> clients;
    std::vector<std::shared_ptr<net::message::MessageChannel>> channels;
    std::set<std::int32_t> ports;
    // Opens one client and waits for its port before returning, so the clients vector runs from
    // oldest to newest, the order in which the acceptor closes them.
    const auto openTcpOnly = [&]
    {
        auto listener = std::make_shared<RecordingListener>("tcp only");
        // Shared with the callback, which the listener keeps after this lambda has returned; a
        // reference to a local would dangle.
        auto port = std::make_shared<std::int32_t>(0);
        listener->m_onMessage = [port](const net::message::MessageChannelMessageEvent& event)
        {
            if (const auto* message = dynamic_cast<const PortMessage*>(event.message.get()))
            {
                *port = message->m_port;
            }
        };
        net::message::MessageChannelConfig config;
        config.m_port = m_acceptor->GetTcpPort();
        channels.push_back(m_extra->CreateChannel(config, listener));
        clients.push_back(listener);
        EXPECT_TRUE(PumpUntil([&] { return *port != 0; }));
        // A set drops duplicates, so its size equals the number of clients only if every announced
        // port is different.
        ports.insert(*port);
    };
    for (std::size_t i = 0; i < bound; ++i)
    {
        openTcpOnly();
    }
    // Each was told a port of its own, none the configured one.
    EXPECT_EQ(ports.size(), bound);
    EXPECT_EQ(ports.count(m_acceptor->GetUdpPort()), 0U);
    EXPECT_EQ(m_acceptor->GetSessions().size(), bound);
    EXPECT_EQ(log.Count("sessions wait to pair"), 0U);

    // One past the bound: the oldest goes at once, the others and the newcomer wait.
    openTcpOnly();
    ASSERT_TRUE(PumpUntil([&] { return clients[0]->Has("close"); }, 200));
    EXPECT_EQ(m_acceptor->GetSessions().size(), bound);
    for (std::size_t i = 1; i < clients.size(); ++i)
    {
        EXPECT_FALSE(clients[i]->Has("close")) << i;
    }
    EXPECT_EQ(ports.size(), bound + 1);
    EXPECT_EQ(log.Count("sessions wait to pair"), 1U);
    // The address is mentioned only when the per-host bound was the one reached: 3 < 256 expects
    // one such line, 16 < 3 is false and expects none.
    EXPECT_EQ(log.Count("from that address"), GetParam().ofHost < GetParam().ofAll ? 1U : 0U);

    // A client that pairs makes room the same way, then counts no more.
    auto listener = std::make_shared<RecordingListener>("client");
    // Until it pairs, this client counts as waiting and pushes out clients[1]. Afterwards the list
    // holds clients 2 and 3 plus the open session, three in all.
    Connect(listener);
    EXPECT_TRUE(PumpUntil([&] { return clients[1]->Has("close"); }, 200));
    const auto& sessions = m_acceptor->GetSessions();
    EXPECT_EQ(std::count_if(sessions.begin(), sessions.end(), [](const auto& s) { return s->IsOpen(); }), 1);
    EXPECT_EQ(sessions.size(), bound);
    // The open session no longer counts, so the waiting ones are clients 2, 3 and the new 4:
    // exactly at the bound of 3, and nobody is closed. With the open session the list holds four,
    // which is bound + 1.
    openTcpOnly();
    PumpFor(50);
    EXPECT_FALSE(clients[2]->Has("close"));
    EXPECT_EQ(m_acceptor->GetSessions().size(), bound + 1);
    EXPECT_EQ(listener->Log(), (Events{"connect"}));
    // These channels were created directly on m_extra, so they are handed over here for TearDown
    // to close.
    for (const auto& channel : channels)
    {
        m_channels.push_back(channel);
    }
}

// Each case keeps the other bound out of reach, so the two limits are tested separately with the
// same number of clients.
INSTANTIATE_TEST_SUITE_P(Bounds, MultiPortAcceptorWaitingBoundTest,
                         ::testing::Values(WaitingBoundCase{"of_all", 3, 16},
                                           WaitingBoundCase{"of_one_address", 256, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace nolva::devserver::test
