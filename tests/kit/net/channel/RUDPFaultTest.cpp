// The reliable-UDP channels where things go wrong: hostile or broken datagrams at the server, half-open
// peers, channels that end inside a pass, listeners that close from a notification, the server's close,
// send and receive errors before the connection, the handshake time-out, oversized datagrams and payloads,
// and fragment trains interrupted or held back.
#include "support/RUDPTestSupport.h"

#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/message/MessageChannelConfig.h"
#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace nolva::net::channel::test
{
namespace
{

using Direction = nolva::test::LossyUdpRelay::Direction;
using Verdict = nolva::test::LossyUdpRelay::Verdict;

// A datagram with the given flags and header length (sequence fields zero) and a correct checksum.
Bytes Crafted(std::uint8_t flags, std::size_t headerLength, const Bytes& payload = {})
{
    // The checksum field lies inside the header and has to be zero while the sum is taken, which
    // the zero fill provides. The payload goes in before the sum because the sum covers the whole
    // datagram.
    Bytes bytes(headerLength, 0);
    bytes[0] = static_cast<char>(flags);
    bytes[1] = static_cast<char>(headerLength);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::uint16_t sum = RUDPPacket::Checksum(bytes.data(), bytes.size());
    // The sum fills the last two bytes of the header, high byte first: with an 8-byte header, a
    // sum of 0x1234 puts 0x12 in byte 6 and 0x34 in byte 7.
    bytes[headerLength - 2] = static_cast<char>(sum >> 8);
    bytes[headerLength - 1] = static_cast<char>(sum & 0xff);
    return bytes;
}

// Takes a genuine SYN+ACK from an accepting layer instead of crafting one, and copies out the
// bytes written, since the packet is let go on return.
Bytes SynAckBytes()
{
    ReliabilityLayer layer(ReliabilityLayer::kAcceptingMode, {}, {});
    const RUDPPacketPtr packet = layer.BuildSyn(true);
    return Bytes(packet->Data(), packet->Data() + packet->WritePosition());
}

// Position of the first event equal to `event`, or the log's size.
std::size_t IndexOf(const Events& events, const std::string& event)
{
    return static_cast<std::size_t>(std::find(events.begin(), events.end(), event) - events.begin());
}

int HandleOf(const std::shared_ptr<RUDPSocketChannel>& channel)
{
    // With no socket this gives -1. A shutdown call on that handle fails, so the caller's
    // assertion reports the missing socket.
    return channel->GetSocket() != nullptr ? channel->GetSocket()->GetHandle() : -1;
}

// The malformed datagrams and the final good SYN come from one sender, so the last step also shows
// that none of the refusals left that address blocked.
TEST(RUDPFaultTest, OnlyAWellFormedSynOpensAPeer)
{
    Bytes badChecksum = SynBytes();
    // Flips one bit in the last byte of the header, which belongs to the checksum. The rest is a
    // valid SYN, so the checksum is the one reason to refuse it.
    badChecksum[RUDPPacket::kSynHeaderLength - 1] ^= 0x01;
    const Bytes syn = SynBytes();
    struct Case
    {
        const char* name;
        Bytes datagram;
    };
    // The crafted entries carry a correct checksum, so they have to be refused for their flags or
    // header length. The shortened SYN keeps 12 bytes, fewer than its header announces.
    const Case cases[] = {
        {"bad checksum", badChecksum},
        {"SYN with an 8-byte header", Crafted(RUDPPacket::kSyn, RUDPPacket::kSequencedHeaderLength)},
        {"SYN cut short", Bytes(syn.begin(), syn.begin() + 12)},
        {"SYN+ACK", SynAckBytes()},
        {"data from a stranger",
         Crafted(RUDPPacket::kAck, RUDPPacket::kSequencedHeaderLength, Pattern(0, 20))},
        {"one byte", Bytes{static_cast<char>(RUDPPacket::kSyn)}},
    };
    Harness harness;
    auto serverListener = std::make_shared<ServerRecorder>();
    auto server = harness.Listen(serverListener);
    ASSERT_TRUE(server->IsConnected());
    const std::uint16_t port = server->GetLocalAddress().GetPort();
    RawUdp sender;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sender.SendTo(port, c.datagram));
        // The server reads one datagram per pass, so three passes leave room for this one to be
        // read and for a wrongly opened peer to show.
        harness.Run(3);
        EXPECT_TRUE(serverListener->accepted.empty());
        EXPECT_EQ(server->GetPeerCount(), 0u);
    }
    ASSERT_TRUE(sender.SendTo(port, syn));
    harness.Run(3);
    EXPECT_EQ(serverListener->accepted.size(), 1u) << "a good SYN from the same sender still opens a peer";
}

// One real client and three strangers that send a SYN and nothing more. First the cap makes the
// newest push out the oldest, then the time-out ends the rest, and the established client must
// outlive both.
TEST(RUDPFaultTest, HalfOpenPeersAreCappedAndEndAfterTheConnectTimeout)
{
    nolva::test::LogCapture log;
    Harness harness;
    Pair pair;
    auto child = std::make_shared<SocketChannelConfig>();
    child->m_connectTimeout = 1000; // well inside the 5000-ms idle time-out
    PairOptions options;
    options.childConfig = child;
    ASSERT_TRUE(OpenPair(harness, pair, options));
    // The client's acknowledgement or keep-alive establishes its peer.
    ASSERT_TRUE(harness.RunUntil([&] { return pair.server->GetHalfOpenCount() == 0; }, 600));
    // Set only after the client's own peer has stopped being half-open. Otherwise that peer would
    // take one of the two places and could be the one to go.
    pair.server->SetMaxHalfOpenPeers(2);
    const std::uint16_t port = pair.server->GetLocalAddress().GetPort();
    // Three sockets mean three ports, so each SYN counts as a new sender.
    RawUdp strangers[3];
    for (RawUdp& stranger : strangers)
    {
        ASSERT_TRUE(stranger.SendTo(port, SynBytes()));
    }
    // Three SYNs at one datagram per pass need at least three passes.
    harness.Run(5);
    // accepted keeps those that have ended too: the client and three strangers make 4, while the
    // cap leaves 2 of the strangers half-open.
    EXPECT_EQ(pair.serverListener->accepted.size(), 4u)
        << "the client and three half-open peers: a SYN beyond the cap makes room";
    EXPECT_EQ(pair.server->GetHalfOpenCount(), 2u);
    // Index 0 is the client, so index 1 is the first stranger, which made room for the third.
    EXPECT_EQ(pair.serverListener->peers[1]->events, (Events{"connect", "close", "detach"}))
        << "the oldest half-open peer went for the newest";
    EXPECT_TRUE(log.Contains("half-open peer evicted 127.0.0.1"));

    // Goes past the 1000-ms connect time-out but stays well below the idle time-out, so the
    // half-open peers can only have ended through the former.
    harness.Run(1100);
    EXPECT_EQ(pair.server->GetHalfOpenCount(), 0u);
    EXPECT_EQ(pair.server->GetPeerCount(), 1u);
    for (std::size_t i = 1; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(pair.serverListener->peers[i]->events, (Events{"connect", "close", "detach"}));
    }
    EXPECT_TRUE(log.Contains("half-open peer expired 127.0.0.1"));
    EXPECT_FALSE(pair.clientListener->Has("close")) << "an established peer does not expire";

    // The same socket as before: its expired peer must no longer claim the address, so the SYN
    // opens a fifth peer.
    ASSERT_TRUE(strangers[2].SendTo(port, SynBytes()));
    harness.Run(3);
    EXPECT_EQ(pair.serverListener->accepted.size(), 5u) << "room again once the half-open peers have gone";
}

// Three clients share one processor and the middle one ends while the processor is going through
// its channels. The others must still get their turn, which the payloads sent to them prove.
TEST(RUDPFaultTest, AChannelThatEndsInsideItsOwnPassLeavesTheOthersPolled)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair));
    const std::uint16_t port = pair.server->GetLocalAddress().GetPort();
    auto secondListener = std::make_shared<Recorder>();
    auto thirdListener = std::make_shared<Recorder>();
    auto second = harness.Connect(port, secondListener);
    auto third = harness.Connect(port, thirdListener);
    ASSERT_TRUE(
        harness.RunUntil([&] { return secondListener->Has("connect") && thirdListener->Has("connect"); }));
    // Three clients and their three peers. The server channel is not part of this count.
    ASSERT_EQ(harness.processor->GetChannelCount(), 6u);
    // The second client hears the close packet in its own pass, between the other two.
    const auto secondPeer = std::static_pointer_cast<RUDPSocketChannel>(pair.serverListener->Peer(1));
    // Closed before the two writes, so the close packet and the other clients' payloads are under
    // way together.
    secondPeer->Close();
    const Bytes payload = Pattern(7, 3000);
    ASSERT_TRUE(pair.Peer()->Write(payload.data(), payload.size(), true));
    ASSERT_TRUE(std::static_pointer_cast<RUDPSocketChannel>(pair.serverListener->Peer(2))
                    ->Write(payload.data(), payload.size(), true));
    ASSERT_TRUE(harness.RunUntil(
        [&]
        {
            return secondListener->Has("detach") && !pair.clientListener->payloads.empty() &&
                   !thirdListener->payloads.empty();
        }));
    EXPECT_EQ(secondListener->events, (Events{"connect", "close", "detach"}));
    EXPECT_EQ(pair.clientListener->payloads.front(), payload);
    EXPECT_EQ(thirdListener->payloads.front(), payload);
    harness.Pass();
    // The second client and its peer are gone, 6 - 2 = 4. The pass before this lets the processor
    // drop them.
    EXPECT_EQ(harness.processor->GetChannelCount(), 4u);
}

// The listener closes the channel that is just delivering to it, once at the client and once at
// the peer, so the channel has to cope with ending in the middle of its own receive work.
TEST(RUDPFaultTest, AListenerMayCloseFromItsPacketNotification)
{
    struct Case
    {
        const char* name;
        bool closeAtClient;
    };
    for (const Case c : {Case{"client", true}, Case{"peer", false}})
    {
        SCOPED_TRACE(c.name);
        Harness harness;
        Pair pair;
        ASSERT_TRUE(OpenPair(harness, pair));
        // closer is the listener that calls Close, and the data has to come from the opposite end:
        // the peer sends when the client closes, and the client sends when the peer closes.
        Recorder& closer = c.closeAtClient ? *pair.clientListener : *pair.PeerListener();
        Recorder& other = c.closeAtClient ? *pair.PeerListener() : *pair.clientListener;
        closer.onPacket = [](const SocketChannelPacketEvent& event) { event.channel->Close(); };
        RUDPSocketChannel& sender = c.closeAtClient ? *pair.Peer() : *pair.client;
        const Bytes payload = Pattern(1, 100);
        ASSERT_TRUE(sender.Write(payload.data(), payload.size(), true));
        // A second payload follows directly, so more data is on its way when the first one
        // triggers the close.
        ASSERT_TRUE(sender.Write(payload.data(), payload.size(), true));
        ASSERT_TRUE(harness.RunUntil([&] { return closer.Has("detach") && other.Has("detach"); }));
        // One packet entry although two payloads were sent: nothing is delivered after the close.
        EXPECT_EQ(closer.events, (Events{"connect", "packet 100 reliable", "close", "detach"}));
    }
}

TEST(RUDPFaultTest, AMessageListenerMayCloseFromOnMessage)
{
    using namespace nolva::net::message;
    object::MetaClassT<message::test::Ping>::GetInstance();
    util::ManualClock clock;
    RUDPSettings settings;
    settings.clock = clock.GetClock();
    DefaultMessageChannelProcessor processor(std::make_unique<RUDPSocketProcessor>(settings));
    const auto runUntil = [&](const std::function<bool()>& done)
    {
        // Moves the manual clock 1 ms per pass and gives up after 5000 passes, 5 seconds of that
        // clock.
        for (int i = 0; i < 5000 && !done(); ++i)
        {
            clock.AdvanceMilliseconds(1);
            processor.Process();
        }
        return done();
    };
    auto serverRecorder = std::make_shared<message::test::ServerRecorder>();
    ServerMessageChannelConfig serverConfig;
    serverConfig.m_host = "127.0.0.1";
    auto server = processor.CreateServerChannel(serverConfig, serverRecorder);
    ASSERT_TRUE(runUntil([&] { return server->IsConnected(); }));
    MessageChannelConfig config;
    config.m_port = server->GetLocalAddress().GetPort();
    auto clientRecorder = std::make_shared<message::test::RecordingListener>();
    // Here Close comes from inside the message callback, one layer higher, so both the message
    // channel and the socket channel below it end while they are delivering.
    clientRecorder->m_onMessage = [](const MessageChannelMessageEvent& event) { event.channel->Close(); };
    auto client = processor.CreateChannel(config, clientRecorder);
    ASSERT_TRUE(
        runUntil([&] { return clientRecorder->Has("connect") && !serverRecorder->Accepted().empty(); }));
    ASSERT_TRUE(serverRecorder->Accepted().front()->Send(message::test::MakePing(1)));
    ASSERT_TRUE(runUntil([&] { return clientRecorder->Has("detach"); }));
    // A single close and a single detach, even though the close began inside a notification.
    EXPECT_EQ(clientRecorder->Log(), (message::test::Events{"connect", "message 1", "close", "detach"}));
}

// The peers send through the server's socket, so they have to end first. If the socket went before
// them, their close packets could not leave and the clients would wait for the idle time-out.
TEST(RUDPFaultTest, ClosingTheServerTerminatesItsPeersBeforeItsSocketGoes)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair));
    // The server's listener and those of its peers write to this one log, which is what makes
    // their order comparable. It is cleared so that only the closing is looked at.
    Events& log = *pair.serverListener->Shared();
    log.clear();
    pair.server->Close();
    // Far less than the idle time-out: the client hears the peer's close packet.
    ASSERT_TRUE(harness.RunUntil([&] { return pair.clientListener->Has("detach"); }, 50));
    EXPECT_LT(IndexOf(log, "peer0 close"), IndexOf(log, "server close"));
    EXPECT_LT(IndexOf(log, "server close"), IndexOf(log, "server detach"));
    // IndexOf gives the log's size for an event that is missing, so the two comparisons above
    // could hold without the later event. This one proves the detach is there, and through it the
    // two before it.
    EXPECT_LT(IndexOf(log, "server detach"), log.size());
    EXPECT_EQ(pair.clientListener->events, (Events{"connect", "close", "detach"}));
    EXPECT_EQ(pair.server->GetSocket(), nullptr);
    EXPECT_EQ(pair.server->GetPeerCount(), 0u);
    // The closed channels leave the processor's two counts in a pass, so one has to run first.
    harness.Pass();
    EXPECT_EQ(harness.processor->GetChannelCount(), 0u);
    EXPECT_EQ(harness.processor->GetServerChannelCount(), 0u);
}

TEST(RUDPFaultTest, ASendErrorBeforeTheConnectionEndsThatAttempt)
{
    nolva::test::LogCapture log;
    Harness harness;
    RawUdp silent;
    auto listener = std::make_shared<Recorder>();
    auto channel = harness.Connect(silent.Port(), listener);
    // The socket is made during a pass, and the shutdown that follows needs its handle.
    ASSERT_TRUE(harness.RunUntil([&] { return channel->GetSocket() != nullptr; }));
    // Sends now fail (broken pipe) while receives still find nothing.
    ASSERT_EQ(::shutdown(HandleOf(channel), SHUT_WR), 0);
    // The first SYN has already left, so the error appears only when the SYN is resent. The limit
    // of 400 passes leaves time for that and stays far below the handshake time-out.
    ASSERT_TRUE(harness.RunUntil([&] { return listener->Has("detach"); }, 400));
    // A failed send is reported as 1007, where a failed receive before the connection gives 1006.
    // There is no close event because the channel was never connected.
    EXPECT_EQ(listener->events, (Events{"error 1007", "detach"}));
    EXPECT_TRUE(log.Contains("send error "));
    EXPECT_EQ(channel->GetSocket(), nullptr);
    harness.Pass();
    EXPECT_EQ(harness.processor->GetChannelCount(), 0u);
}

// A message channel tries again with a new socket channel when an attempt fails. The failed one
// must be gone by then, or two attempts would run side by side.
TEST(RUDPFaultTest, AMessageChannelRetryAfterASendErrorIsTheOnlyLiveAttempt)
{
    using namespace nolva::net::message;
    util::ManualClock clock;
    RUDPSettings settings;
    settings.clock = clock.GetClock();
    auto owned = std::make_unique<RUDPSocketProcessor>(settings);
    // The message processor takes ownership on the next line. The reference stays valid as long as
    // that processor lives and gives access to the channel count.
    RUDPSocketProcessor& rudp = *owned;
    DefaultMessageChannelProcessor processor(std::move(owned));
    const auto runUntil = [&](const std::function<bool()>& done, int passes)
    {
        for (int i = 0; i < passes && !done(); ++i)
        {
            clock.AdvanceMilliseconds(1);
            processor.Process();
        }
        return done();
    };
    RawUdp silent;
    MessageChannelConfig config;
    config.m_port = silent.Port();
    auto recorder = std::make_shared<message::test::RecordingListener>();
    auto client = processor.CreateChannel(config, recorder);
    // Holding the first attempt keeps it alive for the checks below and makes the later comparison
    // of pointers reliable, since its memory cannot be reused for the second.
    const std::shared_ptr<SocketChannel> first = client->GetSocketChannel();
    ASSERT_TRUE(runUntil([&] { return first->GetSocket() != nullptr; }, 10));
    ASSERT_EQ(::shutdown(first->GetSocket()->GetHandle(), SHUT_WR), 0);
    // The message channel pointing at another socket channel is the sign that the retry has begun.
    ASSERT_TRUE(runUntil([&] { return client->GetSocketChannel() != first; }, 400));
    const std::shared_ptr<SocketChannel> second = client->GetSocketChannel();
    ASSERT_TRUE(runUntil([&] { return second->GetSocket() != nullptr; }, 10));
    EXPECT_EQ(first->GetSocket(), nullptr);
    EXPECT_EQ(rudp.GetChannelCount(), 1u) << "the failed attempt left the processor";
    // The listener is told nothing about an attempt that will be followed by another.
    EXPECT_TRUE(recorder->Log().empty()) << "two attempts remain";
}

TEST(RUDPFaultTest, AConnectToAClosedPortFailsInsteadOfHanging)
{
    // The socket lives to the end of the test, so its port cannot pass to another program while
    // the channels try it.
    RawUdp closed;
    ASSERT_TRUE(closed.RefuseOthers());
    const std::uint16_t closedPort = closed.Port();
    {
        SCOPED_TRACE("socket channel");
        nolva::test::LogCapture log;
        Harness harness;
        auto listener = std::make_shared<Recorder>();
        auto channel = harness.Connect(closedPort, listener);
        // 100 passes are far fewer than the handshake time-out needs, so it must be the refusal
        // that ends the attempt.
        ASSERT_TRUE(harness.RunUntil([&] { return listener->Has("detach"); }, 100));
        // The listener sees the channel's own code, 1006, while the socket error behind it, 10054,
        // goes to the log.
        EXPECT_EQ(listener->events, (Events{"error 1006", "detach"}));
        EXPECT_TRUE(log.Contains("recv error 10054"));
    }
    {
        SCOPED_TRACE("message channel: three attempts, then the error");
        using namespace nolva::net::message;
        nolva::test::LogCapture log;
        util::ManualClock clock;
        RUDPSettings settings;
        settings.clock = clock.GetClock();
        DefaultMessageChannelProcessor processor(std::make_unique<RUDPSocketProcessor>(settings));
        MessageChannelConfig config;
        config.m_port = closedPort;
        auto recorder = std::make_shared<message::test::RecordingListener>();
        auto client = processor.CreateChannel(config, recorder);
        for (int i = 0; i < 300 && !recorder->Has("detach"); ++i)
        {
            clock.AdvanceMilliseconds(1);
            processor.Process();
        }
        // One error for three failed attempts: the first two are not passed on to the listener.
        // The count of log lines below shows that all three were made.
        EXPECT_EQ(recorder->Log(), (message::test::Events{"error 1006", "detach"}));
        EXPECT_EQ(log.Count("recv error 10054"), 3u);
    }
}

TEST(RUDPFaultTest, PortsOutOfRangeFailAtTheNextPass)
{
    Harness harness;
    const struct
    {
        std::int32_t port;
        // Port 0 passes the range check and fails in the connect itself, hence the other code. Cut
        // to 16 bits, -1 would become 65535 and 65536 would become 0, so the check has to come
        // before any narrowing.
        const char* error;
    } connects[] = {{0, "error 1001"}, {-1, "error 10049"}, {65536, "error 10049"}};
    for (const auto& c : connects)
    {
        SCOPED_TRACE(c.port);
        SocketChannelConfig config;
        config.m_port = c.port;
        auto listener = std::make_shared<Recorder>();
        auto channel = harness.Connect(config, listener);
        // Creating the channel reports nothing by itself. The error reaches the listener in the
        // pass that follows.
        harness.Pass();
        EXPECT_EQ(listener->events, (Events{c.error, "detach"}));
    }
    for (const std::int32_t port : {-1, 65536})
    {
        SCOPED_TRACE(port);
        ServerSocketChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = port;
        auto listener = std::make_shared<ServerRecorder>();
        auto server = harness.processor->CreateServerChannel(config, listener);
        harness.Pass();
        // Unlike a client, a server channel that failed to listen is not detached by itself: it
        // stays until Close is called, and close and detach come then.
        EXPECT_EQ(listener->events, (Events{"error 10049"}));
        EXPECT_FALSE(server->IsConnected());
        server->Close();
        harness.Pass();
        EXPECT_EQ(listener->events, (Events{"error 10049", "close", "detach"}));
    }
}

// Checks the time-out from both sides: nothing is reported up to 4900 ms, and the error has come
// by 5100 ms.
TEST(RUDPFaultTest, TheHandshakeTimesOutWith1005AfterResendingTheSyn)
{
    Harness harness;
    RawUdp silent;
    auto listener = std::make_shared<Recorder>();
    auto channel = harness.Connect(silent.Port(), listener);
    ASSERT_TRUE(harness.RunUntil([&] { return channel->GetSocket() != nullptr; }, 10, 0));
    // Measured from the moment the socket exists, so the wait for it does not count towards the
    // time-out.
    const std::int64_t start = harness.NowMs();
    // Used only to move time forward, so the result is ignored. Steps of 50 ms get there in about
    // 98 passes.
    harness.RunUntil([&] { return harness.NowMs() - start >= 4900; }, 1000, 50);
    EXPECT_TRUE(listener->events.empty());
    // Ten SYNs, the first included, within 4900 ms mean that the average gap is at most about 544
    // ms.
    EXPECT_GE(silent.ReceiveAll().size(), 10u) << "the SYN is resent every retransmission time-out";
    ASSERT_TRUE(harness.RunUntil([&] { return listener->Has("detach"); }, 10, 50));
    EXPECT_EQ(listener->events, (Events{"error 1005", "detach"}));
    EXPECT_LE(harness.NowMs() - start, 5100);
    harness.Pass();
    EXPECT_EQ(harness.processor->GetChannelCount(), 0u);
}

// A datagram too large for a packet buffer must be dropped whole, without ending the channel or
// stopping the socket from being read. Each half therefore finishes with a handshake that works.
TEST(RUDPFaultTest, OversizedDatagramsAreDroppedWithADebugLine)
{
    nolva::test::LogCapture log;
    const Bytes oversized = Pattern(0, 2000);
    {
        SCOPED_TRACE("at a connecting channel");
        Harness harness;
        RawUdp far;
        auto listener = std::make_shared<Recorder>();
        auto channel = harness.Connect(far.Port(), listener);
        // The SYN is kept because the answer further down has to be built from it.
        std::vector<Bytes> syns;
        ASSERT_TRUE(harness.RunUntil(
            [&]
            {
                for (Bytes& datagram : far.ReceiveAll())
                {
                    syns.push_back(std::move(datagram));
                }
                return !syns.empty();
            },
            10));
        // Reply is given no address, so the SYN must have been received before this point.
        ASSERT_TRUE(far.Reply(oversized));
        harness.Pass();
        EXPECT_TRUE(log.Contains("oversized datagram dropped"));
        // A dropped datagram is no error for the connecting channel, so its listener hears
        // nothing.
        EXPECT_TRUE(listener->events.empty());
        // The channel still answers a proper SYN+ACK.
        ReliabilityLayer answering(ReliabilityLayer::kAcceptingMode, {}, {});
        // A separate accepting layer plays the server: it is fed the recorded SYN, and the one
        // packet it then has queued is the SYN+ACK to send back.
        RUDPPacketPtr syn = RUDPPacket::NewBuffer();
        syn->Write(syns.front().data(), syns.front().size());
        ASSERT_FALSE(answering.OnReceive(syn));
        ASSERT_EQ(answering.GetSendQueue().size(), 1u);
        const RUDPPacketPtr& answer = answering.GetSendQueue().front();
        ASSERT_TRUE(far.Reply(Bytes(answer->Data(), answer->Data() + answer->WritePosition())));
        ASSERT_TRUE(harness.RunUntil([&] { return listener->Has("connect"); }, 10));
    }
    // Empties the log, so that the second half is judged by its own lines.
    log.Clear();
    {
        SCOPED_TRACE("at a server channel");
        Harness harness;
        Pair pair;
        pair.server = harness.Listen(pair.serverListener);
        RawUdp stranger;
        ASSERT_TRUE(stranger.SendTo(pair.server->GetLocalAddress().GetPort(), oversized));
        harness.Run(2);
        EXPECT_TRUE(log.Contains("oversized datagram dropped from 127.0.0.1"));
        EXPECT_EQ(pair.server->GetPeerCount(), 0u);
        // A real client must still be able to connect, which shows that the server goes on reading
        // after the drop.
        pair.client = harness.Connect(pair.server->GetLocalAddress().GetPort(), pair.clientListener);
        ASSERT_TRUE(harness.RunUntil([&] { return pair.BothConnected(); }));
    }
}

// The limit applies to the rejoined payload, not to single packets: both payloads arrive in pieces
// that are each of permitted size.
TEST(RUDPFaultTest, APayloadLongerThanTheFrameLimitClosesTheChannel)
{
    nolva::test::LogCapture log;
    Harness harness;
    Pair pair;
    message::MessageChannelConfig config;
    config.m_maxBodyBytes = 3000;
    PairOptions options;
    options.clientConfig = &config;
    ASSERT_TRUE(OpenPair(harness, pair, options));
    ASSERT_EQ(pair.client->GetMaxPayload(), 3004u) << "the body limit and the 4-byte length";
    // Exactly at the limit, sent as 1264 + 1264 + 476 bytes, and still accepted.
    const Bytes fits = Pattern(1, 3004);
    ASSERT_TRUE(pair.Peer()->Write(fits.data(), fits.size(), true));
    ASSERT_TRUE(harness.RunUntil([&] { return !pair.clientListener->payloads.empty(); }));
    EXPECT_EQ(pair.clientListener->payloads.front(), fits);
    // One byte over the limit. Just the last piece grows, to 477 bytes, so the excess appears only
    // when the pieces are added up.
    const Bytes tooLong = Pattern(2, 3005);
    ASSERT_TRUE(pair.Peer()->Write(tooLong.data(), tooLong.size(), true));
    ASSERT_TRUE(harness.RunUntil([&] { return pair.clientListener->Has("detach"); }));
    // The long payload leaves no packet entry: the channel reports the error and closes without
    // delivering any of it.
    EXPECT_EQ(pair.clientListener->events,
              (Events{"connect", "packet 3004 reliable", "error 1006", "close", "detach"}));
    EXPECT_TRUE(log.Contains("reliable-UDP payload too long: length=3005 limit=3004"));
}

// Holds the first datagram towards the server that `match` picks, once.
nolva::test::LossyUdpRelay::Filter HoldOnce(std::function<bool(const Bytes&)> match)
{
    // Shared through a pointer because the filter is stored as a function object that may be
    // copied, and the copies must agree on whether the one datagram has been held.
    auto held = std::make_shared<bool>(false);
    return [held, match = std::move(match)](Direction direction, const Bytes& datagram)
    {
        // match is asked last, and only about datagrams to the server while nothing is held yet,
        // so a match that counts its calls sees no others. Later datagrams pass, including a
        // resend of the held one.
        if (!*held && direction == Direction::kToServer && match(datagram))
        {
            *held = true;
            return Verdict::kHold;
        }
        return Verdict::kPass;
    };
}

TEST(RUDPFaultTest, AnUnreliablePacketAmidAFragmentTrainIsDeliveredOnItsOwn)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair, {.faults = nolva::test::LossyUdpRelay::Faults{}}));
    // The closing piece of a 2000-byte payload: 736 bytes behind an 8-byte header.
    pair.relay->SetFilter(
        HoldOnce([](const Bytes& datagram)
                 { return FlagsOf(datagram) == RUDPPacket::kAck && PayloadOf(datagram) == 736; }));
    // Splits into 1264 + 736 bytes. The second piece is the one the filter holds, which leaves the
    // train unfinished at the receiver.
    const Bytes train = Pattern(1, 2000);
    const Bytes alone = Pattern(2, 10);
    ASSERT_TRUE(pair.client->Write(train.data(), train.size(), true));
    // Written after the train but unreliable, so it does not have to wait its turn behind the
    // missing piece.
    ASSERT_TRUE(pair.client->Write(alone.data(), alone.size(), false));
    ASSERT_TRUE(harness.RunUntil([&] { return !pair.PeerListener()->payloads.empty(); }, 10));
    // Few passes on purpose: a resend of the held piece would go through the filter and complete
    // the train too early.
    harness.Run(3);
    // Only the short payload is there. The first piece of the train has arrived but must not be
    // delivered alone or mixed with it.
    ASSERT_EQ(pair.PeerListener()->payloads.size(), 1u);
    EXPECT_EQ(pair.PeerListener()->payloads[0], alone);
    EXPECT_FALSE(pair.PeerListener()->reliables[0]);
    pair.relay->ReleaseHeld();
    ASSERT_TRUE(harness.RunUntil([&] { return pair.PeerListener()->payloads.size() == 2; }, 10));
    EXPECT_EQ(pair.PeerListener()->payloads[1], train);
    // The train comes second although it was written first, and it keeps its own reliable flag.
    EXPECT_TRUE(pair.PeerListener()->reliables[1]);
}

TEST(RUDPFaultTest, ALateFragmentHoldsBackTheWholePayload)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair, {.faults = nolva::test::LossyUdpRelay::Faults{}}));
    // Counts the 0x82 packets. It is shared through a pointer so that copies of the filter go on
    // with the same count.
    auto fragments = std::make_shared<int>(0);
    pair.relay->SetFilter(HoldOnce([fragments](const Bytes& datagram)
                                   { return FlagsOf(datagram) == 0x82 && ++*fragments == 2; }));
    // 2628 bytes leave as 1264 and 1264 with flags 0x82, then 100 with 0x02. The second is held,
    // so the receiver has the beginning and the end but not the middle.
    const Bytes payload = Pattern(3, 2 * 1264 + 100);
    ASSERT_TRUE(pair.client->Write(payload.data(), payload.size(), false));
    harness.Run(10);
    // The last piece has had time to arrive, yet nothing may be delivered while the middle is
    // missing.
    EXPECT_TRUE(pair.PeerListener()->payloads.empty());
    pair.relay->ReleaseHeld();
    ASSERT_TRUE(harness.RunUntil([&] { return !pair.PeerListener()->payloads.empty(); }, 10));
    ASSERT_EQ(pair.PeerListener()->payloads.size(), 1u);
    EXPECT_EQ(pair.PeerListener()->payloads[0], payload);
    // Written as unreliable but reported as reliable, since the pieces of a split payload are sent
    // in sequence.
    EXPECT_TRUE(pair.PeerListener()->reliables[0]);
}

// Before the connection a send error ends the attempt. Once connected, it is only reported.
TEST(RUDPFaultTest, ASendErrorInsideWriteIsReportedAtTheNextPassAndTheChannelStays)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair));
    ASSERT_EQ(::shutdown(HandleOf(pair.client), SHUT_WR), 0);
    const Bytes payload = Pattern(1, 10);
    // Write returns true although the socket can no longer send: the result says that the payload
    // was accepted, not that it has left.
    EXPECT_TRUE(pair.client->Write(payload.data(), payload.size(), true));
    // Holding the error back until the next pass keeps the listener from being called in the
    // middle of the caller's own Write.
    EXPECT_FALSE(pair.clientListener->Has("error 1007")) << "not from inside Write";
    harness.processor->Process();
    // One failed write gives exactly one report after a single pass.
    EXPECT_EQ(pair.clientListener->Count("error 1007"), 1u);
    EXPECT_TRUE(pair.client->IsConnected());
}

} // namespace
} // namespace nolva::net::channel::test
