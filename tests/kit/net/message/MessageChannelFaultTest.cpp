// Message channels when things go wrong: over-long frames, failed and refused sends (with listeners that
// write again from the error), peer and local close, destruction with I/O pending, and the processor going.
#include "net/message/DefaultMessageChannel.h"

#include "net/channel/SocketErrors.h"
#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"

#include "nolva/platform/sockets/Socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace nolva::net::message::test
{
namespace
{

using net::test::Frame;
using net::test::RawSocket;

// Adds nothing to the harness, only a suite name. The tests mostly compare a listener's whole log
// with the expected list, so an extra, missing or misplaced event fails them just as a wrong one
// does.
class MessageChannelFaultTest : public MessageHarness
{
};

// Each case sends a four-byte big-endian length and one body byte. 1025 goes out as 00 00 04 01
// and must end the channel although only one of its 1025 bytes ever arrives.
TEST_F(MessageChannelFaultTest, AnnouncedBodyBeyondTheLimitClosesWithReceiveError)
{
    nolva::test::LogCapture capture;
    auto channelConfig = std::make_shared<MessageChannelConfig>();
    channelConfig->m_maxBodyBytes = 1024;
    StartServer("127.0.0.1", channelConfig);
    struct Case
    {
        const char* name;
        std::uint32_t length;
        bool closes;
    };
    // The limit itself is still accepted: 1024 passes and 1025 does not. 0xFFFFFFFF would be -1 if
    // the length were read as a signed number, and would then slip under the limit.
    const Case cases[] = {
        {"at the limit", 1024, false}, {"one beyond", 1025, true}, {"4 GiB", 0xFFFFFFFFu, true}};
    // A closed connection cannot serve the next case, so every case connects anew and takes the
    // listener created last.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawSocket peer = ConnectRaw();
        auto& server = *m_serverRecorder->Created().back();
        // Only the header and a little of the body: the decision is made on the announced length.
        const Bytes header = {static_cast<char>(c.length >> 24), static_cast<char>(c.length >> 16),
                              static_cast<char>(c.length >> 8), static_cast<char>(c.length), 'x'};
        ASSERT_TRUE(peer.SendAll(header));
        if (c.closes)
        {
            ASSERT_TRUE(PumpUntil([&] { return server.Has("detach"); }));
            EXPECT_EQ(server.Log(), (Events{"connect", "error 1006", "close", "detach"}));
            EXPECT_TRUE(PumpUntil([&] { return peer.PeerClosed(); }));
            EXPECT_TRUE(capture.Contains("Message frame too long: length=" + std::to_string(c.length)));
        }
        else
        {
            // That nothing happens can only be shown by waiting, so the channel gets some time to
            // react wrongly before the log is checked.
            PumpFor(100);
            EXPECT_FALSE(server.Has("error 1006"));
            EXPECT_FALSE(server.Has("close"));
            // The rest of the body completes the frame (it does not decode, which only skips it).
            ASSERT_TRUE(peer.SendAll(Bytes(1023, 'y')));
            // The byte 'x' and the 1023 bytes after it make up exactly 1024. If the channel
            // counted one byte too many or too few, this ping would not start at a frame boundary
            // and message 5 would not arrive.
            ASSERT_TRUE(peer.SendAll(PingFrame(5)));
            ASSERT_TRUE(PumpUntil([&] { return server.Has("message 5"); }));
        }
    }
}

// The events of one accepted or client channel, without its prefix.
Events Without(const std::string& prefix, const Events& events)
{
    Events result;
    for (const auto& event : events)
    {
        // A search limited to position 0 is a "starts with" test, so a prefix found later in the
        // event does not count.
        if (event.rfind(prefix, 0) == 0)
        {
            // Keeps the order of the events. The prefix includes its trailing space: "server
            // channel close" gives "close" for "server channel " but "channel close" for "server
            // ".
            result.push_back(event.substr(prefix.size()));
        }
    }
    return result;
}

// The failure shows up only when the send completes, so Send itself still returns true. The error
// comes first, then close and detach, and from the error onwards the channel takes no more
// messages.
TEST_F(MessageChannelFaultTest, FailedSendReportsSendErrorClosesAndRefusesLaterWrites)
{
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    // Starts as true so that the EXPECT_FALSE below proves two things: the error listener did run,
    // and its own Send was refused.
    bool sentFromError = true;
    client->m_onError = [&](const MessageChannelErrorEvent& event)
    { sentFromError = event.channel->Send(MakePing(2)); };
    // Our own sending side is shut, so the send completes with an error.
    ::shutdown(channel->GetSocketChannel()->GetSocket()->GetHandle(), SHUT_WR);
    EXPECT_TRUE(channel->Send(MakePing(1)));
    ASSERT_TRUE(PumpUntil([&] { return client->Has("detach"); }));
    EXPECT_EQ(client->Log(), (Events{"connect", "error 1007", "close", "detach"}));
    EXPECT_FALSE(sentFromError);
    EXPECT_FALSE(channel->Send(MakePing(3)));
    // Detach also lets go of the listeners, so the channel no longer holds the recorder.
    EXPECT_TRUE(channel->GetListeners().empty());
}

// Here the send fails inside the call instead of on completion. The error must still wait for the
// next Process, otherwise the listener would run, and write again, in the middle of the outer
// Send.
TEST_F(MessageChannelFaultTest, RefusedSendIsReportedAfterSendReturnsSoTheListenerMaySendAgain)
{
    nolva::test::LogCapture capture;
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    bool sentFromError = true;
    client->m_onError = [&](const MessageChannelErrorEvent& event)
    { sentFromError = event.channel->Send(MakePing(2)); };
    // The handle goes behind the channel's back, so the next send is refused at once.
    platform::sockets::CloseSocket(channel->GetSocketChannel()->GetSocket()->GetHandle());
    // The refusal is already in the log when Send returns, yet the result is true and the listener
    // has heard nothing but the connect.
    EXPECT_TRUE(channel->Send(MakePing(1)));
    EXPECT_EQ(client->Log(), (Events{"connect"}));
    EXPECT_TRUE(capture.Contains("WSASend error "));
    // One pass is enough for error, close and detach, since the failure was already waiting to be
    // reported.
    Process();
    EXPECT_EQ(client->Log(), (Events{"connect", "error 1007", "close", "detach"}));
    EXPECT_FALSE(sentFromError);
}

// An orderly close by the other end is no error: neither log holds one.
TEST_F(MessageChannelFaultTest, PeerCloseGivesCloseThenDetachAndEmptiesTheListeners)
{
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    m_serverRecorder->Accepted()[0]->Close();
    ASSERT_TRUE(PumpUntil([&] { return client->Has("detach"); }));
    EXPECT_EQ(client->Log(), (Events{"connect", "close", "detach"}));
    EXPECT_TRUE(channel->GetListeners().empty());
    EXPECT_FALSE(channel->IsConnected());
    // The two ends finish independently, so the server's detach needs a wait of its own.
    ASSERT_TRUE(PumpUntil([&] { return m_serverRecorder->Has("server channel detach"); }));
    EXPECT_EQ(Without("server channel ", m_serverRecorder->Log()), (Events{"connect", "close", "detach"}));
}

TEST_F(MessageChannelFaultTest, LocalCloseIsReportedOnBothEnds)
{
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    ASSERT_TRUE(channel->Send(MakePing(1)));
    channel->Close();
    // The second Close must change nothing; a repeated close or detach would show up in the exact
    // logs below.
    channel->Close();
    ASSERT_TRUE(
        PumpUntil([&] { return client->Has("detach") && m_serverRecorder->Has("server channel detach"); }));
    EXPECT_EQ(client->Log(), (Events{"connect", "close", "detach"}));
    // What was sent before the close still arrives.
    EXPECT_EQ(Without("server channel ", m_serverRecorder->Log()),
              (Events{"connect", "message 1", "close", "detach"}));
}

// Dropping the last reference destroys the channel without any event for its listener, while the
// bytes already handed over still reach the server before it sees the close.
TEST_F(MessageChannelFaultTest, DestroyedChannelWithPendingIoHearsNothingAndThePeerSeesTheClose)
{
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    // A body of 50000 bytes makes it likely that the send is still under way when the channel is
    // destroyed.
    ASSERT_TRUE(channel->Send(MakePing(1, std::string(50000, 'z'))));
    std::weak_ptr<MessageChannel> weak = channel;
    channel.reset();
    // Expired at once, so pending I/O does not keep the channel object alive.
    EXPECT_TRUE(weak.expired());
    // Gives the destroyed end something to receive. The result is not checked; what counts is that
    // the client's log stays at "connect".
    m_serverRecorder->Accepted()[0]->Send(MakePing(9));
    ASSERT_TRUE(PumpUntil([&] { return m_serverRecorder->Has("server channel detach"); }));
    EXPECT_EQ(client->Log(), (Events{"connect"}));
    EXPECT_EQ(Without("server channel ", m_serverRecorder->Log()),
              (Events{"connect", "message 1", "close", "detach"}));
}

TEST_F(MessageChannelFaultTest, AChannelStaysAliveWhileItConnectsEvenWhenDropped)
{
    StartServer();
    auto client = std::make_shared<RecordingListener>();
    MessageChannelConfig config;
    config.m_port = m_port;
    // The returned pointer goes straight into a weak one, so the test itself never owns the
    // channel.
    std::weak_ptr<MessageChannel> weak = m_processor->CreateChannel(config, client);
    EXPECT_FALSE(weak.expired());
    ASSERT_TRUE(PumpUntil([&] { return client->Has("connect"); }));
    // Connected and held by nobody: it goes, and closes.
    EXPECT_TRUE(weak.expired());
    // The server sees the close, but the client's listener does not: a channel that is destroyed
    // reports nothing to its own listeners.
    ASSERT_TRUE(PumpUntil([&] { return m_serverRecorder->Has("server channel detach"); }));
    EXPECT_EQ(client->Log(), (Events{"connect"}));
}

// Uses no harness because it must destroy the processor itself. One shared log collects the events
// of all three kinds of channel, and the prefixes separate them again afterwards.
TEST(MessageProcessorEndTest, DestroyingTheProcessorEndsConnectingOpenAndListeningChannels)
{
    auto shared = std::make_shared<Events>();
    auto connecting = std::make_shared<RecordingListener>("connecting", shared);
    auto open = std::make_shared<RecordingListener>("open", shared);
    auto serverRecorder = std::make_shared<ServerRecorder>("server", shared);
    net::test::FullListener full;
    // Declared outside the block so that it outlives the processor and can be used once more at
    // the end.
    std::shared_ptr<MessageChannel> openChannel;
    {
        auto processor = std::make_unique<DefaultMessageChannelProcessor>();
        ServerMessageChannelConfig serverConfig;
        serverConfig.m_host = "127.0.0.1";
        serverConfig.m_channelConfig = std::make_shared<MessageChannelConfig>();
        auto server = processor->CreateServerChannel(serverConfig, serverRecorder);
        ASSERT_TRUE(
            net::test::PumpUntil([&] { processor->Process(); }, [&] { return server->IsConnected(); }));
        MessageChannelConfig config;
        config.m_port = server->GetLocalAddress().GetPort();
        openChannel = processor->CreateChannel(config, open);
        // Waits for both ends, as the client may see its connect before the server reports the
        // accept.
        ASSERT_TRUE(
            net::test::PumpUntil([&] { processor->Process(); }, [&]
                                 { return open->Has("connect") && serverRecorder->Has("server accept"); }));
        // The same config is used again with the port of a listener that takes no more
        // connections, which leaves this connect unfinished.
        config.m_port = full.Port();
        processor->CreateChannel(config, connecting);
        processor->Process();
        // Drops the events of the setup. What the log holds after the block was caused by the
        // destruction alone.
        shared->clear();
    }
    // A channel that never connected gets an error and a detach but no close; the open one below
    // gets a close and no error.
    EXPECT_EQ(Without("connecting ", *shared), (Events{"error 1001", "detach"}));
    EXPECT_EQ(Without("open ", *shared), (Events{"close", "detach"}));
    // The accepted channel is ended before the server channel that accepted it.
    EXPECT_EQ(Without("server ", *shared), (Events{"channel close", "channel detach", "close", "detach"}));
    EXPECT_FALSE(openChannel->Send(MakePing(1)));
}

} // namespace
} // namespace nolva::net::message::test
