// The message channel's raw seam over every transport: a body hook that takes received bodies before they
// are decoded (or leaves them to the listeners), and SendEncoded, which frames bytes encoded elsewhere.
#include "net/message/DefaultMessageChannel.h"

#include "net/channel/RUDPSocketProcessor.h"
#include "net/frame/Frame.h"
#include "net/message/ProcessorFactory.h"
#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"
#include "support/MultiPortTestSupport.h"

#include <gtest/gtest.h>

#include <span>

namespace nolva::net::message::test
{
namespace
{

// Views the bytes as char without copying them, so the vector has to outlive the span.
std::span<const char> AsSpan(const nolva::test::Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Gives the encoded form of a ping, used both as input for SendEncoded and as the expected content
// of what a hook saw.
nolva::test::Bytes PingBody(std::int32_t sequence, std::string text = {})
{
    return nolva::test::Encode(MakePing(sequence, std::move(text)));
}

// Keeps every body the hook saw; takes those while `take` holds.
struct BodyTaker
{
    std::vector<nolva::test::Bytes> seen;
    bool take = true;

    // The hook captures this, so the taker must outlive its use by the channel. Each body is
    // copied because a span does not own its bytes, and take is read on every call, so a test can
    // change the answer without setting the hook again.
    MessageChannel::BodyHook Hook()
    {
        return [this](const std::shared_ptr<MessageChannel>&, std::span<const char> body)
        {
            seen.emplace_back(body.begin(), body.end());
            return take;
        };
    }
};

struct TransportCase
{
    const char* name;
    std::int32_t protocol;
};

class RawBodyTest : public MessageHarness, public ::testing::WithParamInterface<TransportCase>
{
protected:
    // Chooses the transport before Open starts anything, so the same tests run over each protocol
    // number.
    RawBodyTest() { m_processor = MessageChannelProcessorFactory(GetParam().protocol); }

    // A connected client and the server's end of it.
    void Open()
    {
        StartServer();
        m_clientChannel = Connect(m_client);
        ASSERT_NE(m_clientChannel, nullptr);
        m_serverChannel = m_serverRecorder->Accepted().at(0);
        m_serverListener = m_serverRecorder->Created().at(0);
    }

    // Closes the client and drops every channel reference held here and in the recorder before the
    // harness tears down its own part. The null check covers a test that ended before a client was
    // connected.
    void TearDown() override
    {
        if (m_clientChannel != nullptr)
        {
            m_clientChannel->Close();
        }
        m_clientChannel.reset();
        m_serverChannel.reset();
        m_serverRecorder->ForgetAccepted();
        MessageHarness::TearDown();
    }

    std::shared_ptr<RecordingListener> m_client = std::make_shared<RecordingListener>();
    std::shared_ptr<MessageChannel> m_clientChannel;
    std::shared_ptr<MessageChannel> m_serverChannel;
    std::shared_ptr<RecordingListener> m_serverListener;
};

TEST_P(RawBodyTest, TheHookTakesBodiesBeforeDecodingOrLeavesThemToTheListeners)
{
    Open();
    BodyTaker taker;
    ASSERT_TRUE(m_serverChannel->SetBodyHook(taker.Hook()));

    ASSERT_TRUE(m_clientChannel->Send(MakePing(1, "taken")));
    // The wait is on the hook's own record, since a taken body gives the listeners nothing to wait
    // for.
    ASSERT_TRUE(PumpUntil([&] { return taker.seen.size() == 1; }));
    EXPECT_EQ(taker.seen[0], PingBody(1, "taken"));

    taker.take = false;
    ASSERT_TRUE(m_clientChannel->Send(MakePing(2, "left")));
    ASSERT_TRUE(PumpUntil([&] { return m_serverListener->Messages() == 1; }));
    // Two bodies were seen: a declined body passes through the hook first and only then goes on to
    // be decoded.
    EXPECT_EQ(taker.seen.size(), 2u);
    EXPECT_EQ(m_serverListener->Texts(), (std::vector<std::string>{"left"}));
    // The taken body reached no listener, and was not even decoded (no other event came).
    EXPECT_EQ(m_serverListener->Log(), (Events{"connect", "message 2"}));

    // A body that does not decode reaches the hook whole; an empty hook takes nothing again.
    taker.take = true;
    // In MessagePack D6 promises a type byte and four bytes of data, six in all, but the body ends
    // after two. It could not be decoded, so its arrival shows that the hook runs first.
    const nolva::test::Bytes garbage = {static_cast<std::uint8_t>(0xD6), 0x00};
    ASSERT_TRUE(m_clientChannel->SendEncoded(AsSpan(garbage), true));
    ASSERT_TRUE(PumpUntil([&] { return taker.seen.size() == 3; }));
    EXPECT_EQ(taker.seen[2], garbage);
    ASSERT_TRUE(m_serverChannel->SetBodyHook(nullptr));
    ASSERT_TRUE(m_clientChannel->Send(MakePing(3)));
    ASSERT_TRUE(PumpUntil([&] { return m_serverListener->Messages() == 2; }));
    // The count stays at three although a further message arrived, so the cleared hook is no
    // longer called.
    EXPECT_EQ(taker.seen.size(), 3u);
}

TEST_P(RawBodyTest, AHookMayAnswerRawAndReplaceItselfWhileItRuns)
{
    Open();
    int calls = 0;
    // The closure clears the hook that is running it, so the channel must keep the running
    // callable valid until it returns.
    ASSERT_TRUE(m_serverChannel->SetBodyHook(
        [&calls](const std::shared_ptr<MessageChannel>& channel, std::span<const char> body)
        {
            ++calls;
            // Echoes the bytes unchanged, then lets every later body go to the listeners.
            EXPECT_TRUE(channel->SendEncoded(body, true));
            EXPECT_TRUE(channel->SetBodyHook(nullptr));
            return true;
        }));
    ASSERT_TRUE(m_clientChannel->Send(MakePing(4, "echo")));
    // The client has no hook, so the echoed bytes are decoded there and must give back the same
    // ping.
    ASSERT_TRUE(PumpUntil([&] { return m_client->Messages() == 1; }));
    EXPECT_EQ(m_client->Texts(), (std::vector<std::string>{"echo"}));
    EXPECT_TRUE(m_client->Has("message 4"));
    ASSERT_TRUE(m_clientChannel->Send(MakePing(5)));
    ASSERT_TRUE(PumpUntil([&] { return m_serverListener->Messages() == 1; }));
    // The second ping reached the listener without another call, so the replacement made inside
    // the hook took effect for the next body.
    EXPECT_EQ(calls, 1);
}

TEST_P(RawBodyTest, SendEncodedFramesTheBytesUnchangedAndRefusesWhatIsNoBody)
{
    nolva::test::LogCapture capture;
    Open();
    // Send events have to be recorded here, or the check below that SendEncoded raises none would
    // pass for the wrong reason.
    m_client->m_recordSends = true;
    struct Case
    {
        const char* name;
        nolva::test::Bytes body;
        bool reliable;
        const char* event;
    };
    // The 3000 characters make a body larger than a usual 1500-byte Ethernet payload, so it
    // exercises more than one small packet. C0 is MessagePack's nil: a valid body of one byte that
    // reaches the listener as a null message.
    const Case cases[] = {
        {"reliable", PingBody(6, std::string(3000, 'r')), true, "message 6"},
        {"unreliable", PingBody(7, "u"), false, "message 7"},
        {"nil", {static_cast<std::uint8_t>(0xC0)}, true, "message null"},
    };
    BodyTaker taker;
    // Declining lets each body be checked twice, byte for byte in the hook and decoded in the
    // listener.
    taker.take = false;
    ASSERT_TRUE(m_serverChannel->SetBodyHook(taker.Hook()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_clientChannel->SendEncoded(AsSpan(c.body), c.reliable));
        ASSERT_TRUE(PumpUntil([&] { return m_serverListener->Has(c.event); }));
        EXPECT_EQ(taker.seen.back(), c.body);
        // The reported length is that of the body alone, for example 1 for nil, and does not count
        // the framing.
        EXPECT_EQ(m_serverListener->Lengths().back(), c.body.size());
    }
    EXPECT_EQ(m_serverListener->Texts().front(), std::string(3000, 'r'));
    // Listeners hear of objects only.
    EXPECT_FALSE(m_client->Has("send " + std::to_string(cases[0].body.size() + 4)));

    EXPECT_FALSE(m_clientChannel->SendEncoded({}, true));
    EXPECT_EQ(capture.Count("DefaultMessageChannel::SendEncoded refused a body of 0 bytes"), 1u);
    PumpFor(100);
    // The server saw exactly the three bodies of the table, so the refused empty one was not sent
    // as an empty frame.
    EXPECT_EQ(taker.seen.size(), std::size(cases));

    m_clientChannel->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_client->Has("close"); }));
    // The nil body was accepted earlier, so only the closed channel can be the reason for this
    // refusal.
    EXPECT_FALSE(m_clientChannel->SendEncoded(AsSpan(cases[2].body), true));
}

// The multi-port protocol is left out because it needs a TCP and a UDP server together; it has its
// own harness and test below. These names contain only letters, so they serve as test names
// unchanged.
INSTANTIATE_TEST_SUITE_P(Transports, RawBodyTest,
                         ::testing::Values(TransportCase{"Tcp", kProtocolTcp},
                                           TransportCase{"ReliableUdp", kProtocolReliableUdp}),
                         [](const ::testing::TestParamInfo<TransportCase>& info) { return info.param.name; });

using MultiPortRawBodyTest = MultiPortHarness;

TEST_F(MultiPortRawBodyTest, BothEndsOfTheUdpHalfTakeAndSendRawBodies)
{
    StartServers(100, 5000);
    ASSERT_TRUE(ConnectAndWait());
    BodyTaker server;
    BodyTaker client;
    // Each end has its own hook and its own record, so a body taken at the wrong end would show.
    ASSERT_TRUE(ServerUdp()->SetBodyHook(server.Hook()));
    ASSERT_TRUE(m_channel->SetBodyHook(client.Hook()));

    const nolva::test::Bytes up = PingBody(8, "up");
    const nolva::test::Bytes down = PingBody(9, "down");
    ASSERT_TRUE(m_channel->SendEncoded(AsSpan(up), true));
    ASSERT_TRUE(ServerUdp()->SendEncoded(AsSpan(down), true));
    // The counts are printed on a time-out and tell which direction failed, or whether a body went
    // to the listener instead of the hook.
    ASSERT_TRUE(PumpUntil([&] { return server.seen.size() == 1 && client.seen.size() == 1; }))
        << server.seen.size() << " " << client.seen.size() << " " << m_listener->Messages();
    EXPECT_EQ(server.seen[0], up);
    EXPECT_EQ(client.seen[0], down);
    EXPECT_EQ(ServerUdpListener()->Messages(), 0);
    EXPECT_EQ(m_listener->Messages(), 0);

    // Declined, the same bytes decode as usual.
    client.take = false;
    // Only the client's hook now declines. The same bytes it took before are decoded this time and
    // reach the listener as message 9.
    ASSERT_TRUE(ServerUdp()->SendEncoded(AsSpan(down), true));
    ASSERT_TRUE(PumpUntil([&] { return m_listener->Has("message 9"); }));
    EXPECT_EQ(m_listener->Texts(), (std::vector<std::string>{"down"}));
}

} // namespace
} // namespace nolva::net::message::test
