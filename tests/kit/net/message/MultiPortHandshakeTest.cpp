// The multi-port channel against a scripted server over loopback: the state before the UDP connect, the
// PortMessage, traffic on UDP, the heartbeat on TCP or the TCP close the server's SYN+ACK asks for, and
// how the close of one half reaches the other.
#include "net/channel/MultiPortSocketChannel.h"

#include "net/channel/RUDPSocketChannel.h"
#include "support/LogCapture.h"
#include "support/MultiPortTestSupport.h"
#include "support/RUDPTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{
namespace
{

using MultiPortHandshakeTest = MultiPortHarness;

TEST_F(MultiPortHandshakeTest, BeforeTheUdpConnectTheChannelIsNotConnectedAndSendsNothing)
{
    StartServers(0, 0);
    // With m_ports emptied the handshake stops after the TCP connect until the test sends a
    // PortMessage by hand, which holds the channel in the state examined here.
    m_ports.clear();
    Connect();
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // Both ends are awaited: the client's TCP half may report connected before the server
            // has accepted, and ServerTcp() is used further down to send.
            return MultiPort() != nullptr && MultiPort()->GetTcpHalf() != nullptr &&
                   MultiPort()->GetTcpHalf()->IsConnected() && ServerTcp() != nullptr;
        }));
    channel::MultiPortSocketChannel* multiPort = MultiPort();
    EXPECT_FALSE(m_channel->IsConnected());
    EXPECT_FALSE(multiPort->IsConnected());
    EXPECT_TRUE(multiPort->GetLocalAddress().IsEmpty());
    EXPECT_TRUE(multiPort->GetRemoteAddress().IsEmpty());
    EXPECT_EQ(multiPort->GetSocket(), nullptr);
    EXPECT_EQ(multiPort->GetServerChannel(), nullptr);
    // The configuration still names the TCP port at this point; the same getter is read again
    // after the PortMessage, when it gives the UDP port.
    EXPECT_EQ(multiPort->GetConfig()->m_port, m_tcpPort);
    EXPECT_FALSE(m_channel->Send(MakePing(1)));
    // The second argument is the reliability flag, so a reliable and an unreliable send are both
    // refused.
    EXPECT_FALSE(m_channel->Send(MakePing(2), false));

    // A message other than PortMessage is ignored.
    ASSERT_TRUE(ServerTcp()->Send(MakePing(3)));
    // That nothing happens cannot be awaited as a condition, so the test pumps for a fixed span
    // and then looks.
    PumpFor(200);
    // Zero messages here also shows that the two refused sends were not queued and passed to TCP
    // later.
    EXPECT_EQ(ServerTcpListener()->Messages(), 0);
    EXPECT_EQ(multiPort->GetUdpHalf(), nullptr);
    EXPECT_TRUE(m_listener->Log().empty());

    ASSERT_TRUE(ServerTcp()->Send(std::make_shared<PortMessage>(m_udpPort)));
    ASSERT_TRUE(PumpUntil([&] { return multiPort->GetUdpHalf() != nullptr; }));
    // The UDP half is made with the stored configuration, which now names the UDP port.
    EXPECT_EQ(multiPort->GetConfig()->m_port, m_udpPort);
    EXPECT_EQ(multiPort->GetUdpHalf()->GetConfig()->m_port, m_udpPort);
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("connect"); }));
    // The comparison takes the whole log: the TCP connect and the UDP connect together give the
    // listener a single event.
    EXPECT_EQ(m_listener->Log(), (Events{"connect"}));
}

TEST_F(MultiPortHandshakeTest, MessagesTravelOnUdpBothWaysAndNeverOnTcp)
{
    // The arguments are the heartbeat interval and time-out. Both are non-zero so that the TCP
    // half stays open and its log can be searched for stray messages at the end.
    StartServers(100, 5000);
    ASSERT_TRUE(ConnectAndWait());
    auto* udpHalf = dynamic_cast<channel::RUDPSocketChannel*>(m_channel->GetSocketChannel().get());
    ASSERT_NE(udpHalf, nullptr);
    EXPECT_TRUE(m_channel->IsConnected());
    EXPECT_EQ(m_channel->GetRemoteAddress().GetPort(), m_udpPort);

    ASSERT_TRUE(m_channel->Send(MakePing(1, "reliable")));
    ASSERT_TRUE(m_channel->Send(MakePing(2, "unreliable"), false));
    ASSERT_TRUE(PumpUntil([&] { return ServerUdpListener()->Messages() == 2; }));
    // The vectors compare in order, so the unreliable message also has to arrive second.
    EXPECT_EQ(ServerUdpListener()->Texts(), (std::vector<std::string>{"reliable", "unreliable"}));

    ASSERT_TRUE(ServerUdp()->Send(MakePing(7, "down")));
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("message 7"); }));
    EXPECT_EQ(m_listener->Texts(), (std::vector<std::string>{"down"}));
    // Only heartbeats reach the server's TCP side.
    for (const std::string& event : ServerTcpListener()->Log())
    {
        EXPECT_TRUE(event == "connect" || event == kHeartbeatEvent) << event;
    }
}

TEST_F(MultiPortHandshakeTest, ASecondPortMessageIsIgnored)
{
    nolva::test::LogCapture log;
    // A socket outside the server: a datagram arriving here would mean that the client had acted
    // on the second PortMessage.
    channel::test::RawUdp decoy;
    ASSERT_TRUE(decoy.IsOpen());
    StartServers(0, 0);
    // The entries are the announcements in order. The empty one leaves the server's real port in
    // place, as the connect that follows shows, and the second names the decoy.
    m_ports = {std::nullopt, decoy.Port()};
    ASSERT_TRUE(ConnectAndWait());
    PumpFor(200);
    EXPECT_TRUE(decoy.ReceiveAll().empty());
    EXPECT_EQ(m_udpRecorder->Accepted().size(), 1U);
    // The text carries the decoy's port, which proves that the second announcement was the ignored
    // one and not the first.
    EXPECT_EQ(
        log.Count("PortMessage ignored: a UDP port was already given (" + std::to_string(decoy.Port()) + ")"),
        1U);
    ASSERT_TRUE(m_channel->Send(MakePing(1)));
    ASSERT_TRUE(PumpUntil([&] { return ServerUdpListener()->Messages() == 1; }));
}

TEST_F(MultiPortHandshakeTest, TheFirstHeartbeatLeavesOneIntervalAfterTheUdpConnect)
{
    StartServers(100, 5000);
    // The capture starts before the connect, so the zero count below covers the whole handshake.
    nolva::test::LogCapture log;
    ASSERT_TRUE(ConnectAndWait());
    const std::int64_t connectedAt = m_clock.Nanoseconds();
    ASSERT_EQ(log.Count("\"heartbeat send\""), 0U);
    ASSERT_TRUE(PumpUntil([&] { return log.Count("\"heartbeat send\"") > 0; }));
    // Nanoseconds divided by 1'000'000 give whole milliseconds: 100'000'000 becomes 100, and a
    // remainder below one millisecond is dropped. A heartbeat sent at the connect itself would
    // give 0.
    EXPECT_EQ((m_clock.Nanoseconds() - connectedAt) / 1'000'000, 100);
    // Three arrivals show that the timer repeats instead of firing once.
    ASSERT_TRUE(PumpUntil([&] { return Count(*ServerTcpListener(), kHeartbeatEvent) >= 3; }));
    EXPECT_FALSE(ServerTcpListener()->Has("close"));
}

// One announcement by the server and its expected outcome: tcpKept holds only for the case where
// interval and timeout are both non-zero.
struct HeartbeatCase
{
    const char* name;
    std::uint16_t interval;
    std::uint32_t timeout;
    bool tcpKept;
};

class MultiPortHeartbeatTest : public MultiPortHarness, public ::testing::WithParamInterface<HeartbeatCase>
{
};

TEST_P(MultiPortHeartbeatTest, TheTcpHalfCarriesTheHeartbeatOrIsClosed)
{
    const HeartbeatCase& c = GetParam();
    nolva::test::LogCapture log;
    StartServers(c.interval, c.timeout);
    ASSERT_TRUE(ConnectAndWait());
    if (c.tcpKept)
    {
        // At an interval of 100 this span has room for about ten heartbeats; asking for five
        // leaves slack for the connect and delivery.
        PumpFor(1000);
        EXPECT_FALSE(ServerTcpListener()->Has("close"));
        EXPECT_GE(Count(*ServerTcpListener(), kHeartbeatEvent), 5);
    }
    else
    {
        ASSERT_TRUE(PumpUntil([&] { return ServerTcpListener()->Has("close"); }));
        // Pumping goes on after the close for five times the interval of the "no time-out" case,
        // so a heartbeat timer left running would show up in the log.
        PumpFor(500);
        EXPECT_EQ(log.Count("heartbeat send"), 0U);
        EXPECT_EQ(Count(*ServerTcpListener(), kHeartbeatEvent), 0);
    }
    // The connection goes on over UDP either way.
    ASSERT_TRUE(m_channel->Send(MakePing(5)));
    ASSERT_TRUE(PumpUntil([&] { return ServerUdpListener()->Messages() == 1; }));
    // The log holds no "close" even when the TCP half has gone, because losing that half on
    // purpose is not an event for the message listener.
    EXPECT_EQ(m_listener->Log(), (Events{"connect"}));
}

INSTANTIATE_TEST_SUITE_P(Announced, MultiPortHeartbeatTest,
                         ::testing::Values(HeartbeatCase{"none", 0, 0, false},
                                           HeartbeatCase{"no time-out", 100, 0, false},
                                           HeartbeatCase{"no interval", 0, 5000, false},
                                           HeartbeatCase{"both", 100, 5000, true}),
                         [](const auto& info)
                         {
                             // GoogleTest does not accept spaces or hyphens in parameter names, so
                             // "no time-out" becomes "no_time_out".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(MultiPortHandshakeTest, TheServerClosingTcpWhileTheHeartbeatRunsEndsTheConnection)
{
    StartServers(100, 5000);
    ASSERT_TRUE(ConnectAndWait());
    ServerTcp()->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }));
    EXPECT_EQ(m_listener->Log(), (Events{"connect", "close", "detach"}));
    // The server's UDP end must see a close too: the client shuts its UDP half down instead of
    // merely reporting the end to its own listener.
    ASSERT_TRUE(PumpUntil([&] { return ServerUdpListener()->Has("close"); }));
}

TEST_F(MultiPortHandshakeTest, ClosingTheMessageChannelClosesTheUdpHalfOnly)
{
    StartServers(100, 5000);
    ASSERT_TRUE(ConnectAndWait());
    m_channel->Close();
    ASSERT_TRUE(PumpUntil([&] { return ServerUdpListener()->Has("close"); }));
    EXPECT_EQ(m_listener->Log(), (Events{"connect", "close", "detach"}));
    // The span covers three heartbeat intervals, in which the server's TCP side must not see a
    // close.
    PumpFor(300);
    EXPECT_FALSE(ServerTcpListener()->Has("close"));
    // The TCP half ends when the server lets go of it.
    ServerTcp()->Close();
    ASSERT_TRUE(PumpUntil([&] { return ServerTcpListener()->Has("detach"); }));
}

TEST_F(MultiPortHandshakeTest, TheServerClosingUdpLeavesTheTcpHalfToTheServer)
{
    StartServers(100, 5000);
    ASSERT_TRUE(ConnectAndWait());
    ServerUdp()->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }));
    EXPECT_EQ(m_listener->Log(), (Events{"connect", "close", "detach"}));
    // As with a close by the client, the loss of UDP must not travel on to the TCP half during
    // three more intervals.
    PumpFor(300);
    EXPECT_FALSE(ServerTcpListener()->Has("close"));
}

} // namespace
} // namespace nolva::net::message::test
