// Connect attempts of a client message channel: three in all while no connection has been made, with the
// DEBUG lines that count them, and none once connected.
#include "net/message/DefaultMessageChannel.h"

#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{
namespace
{

// Runs client channels against real local ports and reads the attempts from two sides: the events
// the listener receives and the captured log lines. Connecting advances only while the harness
// pumps the processor, so a test can stop between two attempts and change what the port does. The
// cases cover attempts that all fail, a success at the second attempt followed by a lost
// connection, and the quiet time before the first pump.
class ConnectRetryTest : public MessageHarness
{
};

struct RetryCase
{
    const char* name;
    std::string host;
    bool closedPort;
    std::int32_t code;
};

TEST_F(ConnectRetryTest, ThreeFailedAttemptsGiveOneErrorThenDetach)
{
    const RetryCase cases[] = {
        {"nothing listens", "127.0.0.1", true, 1001},
        {"host does not resolve", "no-such-host.invalid", false, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::test::LogCapture capture;
        MessageChannelConfig config;
        config.m_host = c.host;
        const net::test::ClosedPort closed;
        // The second case fails while resolving the name, so its port is never reached and any
        // number would do. The .invalid domain is reserved and has no hosts.
        config.m_port = c.closedPort ? closed.Port() : 9123;
        auto client = std::make_shared<RecordingListener>();
        // The test keeps only a weak pointer, so the channel must be kept alive from within while
        // attempts remain, and the expiry check below can show that nothing holds it afterwards.
        std::weak_ptr<MessageChannel> weak = m_processor->CreateChannel(config, client);
        ASSERT_TRUE(PumpUntil([&] { return client->Has("detach"); }));
        EXPECT_EQ(client->Log(), (Events{"error " + std::to_string(c.code), "detach"}));

        const std::string target = c.host + ":" + std::to_string(config.m_port);
        EXPECT_EQ(capture.Count("retry connect to " + target + " (1/3)"), 1u);
        EXPECT_EQ(capture.Count("retry connect to " + target + " (2/3)"), 1u);
        EXPECT_EQ(capture.Count("connect failed (3/3)"), 1u);
        // Three attempts give two retry lines: the failures of attempts 1 and 2 each announce
        // another try, while the third is logged as the final failure.
        EXPECT_EQ(capture.Count("retry connect to "), 2u);
        if (c.closedPort)
        {
            // This line separates host and port with a space and has no "to", so the retry lines
            // are not counted along with it.
            EXPECT_EQ(capture.Count("connect " + c.host + " " + std::to_string(config.m_port)), 3u);
        }
        // A failed channel holds nothing and nobody: it is gone.
        PumpFor(10);
        EXPECT_TRUE(weak.expired());
    }
}

TEST_F(ConnectRetryTest, ConnectAtTheSecondAttemptGivesOneConnectAndNoRetryAfterwards)
{
    nolva::test::LogCapture capture;
    net::test::ClosedPort closed;
    const std::uint16_t port = closed.Port();
    MessageChannelConfig config;
    config.m_port = port;
    auto client = std::make_shared<RecordingListener>();
    auto channel = m_processor->CreateChannel(config, client);
    const std::string firstRetry = "retry connect to 127.0.0.1:" + std::to_string(port) + " (1/3)";
    // One Process at a time: the second attempt starts at the Process after the one that failed.
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains(firstRetry); }));
    // Opening the port only now makes attempt 1 fail and attempt 2 succeed. Had it been open
    // before the first pump, no retry line would have appeared.
    ASSERT_TRUE(closed.Listen());

    ASSERT_TRUE(PumpUntil([&] { return client->Has("connect"); }));
    net::test::RawSocket peer = closed.Accept();
    // The connection is lost after it was established, so the listener gets error 1006 and a
    // close, and the retry count stays at the single line from before.
    peer.Abort();
    ASSERT_TRUE(PumpUntil([&] { return client->Has("detach"); }));
    EXPECT_EQ(client->Log(), (Events{"connect", "error 1006", "close", "detach"}));
    EXPECT_EQ(capture.Count("retry connect to "), 1u);
    EXPECT_FALSE(capture.Contains("connect failed ("));
}

TEST_F(ConnectRetryTest, NoAttemptStartsBeforeTheFirstProcess)
{
    nolva::test::LogCapture capture;
    net::test::RawSocket listener = net::test::RawSocket::Listen();
    MessageChannelConfig config;
    config.m_port = listener.Port();
    auto client = std::make_shared<RecordingListener>();
    auto channel = m_processor->CreateChannel(config, client);
    EXPECT_FALSE(capture.Contains("connect 127.0.0.1"));
    // Looks at the network side as well as the log: a silent attempt would show up here as an
    // accepted socket.
    EXPECT_FALSE(listener.Accept(50).IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return client->Has("connect"); }));
    EXPECT_TRUE(listener.Accept().IsOpen());
}

} // namespace
} // namespace nolva::net::message::test
