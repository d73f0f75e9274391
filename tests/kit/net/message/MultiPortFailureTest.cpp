// How a multi-port connect fails: a bad PortMessage port, the TCP connect refused, the server closing TCP
// before naming a port, an unreachable UDP port, and the owner closing or dropping the channel while it
// connects. Every failed attempt is ended before the message channel retries, so each retry is the only
// live attempt, and the owner hears one error and one detach in the end.
#include "net/channel/MultiPortSocketChannel.h"

#include "support/LogCapture.h"
#include "support/MultiPortTestSupport.h"
#include "support/RUDPTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{
namespace
{

using MultiPortFailureTest = MultiPortHarness;

// The harness is not parameterised itself, so the parameter interface is added here. The parameter
// is the port number that the server names to the client.
class MultiPortBadPortTest : public MultiPortHarness, public ::testing::WithParamInterface<std::int32_t>
{
};

// The TCP half connects normally, and the attempt fails only when the port arrives. That happens
// three times, with an ERROR line for each, but the owner hears of it once.
TEST_P(MultiPortBadPortTest, APortOutsideTheRangeFailsTheConnectAfterEveryAttempt)
{
    nolva::test::LogCapture log;
    StartServers(0, 0);
    m_ports = {GetParam()};
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }));
    EXPECT_EQ(m_listener->Log(), (Events{"error 1001", "detach"}));
    EXPECT_EQ(m_tcpRecorder->Accepted().size(), 3U);
    EXPECT_EQ(log.Count("(ERROR) [nolva.net.message]"), 3U);
    EXPECT_EQ(log.Count("\"PortMessage with invalid UDP port " + std::to_string(GetParam()) + "\""), 3U);
    // The client must reject the number before it tries UDP; cutting 65536 down to 16 bits, for
    // example, would turn it into port 0.
    EXPECT_TRUE(m_udpRecorder->Accepted().empty());
    // Every attempt let go of its TCP connection.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // Indexes 0 to 2 are the three attempts. A single connection still open keeps the wait
            // going.
            for (std::size_t i = 0; i < 3; ++i)
            {
                if (!ServerTcpListener(i)->Has("close"))
                {
                    return false;
                }
            }
            return true;
        }));
}

// Zero and a negative number lie below the valid range, 65536 is the first value above it, and
// 2147483647 is the largest the type can hold.
INSTANTIATE_TEST_SUITE_P(Ports, MultiPortBadPortTest, ::testing::Values(0, -1, 65536, 2147483647),
                         [](const auto& info) {
                             // Test names may not contain a minus sign, so -1 becomes "minus_1".
                             // Negating is fine for the values listed, but would overflow for the
                             // smallest 32-bit number.
                             return info.param < 0 ? "minus_" + std::to_string(-info.param)
                                                   : std::to_string(info.param);
                         });

TEST_F(MultiPortFailureTest, ARefusedTcpConnectIsReportedAsAnErrorOfTheMultiPortChannel)
{
    nolva::test::LogCapture log;
    const net::test::ClosedPort closed;
    Connect(closed.Port());
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }));
    EXPECT_EQ(m_listener->Log(), (Events{"error 1001", "detach"}));
    // Each of the three multi-port attempts ran the TCP half's own three attempts.
    EXPECT_EQ(log.Count("(ERROR) [nolva.net.message]"), 3U);
    EXPECT_EQ(log.Count("\"TCP connection returned error 1001 while getting UDP port\""), 3U);
}

// To the owner this looks like a refused connect: the close of the TCP half before a port is known
// becomes error 1001, and no close event is passed on.
TEST_F(MultiPortFailureTest, TheServerClosingTcpBeforeNamingAPortFailsTheAttempt)
{
    StartServers(0, 0);
    m_closeTcpOnConnect = true;
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }));
    EXPECT_EQ(m_listener->Log(), (Events{"error 1001", "detach"}));
    EXPECT_EQ(m_tcpRecorder->Accepted().size(), 3U);
}

TEST_F(MultiPortFailureTest, AnUnreachableUdpPortFailsTheAttemptWithTheUdpError)
{
    channel::test::RawUdp closedUdp;
    ASSERT_TRUE(closedUdp.RefuseOthers());
    StartServers(0, 0);
    m_ports = {closedUdp.Port()};
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }));
    // Stops the test here if the log has another size, because the next lines read its first two
    // entries.
    ASSERT_EQ(m_listener->Log().size(), 2U);
    // Any error number will do, and the actual event is printed if the check fails.
    EXPECT_EQ(m_listener->Log()[0].rfind("error ", 0), 0U) << m_listener->Log()[0];
    EXPECT_EQ(m_listener->Log()[1], "detach");
    EXPECT_EQ(m_tcpRecorder->Accepted().size(), 3U);
    EXPECT_EQ(ClientSocketProcessor().GetUdpProcessor() != nullptr, true);
    // Gives ended UDP channels time to leave the processor. The count of 0 below then shows that
    // none of the three attempts left one behind.
    PumpFor(50);
    EXPECT_EQ(static_cast<channel::RUDPSocketProcessor&>(*ClientSocketProcessor().GetUdpProcessor())
                  .GetChannelCount(),
              0U);
}

// The port exists but never answers, so the attempt ends with error 1005, a timeout, and not with
// a refusal.
TEST_F(MultiPortFailureTest, ASilentUdpPortTimesOutAndIsRetried)
{
    channel::test::RawUdp silent;
    StartServers(0, 0);
    m_ports = {silent.Port()};
    Connect();
    // Has a large limit of its own, as three attempts have to time out one after the other.
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }, 200000));
    EXPECT_EQ(m_listener->Log(), (Events{"error 1005", "detach"}));
    EXPECT_EQ(m_tcpRecorder->Accepted().size(), 3U);
    // Shows that datagrams did reach the port, so it was the UDP half that timed out and not the
    // wait for the port.
    EXPECT_FALSE(silent.ReceiveAll().empty());
}

TEST_F(MultiPortFailureTest, ClosingWhileConnectingEndsTheAttemptWithoutARetry)
{
    StartServers(0, 0);
    // With no port to name, the server leaves the client waiting on an open TCP connection, which
    // gives the test time to close it.
    m_ports.clear();
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return ServerTcp() != nullptr; }));
    m_channel->Close();
    // Checked without pumping: the detach comes during Close itself. There is no error, since the
    // owner ended the attempt, and no close, since the channel never connected.
    EXPECT_EQ(m_listener->Log(), (Events{"detach"}));
    ASSERT_TRUE(PumpUntil([&] { return ServerTcpListener()->Has("close"); }));
    // Leaves time for a retry to show up; a second accepted connection would fail the next check.
    PumpFor(200);
    EXPECT_EQ(m_tcpRecorder->Accepted().size(), 1U);
}

TEST_F(MultiPortFailureTest, ClosingWhileTheUdpHalfConnectsStopsItsHandshake)
{
    channel::test::RawUdp silent;
    StartServers(0, 0);
    m_ports = {silent.Port()};
    Connect();
    // The close has to hit a handshake already running, so the test first waits for the UDP half
    // and then for its first datagram.
    ASSERT_TRUE(PumpUntil([&] { return MultiPort() != nullptr && MultiPort()->GetUdpHalf() != nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return !silent.ReceiveAll().empty(); }));
    m_channel->Close();
    EXPECT_EQ(m_listener->Log(), (Events{"detach"}));
    PumpFor(50);
    // Throws away datagrams that were on their way before the close, so that only new ones can
    // fail the last check.
    silent.ReceiveAll();
    // No SYN is resent once the attempt is over.
    PumpFor(1000);
    EXPECT_TRUE(silent.ReceiveAll().empty());
}

TEST_F(MultiPortFailureTest, AServerThatNeverNamesAPortTimesOutAfterTheConnectTimeOut)
{
    nolva::test::LogCapture log;
    StartServers(0, 0);
    m_ports.clear();
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return ServerTcp() != nullptr; }));
    const std::int64_t acceptedAt = m_clock.Nanoseconds();
    ASSERT_TRUE(PumpUntil([&] { return ServerTcpListener()->Has("close"); }));
    // The lower bound shows that the client really waits its full time. The LL suffix makes the
    // product 64 bits wide; 5,000,000,000 would not fit into 32.
    EXPECT_GE(m_clock.Nanoseconds() - acceptedAt, 5000 * 1'000'000LL);
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("detach"); }));
    EXPECT_EQ(m_listener->Log(), (Events{"error 1005", "detach"}));
    EXPECT_EQ(m_tcpRecorder->Accepted().size(), 3U);
    EXPECT_EQ(log.Count("\"no PortMessage within 5000 ms\""), 3U);
}

// Attempts and retries go on without an owner: the channel is dropped during the first attempt,
// yet a third connection is still made and closed.
TEST_F(MultiPortFailureTest, ADroppedChannelStillEndsItsAttempts)
{
    StartServers(0, 0);
    m_ports.clear();
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return ServerTcp() != nullptr; }));
    m_channel.reset();
    // The listener of the third connection does not exist until that attempt is accepted, hence
    // the null check first.
    ASSERT_TRUE(
        PumpUntil([&] { return ServerTcpListener(2) != nullptr && ServerTcpListener(2)->Has("close"); }));
}

} // namespace
} // namespace nolva::net::message::test
