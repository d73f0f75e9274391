// Message channels over real loopback TCP: connecting, echoing many frames both ways, frames cut at every
// byte, many frames in one receive, the null message and bodies that do not decode.
#include "net/message/DefaultMessageChannel.h"

#include "net/message/DefaultServerMessageChannel.h"
#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{
namespace
{

using net::test::Frame;
using net::test::RawSocket;

// Adds nothing to the harness. Tests that need control over the exact bytes put a raw socket on
// one end, the others use real channels on both.
class MessageChannelTest : public MessageHarness
{
};

TEST_F(MessageChannelTest, ConnectsAndEchoesManyFramesBothWays)
{
    // Must be set before a client connects, since it prepares the listener made for each accepted
    // channel. That listener sends every message straight back.
    m_serverRecorder->m_configure = [](RecordingListener& listener)
    {
        listener.m_onMessage = [](const MessageChannelMessageEvent& event)
        { event.channel->Send(event.message); };
    };
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    EXPECT_TRUE(channel->IsConnected());
    EXPECT_EQ(channel->GetRemoteAddress().GetPort(), m_port);
    // The port the server sees as remote must be the client's local one, which ties the two
    // channels to the same connection.
    EXPECT_EQ(m_serverRecorder->Accepted()[0]->GetRemoteAddress().GetPort(),
              channel->GetLocalAddress().GetPort());

    constexpr int kCount = 200;
    // The text length is i * 97 % 5000: 0 for i = 0, 4947 for i = 51 and, after wrapping round, 44
    // for i = 52. Neighbouring frames thus differ in size, and an empty text is among them.
    for (int i = 0; i < kCount; ++i)
    {
        // Bodies from a few bytes to several blocks, so frames straddle block and receive boundaries.
        ASSERT_TRUE(
            channel->Send(MakePing(i, std::string(static_cast<std::size_t>(i * 97 % 5000), 'a' + i % 26))));
    }
    ASSERT_TRUE(PumpUntil([&] { return client->Messages() == kCount; }));
    Events expected;
    for (int i = 0; i < kCount; ++i)
    {
        expected.push_back("message " + std::to_string(i));
        // The sizes are checked one by one, so a body cut short or given to the wrong message is
        // noticed even if the numbers are right.
        ASSERT_EQ(client->Texts()[static_cast<std::size_t>(i)].size(),
                  static_cast<std::size_t>(i * 97 % 5000));
    }
    // The connect was logged before the messages, so it goes in front of the list.
    expected.insert(expected.begin(), "connect");
    EXPECT_EQ(client->Log(), expected);
    EXPECT_EQ(m_serverRecorder->Created()[0]->Messages(), kCount);
}

// Sends `pair` (two frames, the first `firstLength` bytes long) in two pieces cut at each of `cuts`: nothing
// is delivered before a frame's last byte arrives, and bytes of the next frame wait in the read buffer.
void CheckCuts(const std::function<bool(const std::function<bool()>&)>& pump, RawSocket& peer,
               RecordingListener& server, buffer::ListBuffer* readBuffer, const Bytes& pair,
               std::size_t firstLength, const std::vector<std::size_t>& cuts)
{
    // The ASSERT macros return from this function only, not from the test that calls it. After a
    // failed cut the remaining cuts are skipped, but the caller goes on.
    for (std::size_t cut : cuts)
    {
        SCOPED_TRACE(cut);
        const int before = server.Messages();
        ASSERT_TRUE(peer.SendAll(pair.data(), cut));
        // If the first frame is 20 bytes long, a cut at 19 expects no message and 19 waiting
        // bytes, a cut at 20 one message and 0 bytes, and a cut at 23 one message and 3 bytes.
        const int expected = before + (cut >= firstLength ? 1 : 0);
        const std::size_t left = cut >= firstLength ? cut - firstLength : cut;
        // Both conditions must hold together. A frame delivered too early pushes the count past
        // the expected value, and the wait then fails.
        ASSERT_TRUE(
            pump([&] { return server.Messages() == expected && readBuffer->ReadableBytes() == left; }));
        ASSERT_TRUE(peer.SendAll(pair.data() + cut, pair.size() - cut));
        ASSERT_TRUE(pump([&] { return server.Messages() == before + 2; }));
        // Nothing may be left over, as the next cut counts its waiting bytes from an empty buffer.
        EXPECT_EQ(readBuffer->ReadableBytes(), 0u);
    }
}

// Covers cuts inside the length header, inside the body and exactly between frames. Whatever the
// cut, the channel has to keep the incomplete part and resume when the rest arrives.
TEST_F(MessageChannelTest, FramesCutAtEveryByteAreDeliveredWhenTheirLastByteArrives)
{
    StartServer();
    RawSocket peer = ConnectRaw();
    // Holding the accepted channel here keeps the raw read buffer pointer below usable for the
    // whole test.
    auto accepted = m_serverRecorder->Accepted()[0];
    auto& server = *m_serverRecorder->Created()[0];
    buffer::ListBuffer* readBuffer = accepted->GetSocketChannel()->GetReadBuffer();
    // CheckCuts is a free function and cannot reach the harness, so it gets PumpUntil passed in.
    const auto pump = [this](const std::function<bool()>& done) { return PumpUntil(done); };

    // Two short frames, cut at every byte.
    Bytes pair = PingFrame(1, "first");
    const std::size_t firstLength = pair.size();
    const Bytes second = PingFrame(2, "second");
    pair.insert(pair.end(), second.begin(), second.end());
    std::vector<std::size_t> cuts;
    // Runs from 1 to size - 1, so neither piece is ever empty.
    for (std::size_t cut = 1; cut < pair.size(); ++cut)
    {
        cuts.push_back(cut);
    }
    CheckCuts(pump, peer, server, readBuffer, pair, firstLength, cuts);

    // A long second frame, cut around the read buffer's 2048-byte blocks and at its ends.
    Bytes longPair = PingFrame(3, "third");
    const std::size_t longFirst = longPair.size();
    const Bytes longSecond = PingFrame(4, std::string(5000, 's'));
    longPair.insert(longPair.end(), longSecond.begin(), longSecond.end());
    // Around the frame boundary, longFirst + 3 leaves the second header one byte short, and
    // longFirst + 4 leaves a complete header without any body.
    std::vector<std::size_t> longCuts = {
        1, longFirst - 1, longFirst, longFirst + 1, longFirst + 3, longFirst + 4, longPair.size() - 1};
    // Eight bytes either side of 2048; the next loop takes four either side of 4096. The offsets
    // count from the start of the pair, whose 5000-byte text keeps all of them inside it.
    for (std::size_t cut = 2040; cut <= 2056; ++cut)
    {
        longCuts.push_back(cut);
    }
    for (std::size_t cut = 4092; cut <= 4100; ++cut)
    {
        longCuts.push_back(cut);
    }
    CheckCuts(pump, peer, server, readBuffer, longPair, longFirst, longCuts);
    ASSERT_EQ(server.Texts().back().size(), 5000u);
}

// After a receive the channel must go on taking frames until no complete one is left. Nothing
// follows the burst, so no later receive would bring out a frame that stayed in the buffer.
TEST_F(MessageChannelTest, ManyFramesInOneSendAreAllDeliveredInOrder)
{
    StartServer();
    RawSocket peer = ConnectRaw();
    auto& server = *m_serverRecorder->Created()[0];
    Bytes burst;
    Events expected = {"connect"};
    for (int i = 0; i < 50; ++i)
    {
        const Bytes frame = PingFrame(i);
        burst.insert(burst.end(), frame.begin(), frame.end());
        expected.push_back("message " + std::to_string(i));
    }
    ASSERT_TRUE(peer.SendAll(burst));
    ASSERT_TRUE(PumpUntil([&] { return server.Messages() == 50; }));
    EXPECT_EQ(server.Log(), expected);
}

// A raw socket stands in for the other end, so the test sees the very bytes a null message turns
// into and can feed them back.
TEST_F(MessageChannelTest, NullMessageIsTheFrame00000001C0BothWays)
{
    nolva::test::LogCapture capture;
    RawSocket listener = RawSocket::Listen();
    MessageChannelConfig config;
    config.m_port = listener.Port();
    auto client = std::make_shared<RecordingListener>();
    auto channel = m_processor->CreateChannel(config, client);
    ASSERT_TRUE(PumpUntil([&] { return client->Has("connect"); }));
    RawSocket peer = listener.Accept();

    ASSERT_TRUE(channel->Send(nullptr));
    Bytes arrived;
    // TCP may hand over the five bytes in pieces, so they are collected until all are there.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            peer.ReceiveSome(arrived);
            return arrived.size() >= 5;
        }));
    EXPECT_EQ(arrived, (Bytes{0, 0, 0, 1, static_cast<char>(0xC0)}));

    // Forgets what sending logged; the check at the end is about receiving only.
    capture.Clear();
    ASSERT_TRUE(peer.SendAll(arrived));
    ASSERT_TRUE(PumpUntil([&] { return client->Messages() == 1; }));
    // A null message is delivered like any other and not skipped. Its length is 1, because the
    // four header bytes are not counted.
    EXPECT_EQ(client->Log(), (Events{"connect", "message null"}));
    EXPECT_EQ(client->Lengths(), std::vector<std::uint32_t>{1});
    EXPECT_FALSE(capture.Contains("Message Deserialize: "));
}

// The length in the header tells where the next frame starts, even if the body makes no sense.
// Each bad frame is therefore sent together with a good ping, which must still arrive.
TEST_F(MessageChannelTest, BodiesThatDoNotDecodeAreSkippedWithAWarning)
{
    nolva::test::LogCapture capture;
    StartServer();
    RawSocket peer = ConnectRaw();
    auto& server = *m_serverRecorder->Created()[0];
    struct Case
    {
        const char* name;
        Bytes frame;
        const char* reason;
    };
    const Case cases[] = {
        {"zero-length frame", Frame({}), "truncated"},
        // Tag 0 names no class (a nil header), so the array after it is a value of the wrong type.
        {"unknown class id",
         Frame({static_cast<char>(0xD6), 0x00, 0x7F, 0x7F, 0x7F, 0x7F, static_cast<char>(0x90)}),
         "wrong type"},
        {"truncated body", Frame({static_cast<char>(0xD6)}), "truncated"},
    };
    // Serves as the ping's number and as the expected count. The two stay equal only because a
    // skipped frame is not counted as a message.
    int sequence = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        capture.Clear();
        Bytes bytes = c.frame;
        const Bytes next = PingFrame(++sequence);
        bytes.insert(bytes.end(), next.begin(), next.end());
        ASSERT_TRUE(peer.SendAll(bytes));
        ASSERT_TRUE(PumpUntil([&] { return server.Messages() == sequence; }));
        EXPECT_TRUE(server.Has("message " + std::to_string(sequence)));
        // The line break pins the reason to the end of the log line, and the count of 1 shows that
        // the ping behind the bad frame caused no second warning.
        EXPECT_EQ(capture.Count(std::string("Message Deserialize failed: ") + c.reason + "\n"), 1u);
    }
    EXPECT_EQ(server.Messages(), 3);
    // The log was cleared in each round, so this line comes from the last ping. A decoded message
    // is logged with its class name and its id in decimal.
    EXPECT_TRUE(capture.Contains("Message Deserialize: test.Ping " + std::to_string(0x50494e47)));
}

// The two sides count differently: the send event gives the whole frame, the receiving side only
// the body, which is four bytes less.
TEST_F(MessageChannelTest, OnSendCarriesTheFrameLengthAndMaySendAgain)
{
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    client->m_recordSends = true;
    const Bytes expectedFrame = PingFrame(7, "seven");
    bool resent = false;
    client->m_onSend = [&](const MessageChannelMessageEvent& event)
    {
        // The flag is set before the inner Send because that one raises a send event too. Without
        // it, each event would send another message without end.
        if (!resent)
        {
            resent = true;
            EXPECT_TRUE(event.channel->Send(MakePing(8)));
        }
    };
    ASSERT_TRUE(channel->Send(MakePing(7, "seven")));
    // Checked without pumping, so the send event has been raised by the time Send returns.
    EXPECT_TRUE(client->Has("send " + std::to_string(expectedFrame.size())));
    auto& server = *m_serverRecorder->Created()[0];
    ASSERT_TRUE(PumpUntil([&] { return server.Messages() == 2; }));
    // The order of the lengths also shows that message 7 went out ahead of message 8, which was
    // sent from inside its event.
    EXPECT_EQ(server.Lengths(),
              (std::vector<std::uint32_t>{static_cast<std::uint32_t>(expectedFrame.size() - 4),
                                          static_cast<std::uint32_t>(PingFrame(8).size() - 4)}));
}

// Repeats the echo over "::1", and checks that both ends report the address in that form. It is
// skipped where the machine has no IPv6 loopback.
TEST_F(MessageChannelTest, IPv6LoopbackEcho)
{
    if (!net::test::HasIPv6Loopback())
    {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    m_serverRecorder->m_configure = [](RecordingListener& listener)
    {
        listener.m_onMessage = [](const MessageChannelMessageEvent& event)
        { event.channel->Send(event.message); };
    };
    StartServer("::1");
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client, "::1");
    EXPECT_EQ(channel->GetRemoteAddress().GetHost(), "::1");
    EXPECT_EQ(m_serverRecorder->Accepted()[0]->GetRemoteAddress().GetHost(), "::1");
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(channel->Send(MakePing(i)));
    }
    ASSERT_TRUE(PumpUntil([&] { return client->Messages() == 20; }));
}

} // namespace
} // namespace nolva::net::message::test
