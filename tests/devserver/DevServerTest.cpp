// The development server as a careless caller or a hostile peer meets it: listener ports out of range,
// connections that end inside their own message callback or while their answer is delayed, messages that
// are not requests, and Stop or DropConnections called from the message observer.
#include "devserver/DevServer.h"

#include "client/core/auth/message/LoginNotification.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "support/E2eSupport.h"
#include "support/LogCapture.h"
#include "support/RawSocket.h"

#include <functional>
#include <sys/socket.h>

namespace nolva::devserver::test
{
namespace
{

using client::core::time::message::SyncTimeMessage;
using client::core::time::message::SyncTimeResponse;
using e2e::test::ClientConnection;
using e2e::test::E2eTest;
using e2e::test::ProtocolCase;

struct PortCase
{
    const char* name;
    std::function<void(DevServerConfig&)> set;
    // The listener's name as the log gives it. The test appends " port", so the first case looks
    // for "master-tcp port"; both multi-port cases share one name.
    const char* listener;
};

TEST(DevServerStartTest, APortOutOfRangeIsRefusedBeforeAnythingListens)
{
    // 65536 and -1 sit just outside the valid range. Cut to 16 bits, 65536 would become 0, which
    // asks the system for any free port, and 70000 would become 4464, so a missing range check
    // could open the wrong port without an error.
    const PortCase cases[] = {
        {"master above 65535", [](DevServerConfig& c) { c.m_master.m_port = 70000; }, "master-tcp"},
        {"room tcp negative", [](DevServerConfig& c) { c.m_roomTcp.m_port = -1; }, "room-tcp"},
        {"room rudp 65536", [](DevServerConfig& c) { c.m_roomReliableUdp.m_port = 65536; }, "room-rudp"},
        {"multi-port tcp above 65535", [](DevServerConfig& c) { c.m_multiPort.m_tcpPort = 70000; },
         "room-multiport"},
        {"multi-port udp negative", [](DevServerConfig& c) { c.m_multiPort.m_udpPort = -1; },
         "room-multiport"},
    };
    for (const PortCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::test::LogCapture log;
        DevServerConfig config;
        c.set(config);
        const std::shared_ptr<DevServer> server = DevServer::Create(config);
        EXPECT_FALSE(server->Start());
        EXPECT_FALSE(server->IsListening());
        // These two getters must read 0 in every case, also where the bad port belongs to another
        // listener: one bad port keeps the whole server closed.
        EXPECT_EQ(server->GetMasterPort(), 0);
        EXPECT_EQ(server->GetRoomTcpPort(), 0);
        EXPECT_TRUE(log.Contains(std::string(c.listener) + " port")) << c.listener;
    }
    // A disabled listener's port is never used.
    DevServerConfig config;
    config.m_master.m_enabled = false;
    config.m_master.m_port = 70000;
    EXPECT_TRUE(DevServer::Create(config)->Start());
}

// The process's leak check at exit also fails this test when the half-started server is not released.
TEST(DevServerStartTest, AFailedStartClosesTheListenersItHadOpened)
{
    for (const int type : {SOCK_STREAM, SOCK_DGRAM})
    {
        SCOPED_TRACE(type == SOCK_STREAM ? "master port busy" : "room reliable-UDP port busy");
        // The socket holds its port until the round ends, so the server's own bind to that number
        // fails: TCP collides with the master listener, UDP with the reliable-UDP room listener.
        const nolva::test::RawSocket busy = type == SOCK_STREAM
                                                ? nolva::test::RawSocket::Listen(AF_INET, 1)
                                                : nolva::test::RawSocket::Bound(AF_INET, SOCK_DGRAM);
        ASSERT_NE(busy.Port(), 0);
        DevServerConfig config;
        (type == SOCK_STREAM ? config.m_master : config.m_roomReliableUdp).m_port = busy.Port();
        std::shared_ptr<DevServer> server = DevServer::Create(config);
        EXPECT_FALSE(server->Start());
        EXPECT_FALSE(server->IsListening());
        // The busy port belongs to another listener, so a nonzero value here would mean that this
        // one was left open after the failure.
        EXPECT_EQ(server->GetRoomTcpPort(), 0);
        EXPECT_EQ(server->GetMultiPortTcpPort(), 0);
        EXPECT_EQ(server->GetMultiPortUdpPort(), 0);
        // Drops the test's own reference, so the server is destroyed here unless the failed start
        // left something that still holds it.
        server.reset();
    }
}

class DevServerProtocolTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
};

TEST_P(DevServerProtocolTest, AConnectionClosedInsideItsOwnMessageCallbackEndsCleanly)
{
    StartServer();
    // With a count of 1 the very first message triggers the close, while that connection's message
    // callback is still running.
    m_server->GetFaults().SetCloseAfter(1);
    ClientConnection& first = ConnectRoom(GetParam().protocol);
    first.channel->Send(std::make_shared<SyncTimeMessage>(), true);
    // Waits for the server to forget the connection, which also gives an answer time to arrive
    // before the next line checks that none did.
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 0; }));
    EXPECT_EQ(first.state->Received("SyncTimeResponse"), 0U);

    // The server goes on serving.
    m_server->GetFaults().ClearAll();
    ClientConnection& second = ConnectRoom(GetParam().protocol);
    EXPECT_NE(Request<SyncTimeResponse>(second, std::make_shared<SyncTimeMessage>()).response, nullptr);
}

TEST_P(DevServerProtocolTest, ADelayedAnswerToAConnectionThatEndedIsDropped)
{
    nolva::test::LogCapture log;
    StartServer();
    // The 50 ms delay leaves room to close the client after its request has arrived but before the
    // answer is due.
    m_server->GetFaults().Set(net::object::MetaClassT<SyncTimeMessage>::GetInstance(), Fault::Late(50));
    bool arrived = false;
    m_server->SetMessageObserver([&](const Connection&, const std::shared_ptr<net::object::Object>&)
                                 { arrived = true; });
    ClientConnection& first = ConnectRoom(GetParam().protocol);
    first.channel->Send(std::make_shared<SyncTimeMessage>(), true);
    // Closing before the request has arrived could lose it with the connection, and then no answer
    // would be waiting at all.
    ASSERT_TRUE(PumpUntil([&] { return arrived; }));
    first.channel->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 0; }));
    // 100 ms outlasts the 50 ms delay, so the answer's due time passes while its connection is
    // gone.
    PumpFor(100);
    EXPECT_FALSE(log.Contains("delayed SyncTimeResponse sent"));

    m_server->GetFaults().ClearAll();
    ClientConnection& second = ConnectRoom(GetParam().protocol);
    EXPECT_NE(Request<SyncTimeResponse>(second, std::make_shared<SyncTimeMessage>()).response, nullptr);
}

TEST_P(DevServerProtocolTest, MessagesThatAreNotRequestsGetNoAnswerAndCloseNothing)
{
    StartServer();
    ClientConnection& client = ConnectRoom(GetParam().protocol);
    // Sent once before the login and once after it, because the login state could change how a
    // message is treated.
    const auto sendOddOnes = [&]
    {
        client.channel->Send(nullptr, true);
        client.channel->Send(std::make_shared<client::core::auth::message::LoginResponse>(), true);
        client.channel->Send(std::make_shared<client::core::auth::message::LoginNotification>(), true);
        client.channel->Send(std::make_shared<SyncTimeResponse>(), true);
    };
    sendOddOnes();
    EXPECT_NE(Request<SyncTimeResponse>(client, std::make_shared<SyncTimeMessage>()).response, nullptr);
    ASSERT_NE(Login(client, e2e::test::MakeLogin(e2e::test::kApplicationId)).response, nullptr);
    sendOddOnes();
    EXPECT_NE(Request<SyncTimeResponse>(client, std::make_shared<SyncTimeMessage>()).response, nullptr);
    // Eight odd messages and three requests went out. The exact list proves that just the requests
    // were answered: an error answer to an odd message would appear as a further name.
    EXPECT_EQ(client.state->messages,
              (std::vector<std::string>{"SyncTimeResponse", "LoginResponse", "SyncTimeResponse"}));
    EXPECT_EQ(m_server->GetConnectionCount(), 1U);
    EXPECT_EQ(client.state->closes, 0);
}

TEST_P(DevServerProtocolTest, StopAndDropFromTheMessageObserverEndEveryConnectionAndHandleNothingMore)
{
    for (const bool stop : {false, true})
    {
        SCOPED_TRACE(stop ? "Stop" : "DropConnections");
        nolva::test::LogCapture log;
        StartServer();
        ClientConnection& first = ConnectRoom(GetParam().protocol);
        ClientConnection& second = ConnectRoom(GetParam().protocol);
        // An answer still waits when the observer ends everything.
        m_server->GetFaults().Set(net::object::MetaClassT<SyncTimeMessage>::GetInstance(), Fault::Late(10));
        // Stays false for the first message, which only has to leave a delayed answer behind, and
        // turns true before the second.
        bool end = false;
        int observed = 0;
        m_server->SetMessageObserver(
            [&](const Connection&, const std::shared_ptr<net::object::Object>&)
            {
                ++observed;
                if (end)
                {
                    // Runs while the server is still delivering the first client's message, so it
                    // ends the very connection being served along with the one whose answer is
                    // pending.
                    stop ? m_server->Stop() : m_server->DropConnections();
                }
            });
        second.channel->Send(std::make_shared<SyncTimeMessage>(), true);
        ASSERT_TRUE(PumpUntil([&] { return observed == 1; }));
        end = true;
        // The second client's request was handled normally and may have logged its own request
        // line, which would spoil the check below.
        log.Clear();
        first.channel->Send(std::make_shared<SyncTimeMessage>(), true);
        ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 0; }));
        // Longer than the 10 ms delay, so a pending answer that survived would be sent by now.
        PumpFor(50);
        // Stop must end listening and DropConnections must not; the one comparison covers both.
        EXPECT_EQ(stop, !m_server->IsListening());
        EXPECT_FALSE(log.Contains(" request ")) << "handled after the observer ended its connection";
        EXPECT_FALSE(log.Contains("delayed SyncTimeResponse sent"));
        EXPECT_TRUE(second.state->messages.empty());
        // The observer refers to end and observed, which go out of scope with this round.
        m_server->SetMessageObserver(nullptr);
        // Lets the next round start a new server. The framework calls TearDown once more after the
        // body, so it has to bear a second call.
        TearDown();
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, DevServerProtocolTest, ::testing::ValuesIn(e2e::test::kProtocols),
                         e2e::test::ProtocolName);

} // namespace
} // namespace nolva::devserver::test
