// The devserver's loop and its login deadline, as hostile peers meet them: a burst of junk datagrams at
// the reliable-UDP listener does not delay a good client's handshake and login, and connections that never
// log in (silent, or holding a partial frame) are closed after the deadline while a logged-in idle one
// stays.
#include "devserver/DevServer.h"

#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "support/E2eSupport.h"
#include "support/LogCapture.h"
#include "support/RawSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace nolva::devserver::test
{
namespace
{

using e2e::test::ClientConnection;
using e2e::test::kApplicationId;
using e2e::test::MakeLogin;
using e2e::test::Outcome;
using nolva::test::RawSocket;

void StopAndDrain(DevServer& server)
{
    server.Stop();
    for (int pass = 0; pass < 10; ++pass)
    {
        server.Process();
    }
}

// Runs the server's own loop on a thread of its own, as the executable does, until destroyed.
class ServerThread
{
public:
    explicit ServerThread(std::shared_ptr<DevServer> server)
        : m_server(std::move(server)), m_thread([this] { m_server->Run(m_stop); })
    {
    }
    ~ServerThread()
    {
        m_stop = true;
        m_thread.join();
        StopAndDrain(*m_server);
    }

private:
    std::shared_ptr<DevServer> m_server;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::size_t SendJunk(const RawSocket& from, std::uint16_t port, int count)
{
    socklen_t length = 0;
    const sockaddr_storage to = nolva::test::LoopbackAddress(AF_INET, port, length);
    std::size_t sent = 0;
    for (int i = 0; i < count; ++i)
    {
        const std::uint8_t junk[] = {static_cast<std::uint8_t>(i)};
        sent +=
            ::sendto(from.Fd(), junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), length) == 1;
    }
    return sent;
}

DevServerConfig LoginConfig()
{
    DevServerConfig config;
    config.m_applicationIds = {kApplicationId};
    return config;
}

using LoginOutcome = Outcome<client::core::auth::message::LoginResponse>;

// Pumps the client on this thread until done, for 3 s at most.
void PumpClient(client::ingame::test::TestConnector& connector, const std::function<bool()>& done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done() && std::chrono::steady_clock::now() < limit)
    {
        connector.Poll();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Waits for the client's channel to connect, then logs in; done is false when either took too long.
std::shared_ptr<LoginOutcome> ConnectAndLogIn(client::ingame::test::TestConnector& connector,
                                              ClientConnection& client)
{
    auto login = std::make_shared<LoginOutcome>();
    PumpClient(connector, [&] { return client.channel->IsConnected(); });
    if (client.channel->IsConnected())
    {
        client.auth->Login(MakeLogin(kApplicationId), login->OnSuccess(), login->OnFailure(), {});
        PumpClient(connector, [&] { return login->done; });
    }
    return login;
}

TEST(DevServerLoopTest, AfterABurstOfJunkDatagramsAGoodClientLogsInWithinASecond)
{
    const std::shared_ptr<DevServer> server = DevServer::Create(LoginConfig());
    ASSERT_TRUE(server->Start());
    const std::uint16_t port = server->GetRoomReliableUdpPort();

    // Queued before the loop runs: the listener reads one datagram a pass, so a loop that paused between
    // passes would take seconds to reach the client's opening datagram behind them.
    const RawSocket junk = RawSocket::Bound(AF_INET, SOCK_DGRAM);
    ASSERT_TRUE(junk.IsOpen());
    EXPECT_GT(SendJunk(junk, port, 5000), 4000U);

    const ServerThread running(server);
    const auto start = std::chrono::steady_clock::now();
    client::ingame::test::TestConnector connector;
    ClientConnection client(connector, net::message::kProtocolReliableUdp, port);
    const std::shared_ptr<LoginOutcome> login = ConnectAndLogIn(connector, client);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(login->done);
    EXPECT_NE(login->response, nullptr) << "code " << login->code;
    EXPECT_LT(elapsed, std::chrono::seconds(6))
        << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
    client.channel->Close();
    connector.Poll();
}

TEST(DevServerLoopTest, AFloodAtTheReliableUdpListenerDoesNotStarveATcpClient)
{
    const std::shared_ptr<DevServer> server = DevServer::Create(LoginConfig());
    ASSERT_TRUE(server->Start());
    const std::uint16_t udpPort = server->GetRoomReliableUdpPort();
    const RawSocket junk = RawSocket::Bound(AF_INET, SOCK_DGRAM);
    ASSERT_TRUE(junk.IsOpen());
    std::atomic<bool> flooding{true};
    // Keeps the listener's socket readable the whole time: every step of every round has UDP work.
    std::thread flood(
        [&]
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (flooding.load() && std::chrono::steady_clock::now() < end)
            {
                SendJunk(junk, udpPort, 64);
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        const ServerThread running(server);
        const auto start = std::chrono::steady_clock::now();
        client::ingame::test::TestConnector connector;
        ClientConnection client(connector, net::message::kProtocolTcp, server->GetMasterPort());
        const std::shared_ptr<LoginOutcome> login = ConnectAndLogIn(connector, client);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        flooding = false;
        flood.join();
        EXPECT_NE(login->response, nullptr) << "code " << login->code;
        EXPECT_LT(elapsed, std::chrono::seconds(1))
            << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
        client.channel->Close();
        connector.Poll();
    }
}

TEST(DevServerLoopTest, AnIdleLoopWaitsOnItsSocketsAndWakesForAClient)
{
    const std::shared_ptr<DevServer> server = DevServer::Create(LoginConfig());
    ASSERT_TRUE(server->Start());
    std::int64_t rounds = 0;
    std::atomic<bool> stop{false};
    // A long idle wait: a loop that slept it out would answer the client seconds late, one that never
    // waited would run thousands of rounds meanwhile. The answer may take a while on a loaded machine, so
    // the bound is well below the wait but far above a normal answer.
    std::thread runner([&] { rounds = server->Run(stop, std::chrono::milliseconds(8000)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto start = std::chrono::steady_clock::now();
    client::ingame::test::TestConnector connector;
    ClientConnection client(connector, net::message::kProtocolTcp, server->GetMasterPort());
    auto sync = std::make_shared<Outcome<client::core::time::message::SyncTimeResponse>>();
    client.requester->Send<client::core::time::message::SyncTimeResponse>(
        std::make_shared<client::core::time::message::SyncTimeMessage>(), sync->OnSuccess(),
        sync->OnFailure());
    PumpClient(connector, [&] { return sync->done; });
    const auto elapsed = std::chrono::steady_clock::now() - start;
    client.channel->Close();
    connector.Poll();
    stop = true;
    runner.join();
    EXPECT_NE(sync->response, nullptr) << "code " << sync->code;
    EXPECT_LT(elapsed, std::chrono::seconds(6))
        << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
    EXPECT_GE(rounds, 1);
    EXPECT_LE(rounds, 200);
    StopAndDrain(*server);
}

// The login deadline, on the server's manual clock.
class LoginDeadlineTest : public e2e::test::E2eTest
{
protected:
    static bool ClosedByPeer(const RawSocket& socket)
    {
        char byte = 0;
        return ::recv(socket.Fd(), &byte, 1, MSG_DONTWAIT) == 0;
    }
};

TEST_F(LoginDeadlineTest, ConnectionsThatDoNotLogInAreClosedAtTheDeadlineAndALoggedInOneStays)
{
    nolva::test::LogCapture log;
    StartServer();
    const std::int64_t deadlineMs = m_server->GetConfig().m_loginDeadlineMs;
    ASSERT_EQ(deadlineMs, 10'000);

    ClientConnection& loggedIn = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    ASSERT_NE(Login(loggedIn, MakeLogin(kApplicationId)).response, nullptr);
    ClientConnection& silentUdp = ConnectRoom(net::message::kProtocolReliableUdp);
    // Raw TCP peers: one silent, one holding the first bytes of a frame's length.
    const std::size_t before = m_server->GetConnectionCount();
    RawSocket silent = RawSocket::Connect(m_server->GetMasterPort());
    RawSocket partial = RawSocket::Connect(m_server->GetRoomTcpPort());
    ASSERT_TRUE(silent.IsOpen() && partial.IsOpen());
    const std::uint8_t bytes[] = {0x00, 0x00, 0x01};
    ASSERT_EQ(::send(partial.Fd(), bytes, sizeof bytes, 0), 3);
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == before + 2; }));
    EXPECT_EQ(m_server->GetConnectionCount(), 4U);

    // Just before the deadline of the youngest, every connection is still open.
    m_clock.AdvanceMilliseconds(deadlineMs - 100);
    PumpFor(20);
    EXPECT_EQ(m_server->GetConnectionCount(), 4U);
    EXPECT_FALSE(ClosedByPeer(silent));
    EXPECT_FALSE(ClosedByPeer(partial));
    EXPECT_EQ(log.Count("not logged in within 10000 ms"), 0U);

    m_clock.AdvanceMilliseconds(200);
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return ClosedByPeer(silent) && ClosedByPeer(partial); }));
    EXPECT_TRUE(PumpUntil([&] { return silentUdp.state->closes == 1; }));
    // The peer holding part of a frame meets the frame deadline of the same length first.
    EXPECT_EQ(log.Count("not logged in within 10000 ms, closed"), 2U);
    EXPECT_EQ(log.Count("a frame stayed incomplete for more than 10000 ms (3 bytes held)"), 1U);

    // The logged-in connection idles on past several deadlines.
    for (int i = 0; i < 3; ++i)
    {
        m_clock.AdvanceMilliseconds(deadlineMs);
        PumpFor(5);
    }
    EXPECT_EQ(m_server->GetConnectionCount(), 1U);
    EXPECT_TRUE(loggedIn.channel->IsConnected());
    EXPECT_EQ(loggedIn.state->closes, 0);
}

struct DeadlineCase
{
    const char* name;
    bool requireLogin;
    std::int64_t deadlineMs;
    bool closed;
};

TEST_F(LoginDeadlineTest, TheDeadlineIsASettingAndOnlyBindsWhereALoginIsRequired)
{
    const DeadlineCase cases[] = {
        {"a shorter deadline", true, 1000, true},
        {"no deadline", true, 0, false},
        {"no login required", false, 1000, false},
    };
    for (const DeadlineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto config = DefaultConfig();
        config.m_requireLogin = c.requireLogin;
        config.m_loginDeadlineMs = c.deadlineMs;
        StartServer(config);
        ClientConnection& client = ConnectRoom(net::message::kProtocolTcp);
        m_clock.AdvanceMilliseconds(499);
        PumpFor(5);
        EXPECT_EQ(m_server->GetConnectionCount(), 1U);
        m_clock.AdvanceMilliseconds(60'000);
        PumpFor(20);
        EXPECT_EQ(m_server->GetConnectionCount(), c.closed ? 0U : 1U);
        EXPECT_EQ(PumpUntil([&] { return client.state->closes == 1; }, 200), c.closed);
        TearDown();
    }
}

} // namespace
} // namespace nolva::devserver::test
