// The reliable-UDP channels over real loopback UDP, both ends ours: handshake, payloads both ways, the
// packets a write becomes, refused writes, closing, the server's pace and routing by sender, parameters,
// socket buffers, IPv6, the processor's end and the message channel on top.
#include "support/RUDPTestSupport.h"

#include "net/message/DefaultMessageChannelProcessor.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace nolva::net::channel::test
{
namespace
{

using Direction = nolva::test::LossyUdpRelay::Direction;

// Each case sends one payload up and one down on the same pair, then compares the newest entry at
// each listener with what was written. The pair stays open across cases, so a case that left
// something queued would disturb the next.
TEST(RUDPChannelTest, PayloadsCrossBothWaysWithTheirReliability)
{
    struct Case
    {
        const char* name;
        std::size_t size;
        bool reliable;
        // What the receiving listener reports, which is not always the flag given to Write: a
        // payload split into several packets arrives as reliable even when it was written as
        // unreliable.
        bool arrivesReliable;
    };
    // 1264 bytes is the largest payload carried in one packet. 1265 therefore splits into 1264 +
    // 1, and 2528 into exactly two full pieces with no short one at the end.
    const Case cases[] = {
        {"one byte", 1, true, true},
        {"one byte unreliable", 1, false, false},
        {"one full packet", 1264, true, true},
        {"one full packet unreliable", 1264, false, false},
        {"one byte more than a packet", 1265, true, true},
        {"one byte more, unreliable: fragments are sequenced", 1265, false, true},
        {"two whole pieces", 2528, false, true},
        {"large", 100000, true, true},
    };
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair));
    const std::shared_ptr<RUDPSocketChannel> peer = pair.Peer();
    ASSERT_NE(peer, nullptr);
    // Goes up twice per case, so the upward and downward payloads are built from different pattern
    // numbers and a swap of directions shows in the comparison.
    std::size_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes up = Pattern(index++, c.size);
        const Bytes down = Pattern(index++, c.size);
        // The listeners keep the payloads of earlier cases, so each case counts from where the
        // last one stopped.
        const std::size_t atPeer = pair.PeerListener()->payloads.size();
        const std::size_t atClient = pair.clientListener->payloads.size();
        ASSERT_TRUE(pair.client->Write(up.data(), up.size(), c.reliable));
        ASSERT_TRUE(peer->Write(down.data(), down.size(), c.reliable));
        // Waits for more than the old count rather than for exactly one more: a payload delivered
        // twice or in pieces ends the wait and is then caught by the exact counts below.
        ASSERT_TRUE(harness.RunUntil(
            [&]
            {
                return pair.PeerListener()->payloads.size() > atPeer &&
                       pair.clientListener->payloads.size() > atClient;
            }));
        ASSERT_EQ(pair.PeerListener()->payloads.size(), atPeer + 1);
        EXPECT_EQ(pair.PeerListener()->payloads.back(), up);
        EXPECT_EQ(pair.PeerListener()->reliables.back(), c.arrivesReliable);
        ASSERT_EQ(pair.clientListener->payloads.size(), atClient + 1);
        EXPECT_EQ(pair.clientListener->payloads.back(), down);
        EXPECT_EQ(pair.clientListener->reliables.back(), c.arrivesReliable);
    }
}

// The relay between the two ends logs each datagram, and the logged flags and payload sizes are
// compared, in order, with the packets listed for the write.
TEST(RUDPChannelTest, WritesBecomeThePacketsTheyShould)
{
    struct Case
    {
        const char* name;
        std::size_t size;
        bool reliable;
        std::vector<std::pair<std::uint8_t, std::size_t>> packets; // flags, payload bytes
    };
    // In these rows 0x00 marks an unreliable packet, 0x02 a reliable one or the last piece of a
    // split payload, and 0x82 a piece with more to follow. For example, 2529 bytes become 1264 +
    // 1264 + 1, flagged 0x82, 0x82, 0x02.
    const Case cases[] = {
        {"a full packet unreliable", 1264, false, {{0x00, 1264}}},
        {"a full packet reliable", 1264, true, {{0x02, 1264}}},
        {"one byte over, unreliable", 1265, false, {{0x82, 1264}, {0x02, 1}}},
        {"two pieces and a byte", 2529, true, {{0x82, 1264}, {0x82, 1264}, {0x02, 1}}},
    };
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair, {.faults = nolva::test::LossyUdpRelay::Faults{}}));
    std::size_t index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Drops the handshake and the previous case's packets from the log, which would otherwise
        // count as part of this write.
        pair.relay->ClearLog();
        const std::size_t before = pair.PeerListener()->payloads.size();
        const Bytes payload = Pattern(index++, c.size);
        ASSERT_TRUE(pair.client->Write(payload.data(), payload.size(), c.reliable));
        ASSERT_TRUE(harness.RunUntil([&] { return pair.PeerListener()->payloads.size() > before; }));
        std::vector<std::pair<std::uint8_t, std::size_t>> seen;
        for (const auto& [direction, datagram] : pair.relay->GetLog())
        {
            const std::uint8_t flags = FlagsOf(datagram);
            // A bare acknowledgement can carry 0x02 as well, so the flags alone do not single out
            // data. The payload size does, and the direction leaves out what the server sends
            // back.
            if (direction == Direction::kToServer && (flags == 0x00 || flags == 0x02 || flags == 0x82) &&
                PayloadOf(datagram) > 0)
            {
                seen.emplace_back(flags, PayloadOf(datagram));
            }
        }
        EXPECT_EQ(seen, c.packets);
        EXPECT_EQ(pair.PeerListener()->payloads.back(), payload);
    }
}

// Takes a channel through the states in which Write must return false: still connecting, connected
// but given nothing to send, and closed.
TEST(RUDPChannelTest, WritesAreRefusedBeforeTheHandshakeForNothingAndAfterTheClose)
{
    Harness harness;
    const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        SCOPED_TRACE("before the handshake");
        // This socket is never made to answer, so the channel that connects to it stays in its
        // handshake for the whole block.
        RawUdp silent;
        auto listener = std::make_shared<Recorder>();
        auto channel = harness.Connect(silent.Port(), listener);
        // Without this wait Write could be refused merely because there is no socket yet. With a
        // socket in place, the unfinished handshake is what refuses it.
        ASSERT_TRUE(harness.RunUntil([&] { return channel->GetSocket() != nullptr; }));
        EXPECT_FALSE(channel->Write(data, sizeof data, true));
        EXPECT_FALSE(channel->Write(data, sizeof data, false));
    }
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair));
    {
        SCOPED_TRACE("nothing to send");
        EXPECT_FALSE(pair.client->Write(data, 0, true));
        // A null pointer is refused even with a length of 4, just as a length of 0 is refused with
        // a valid pointer.
        EXPECT_FALSE(pair.client->Write(nullptr, 4, true));
        // The two refusals above must leave the channel usable, so a proper write still succeeds.
        EXPECT_TRUE(pair.client->Write(data, sizeof data, true));
    }
    {
        SCOPED_TRACE("after the close");
        pair.client->Close();
        // No pass runs between Close and this write: the refusal takes effect as soon as Close
        // returns.
        EXPECT_FALSE(pair.client->Write(data, sizeof data, true));
    }
}

// Close on a channel that is still connecting is ignored: no event, no removal from the processor,
// and the handshake goes on.
TEST(RUDPChannelTest, CloseBeforeTheHandshakeDoesNothing)
{
    Harness harness;
    RawUdp silent;
    auto listener = std::make_shared<Recorder>();
    auto channel = harness.Connect(silent.Port(), listener);
    ASSERT_TRUE(harness.RunUntil([&] { return channel->GetSocket() != nullptr; }));
    // Takes the first SYN out of the socket, so whatever is found at the end of the test was sent
    // after Close.
    ASSERT_EQ(silent.ReceiveAll().size(), 1u);
    channel->Close();
    // Long enough for the channel to resend its SYN at least once.
    harness.Run(300);
    EXPECT_TRUE(listener->events.empty());
    EXPECT_EQ(harness.processor->GetChannelCount(), 1u);
    EXPECT_FALSE(silent.ReceiveAll().empty()) << "the SYN is still being resent";
}

// Follows one close from the client, through the relay, to the peer and the server's count of
// peers.
TEST(RUDPChannelTest, ClosingAConnectedClientSendsOneClosePacketThenClosesAndDetaches)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair, {.faults = nolva::test::LossyUdpRelay::Faults{}}));
    pair.relay->ClearLog();
    pair.client->Close();
    // Checked without a pass in between: the client's close and detach notifications, and the
    // release of its socket, happen inside Close. The peer learns of it later, from the close
    // packet.
    EXPECT_EQ(pair.clientListener->events, (Events{"connect", "close", "detach"}));
    EXPECT_EQ(pair.client->GetSocket(), nullptr);
    ASSERT_TRUE(harness.RunUntil([&] { return pair.PeerListener()->Has("detach"); }));
    EXPECT_EQ(pair.PeerListener()->events, (Events{"connect", "close", "detach"}));
    std::size_t closePackets = 0;
    for (const auto& [direction, datagram] : pair.relay->GetLog())
    {
        // The flags must equal kClose exactly, and only packets from the client are counted.
        closePackets += direction == Direction::kToServer && FlagsOf(datagram) == RUDPPacket::kClose ? 1 : 0;
    }
    EXPECT_EQ(closePackets, 1u);
    EXPECT_EQ(pair.server->GetPeerCount(), 0u);
    // An ended channel leaves the processor's count during a pass, not inside Close. The count
    // then reads 0 although the server is still listening, because server channels are counted
    // separately.
    harness.Pass();
    EXPECT_EQ(harness.processor->GetChannelCount(), 0u);
}

// Two SYNs wait in the server's socket and the passes are counted one by one. Other tests depend
// on this pace when they choose how many passes to run after sending several datagrams.
TEST(RUDPChannelTest, TheServerReadsOneDatagramPerPass)
{
    Harness harness;
    auto serverListener = std::make_shared<ServerRecorder>();
    auto server = harness.Listen(serverListener);
    ASSERT_TRUE(server->IsConnected());
    const std::uint16_t port = server->GetLocalAddress().GetPort();
    RawUdp first;
    RawUdp second;
    // Both SYNs must be sent before the first pass. If the second came later, one accept per pass
    // would prove nothing.
    ASSERT_TRUE(first.SendTo(port, SynBytes()));
    ASSERT_TRUE(second.SendTo(port, SynBytes()));
    // One call of Process is exactly one pass: the first takes the first SYN and leaves the second
    // in the socket for the next call.
    harness.processor->Process();
    EXPECT_EQ(serverListener->accepted.size(), 1u);
    harness.processor->Process();
    EXPECT_EQ(serverListener->accepted.size(), 2u);
    EXPECT_EQ(server->GetPeerCount(), 2u);
    // Each peer answered its SYN with a SYN+ACK.
    harness.Pass();
    const auto answers = first.ReceiveAll();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(FlagsOf(answers.front()), RUDPPacket::kSyn | RUDPPacket::kAck);
}

// Two clients write in a mixed order, and each peer must end up with its own client's payloads,
// complete and in the order written.
TEST(RUDPChannelTest, DatagramsOfInterleavedClientsReachTheirOwnPeers)
{
    Harness harness;
    auto serverListener = std::make_shared<ServerRecorder>();
    auto server = harness.Listen(serverListener);
    ASSERT_TRUE(server->IsConnected());
    const std::uint16_t port = server->GetLocalAddress().GetPort();
    // Same host, different ports: only the port tells the senders apart.
    std::vector<std::shared_ptr<Recorder>> listeners{std::make_shared<Recorder>(),
                                                     std::make_shared<Recorder>()};
    std::vector<std::shared_ptr<RUDPSocketChannel>> clients{harness.Connect(port, listeners[0]),
                                                            harness.Connect(port, listeners[1])};
    // Both ends of both connections must be up before the writes, since Write is refused during
    // the handshake and the peers are looked up below.
    ASSERT_TRUE(harness.RunUntil(
        [&]
        {
            return listeners[0]->Has("connect") && listeners[1]->Has("connect") &&
                   serverListener->peers.size() == 2 && serverListener->peers[0]->Has("connect") &&
                   serverListener->peers[1]->Has("connect");
        }));
    // One list per client, in writing order, to be compared as a whole with what that client's
    // peer received.
    std::vector<std::vector<Bytes>> sent(2);
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Runs of one sender and alternations both occur: 0 0 1 0 1 1 0 1.
        const std::size_t from = (0xb4u >> i) & 1;
        // Each payload has its own length, so a misrouted one cannot pass for another. Client 0
        // sends 20, 21, 23 and 26 bytes, client 1 sends 22, 24, 25 and 27.
        sent[from].push_back(Pattern(i, 20 + i));
        ASSERT_TRUE(clients[from]->Write(sent[from].back().data(), sent[from].back().size(), true));
    }
    // Finds the listener of the peer that serves a client. The server may accept the two in either
    // order, so the match is made by port, the client's local one against the peer's remote one,
    // and not by index. Returns null when no peer matches.
    const auto peerOf = [&](std::size_t client) -> std::shared_ptr<Recorder>
    {
        // accepted and peers run in parallel: entry i of both belongs to the same connection.
        for (std::size_t i = 0; i < serverListener->accepted.size(); ++i)
        {
            const auto peer = serverListener->Peer(i);
            if (peer != nullptr &&
                peer->GetRemoteAddress().GetPort() == clients[client]->GetLocalAddress().GetPort())
            {
                return serverListener->peers[i];
            }
        }
        return nullptr;
    };
    const std::shared_ptr<Recorder> peers[] = {peerOf(0), peerOf(1)};
    ASSERT_NE(peers[0], nullptr);
    ASSERT_NE(peers[1], nullptr);
    ASSERT_NE(peers[0], peers[1]);
    // The result is not checked here, because a wait that runs out shows up as missing payloads in
    // the comparisons below. The 50 further passes give a duplicate or stray payload time to
    // arrive.
    harness.RunUntil([&] { return peers[0]->payloads.size() + peers[1]->payloads.size() >= 8; });
    harness.Run(50);
    EXPECT_EQ(peers[0]->payloads, sent[0]);
    EXPECT_EQ(peers[1]->payloads, sent[1]);
}

// The same sender sends a SYN three times: the first opens a peer, the second goes to that peer,
// and the third, after the peer has closed, must open a new one.
TEST(RUDPChannelTest, AnEndedPeerGetsNoMoreDatagramsAndItsAddressMayConnectAnew)
{
    Harness harness;
    auto serverListener = std::make_shared<ServerRecorder>();
    auto server = harness.Listen(serverListener);
    ASSERT_TRUE(server->IsConnected());
    const std::uint16_t port = server->GetLocalAddress().GetPort();
    RawUdp far;
    ASSERT_TRUE(far.SendTo(port, SynBytes()));
    harness.Pass();
    ASSERT_EQ(serverListener->accepted.size(), 1u);
    // A second datagram from the same address finds the peer it went to before.
    ASSERT_TRUE(far.SendTo(port, SynBytes()));
    harness.Pass();
    ASSERT_EQ(serverListener->accepted.size(), 1u);
    // Closing the peer takes it off the server at once, with no pass in between. A route left
    // behind would send the next SYN to the closed peer.
    serverListener->Peer(0)->Close();
    EXPECT_EQ(server->GetPeerCount(), 0u);
    ASSERT_TRUE(far.SendTo(port, SynBytes()));
    harness.Pass();
    EXPECT_EQ(serverListener->accepted.size(), 2u) << "the SYN reached the ended peer instead of the server";
    EXPECT_EQ(server->GetPeerCount(), 1u);
}

// Linux doubles the size asked for and caps the request at net.core.rmem_max / wmem_max.
long SystemLimit(const char* path)
{
    std::ifstream file(path);
    long value = -1;
    file >> value;
    // A file that cannot be opened or holds no number gives -1, which the caller takes as a reason
    // to skip.
    return file ? value : -1;
}

// Gives -1 for a null socket or a failed query, so the comparison with the expected size fails
// instead of the test crashing.
int SocketOption(socket::Socket* socket, int option)
{
    int value = -1;
    socklen_t length = sizeof value;
    if (socket == nullptr || ::getsockopt(socket->GetHandle(), SOL_SOCKET, option, &value, &length) != 0)
    {
        return -1;
    }
    return value;
}

TEST(RUDPChannelTest, SocketsGetTheBufferSizeOfTheSettings)
{
    const long receiveLimit = SystemLimit("/proc/sys/net/core/rmem_max");
    const long sendLimit = SystemLimit("/proc/sys/net/core/wmem_max");
    // The size the kernel grants depends on these limits, so without them there is no expected
    // value to compute.
    if (receiveLimit <= 0 || sendLimit <= 0)
    {
        GTEST_SKIP() << "no net.core limits to compare with";
    }
    // A socket with no options set shows the system's default receive buffer, the value expected
    // when the setting is 0.
    socket::Socket plain;
    ASSERT_TRUE(plain.Create(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    const int defaultReceive = SocketOption(&plain, SO_RCVBUF);
    ASSERT_GT(defaultReceive, 0);
    struct Case
    {
        const char* name;
        int bytes;
    };
    const Case cases[] = {{"asked for", 1 << 20}, {"0 keeps the default", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RUDPSettings settings;
        settings.socketBufferBytes = c.bytes;
        Harness harness(settings);
        Pair pair;
        ASSERT_TRUE(OpenPair(harness, pair));
        for (socket::Socket* handle : {pair.client->GetSocket(), pair.server->GetSocket()})
        {
            if (c.bytes > 0)
            {
                // With a limit of 212992, a request for 1048576 bytes is cut to 212992 and reads
                // back as 425984. With a limit of 4194304 it is granted in full and reads back as
                // 2097152.
                EXPECT_EQ(SocketOption(handle, SO_RCVBUF), 2 * std::min<long>(c.bytes, receiveLimit));
                EXPECT_EQ(SocketOption(handle, SO_SNDBUF), 2 * std::min<long>(c.bytes, sendLimit));
            }
            else
            {
                EXPECT_EQ(SocketOption(handle, SO_RCVBUF), defaultReceive);
            }
        }
    }
}

TEST(RUDPChannelTest, TheClientAdoptsTheServersParametersAtTheHandshake)
{
    Harness harness;
    Pair pair;
    // The pair is put together by hand instead of with OpenPair, because the parameters have to be
    // set after the server listens and before the client's handshake takes them over.
    pair.server = harness.Listen(pair.serverListener);
    ASSERT_TRUE(pair.server->IsConnected());
    ReliabilityParameters parameters;
    // Three different values, so a field stored in the wrong place is noticed.
    parameters.keepAliveInterval = 300;
    parameters.heartbeatInterval = 1500;
    parameters.heartbeatTimeout = 4000;
    pair.server->SetParameters(parameters);
    pair.client = harness.Connect(pair.server->GetLocalAddress().GetPort(), pair.clientListener);
    ASSERT_TRUE(harness.RunUntil([&] { return pair.BothConnected(); }));
    // Nothing was set on the client, so these values can only have come from the server through
    // the handshake.
    EXPECT_EQ(pair.client->GetLayer()->GetHeartbeatInterval(), 1500);
    EXPECT_EQ(pair.client->GetLayer()->GetHeartbeatTimeout(), 4000u);
    EXPECT_EQ(pair.client->GetLayer()->GetParameters().keepAliveInterval, 300);
    // Each end's remote port must be the other end's local port.
    EXPECT_EQ(pair.client->GetRemoteAddress().GetPort(), pair.server->GetLocalAddress().GetPort());
    EXPECT_EQ(pair.Peer()->GetRemoteAddress().GetPort(), pair.client->GetLocalAddress().GetPort());
    EXPECT_EQ(pair.Peer()->GetServerChannel(), pair.server);
}

TEST(RUDPChannelTest, WorksOverIPv6)
{
    if (!net::test::HasIPv6Loopback())
    {
        GTEST_SKIP() << "no IPv6 loopback";
    }
    Harness harness;
    Pair pair;
    PairOptions options;
    options.host = "::1";
    ASSERT_TRUE(OpenPair(harness, pair, options));
    // The peer's address must have the size of an IPv6 socket address, which is larger than an
    // IPv4 one.
    EXPECT_EQ(pair.Peer()->GetRemoteAddress().GetLength(), static_cast<std::int32_t>(sizeof(sockaddr_in6)));
    // 3000 bytes do not fit in one packet (1264 + 1264 + 472), so splitting and rejoining are
    // covered over IPv6 too.
    const Bytes up = Pattern(1, 3000);
    const Bytes down = Pattern(2, 3000);
    ASSERT_TRUE(pair.client->Write(up.data(), up.size(), true));
    ASSERT_TRUE(pair.Peer()->Write(down.data(), down.size(), true));
    ASSERT_TRUE(harness.RunUntil(
        [&] { return !pair.PeerListener()->payloads.empty() && !pair.clientListener->payloads.empty(); }));
    EXPECT_EQ(pair.PeerListener()->payloads.front(), up);
    EXPECT_EQ(pair.clientListener->payloads.front(), down);
}

// The processor goes while it holds a connected client with its peer, a listening server and a
// channel that has just begun to connect. The test keeps its own pointers to the channels, so they
// can still be examined afterwards.
TEST(RUDPChannelTest, DestroyingTheProcessorEndsWhatItMade)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair));
    RawUdp silent;
    auto connectingListener = std::make_shared<Recorder>();
    // No pass runs between this connect and the end of the processor, so the attempt is cut off
    // before its handshake. It reports an error and a detach but no close, as it was never
    // connected.
    auto connecting = harness.Connect(silent.Port(), connectingListener);
    harness.processor.reset();
    EXPECT_EQ(pair.clientListener->events, (Events{"connect", "close", "detach"}));
    EXPECT_EQ(pair.PeerListener()->events, (Events{"connect", "close", "detach"}));
    EXPECT_EQ(pair.serverListener->events, (Events{"listen", "accept", "close", "detach"}));
    EXPECT_EQ(connectingListener->events, (Events{"error 1001", "detach"}));
    EXPECT_EQ(pair.server->GetSocket(), nullptr);
}

// The message channel of the kit, unchanged, over the reliable-UDP processor.
TEST(RUDPChannelTest, MessageChannelsRunOverIt)
{
    using namespace nolva::net::message;
    using message::test::MakePing;
    object::MetaClassT<message::test::Ping>::GetInstance();
    // Time moves only in pass, by 1 ms each, so time-outs depend on the number of passes and not
    // on the speed of the machine.
    util::ManualClock clock;
    RUDPSettings settings;
    settings.clock = clock.GetClock();
    DefaultMessageChannelProcessor processor(std::make_unique<RUDPSocketProcessor>(settings));
    const auto pass = [&]
    {
        clock.AdvanceMilliseconds(1);
        processor.Process();
    };
    auto events = std::make_shared<message::test::Events>();
    auto serverRecorder = std::make_shared<message::test::ServerRecorder>("server", events);
    ServerMessageChannelConfig serverConfig;
    serverConfig.m_host = "127.0.0.1";
    // Port 0 lets the system choose a free port. The client reads the chosen one from the server's
    // local address once it listens.
    serverConfig.m_port = 0;
    serverConfig.m_channelConfig = std::make_shared<MessageChannelConfig>();
    auto server = processor.CreateServerChannel(serverConfig, serverRecorder);
    for (int i = 0; i < 10 && !server->IsConnected(); ++i)
    {
        pass();
    }
    ASSERT_TRUE(server->IsConnected());
    MessageChannelConfig config;
    config.m_port = server->GetLocalAddress().GetPort();
    auto clientRecorder = std::make_shared<message::test::RecordingListener>("client", events);
    auto client = processor.CreateChannel(config, clientRecorder);
    const auto runUntil = [&](const std::function<bool()>& done)
    {
        // Gives up after 20000 passes, 20 seconds on the manual clock, so a lost message fails the
        // test instead of hanging it.
        for (int i = 0; i < 20000 && !done(); ++i)
        {
            pass();
        }
        return done();
    };
    ASSERT_TRUE(
        runUntil([&] { return clientRecorder->Has("connect") && !serverRecorder->Accepted().empty(); }));
    // Longer than several packets, so message 3 has to be split and rejoined below the message
    // layer.
    const std::string longText(5000, 'x');
    for (int i = 1; i <= 5; ++i)
    {
        // Messages 1, 3 and 5 go out reliable, 2 and 4 unreliable. The log at the end expects all
        // five in sending order.
        ASSERT_TRUE(client->Send(MakePing(i, i == 3 ? longText : std::string()), i % 2 == 1));
    }
    const auto& serverSide = serverRecorder->Created().front();
    ASSERT_TRUE(runUntil([&] { return serverSide->Messages() == 5; }));
    EXPECT_EQ(serverSide->Texts()[2], longText);
    ASSERT_TRUE(serverRecorder->Accepted().front()->Send(MakePing(42)));
    ASSERT_TRUE(runUntil([&] { return clientRecorder->Messages() == 1; }));
    EXPECT_TRUE(clientRecorder->Has("message 42"));
    client->Close();
    ASSERT_TRUE(runUntil([&] { return serverSide->Has("close"); }));
    EXPECT_EQ(serverSide->Log(), (message::test::Events{"connect", "message 1", "message 2", "message 3",
                                                        "message 4", "message 5", "close", "detach"}));
}

} // namespace
} // namespace nolva::net::channel::test
