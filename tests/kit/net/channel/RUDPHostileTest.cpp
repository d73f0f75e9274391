// The reliable-UDP channels against hostile far ends over real loopback sockets: SYN floods and the
// half-open limits, reflection through an address that never shows it receives, and what one far end can
// make either side hold (fragment trains of tiny pieces, out-of-order floods), counted in pool buffers.
#include "support/RUDPTestSupport.h"

#include "net/message/MessageChannelConfig.h"
#include "net/util/RUDPBufferPool.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nolva::net::channel::test
{
namespace
{

using util::ReliableUdpBufferPool;

// Reads two bytes, high byte first. The casts to unsigned matter where char is signed: a byte such
// as 0xe8 would otherwise widen to a negative int and fill the upper bits of the result. The
// datagram has to be at least offset + 2 bytes long.
std::uint16_t U16At(const Bytes& datagram, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(datagram[offset]) << 8 |
                                      static_cast<std::uint8_t>(datagram[offset + 1]));
}

void PutU16(Bytes& bytes, std::uint16_t value)
{
    // High byte first, the order U16At reads: 1000 is 0x03e8 and goes out as 03 e8.
    bytes.push_back(static_cast<char>(value >> 8));
    bytes.push_back(static_cast<char>(value & 0xff));
}

// A sequenced datagram with a correct checksum.
Bytes Sequenced(std::uint8_t flags, std::uint16_t sequence, std::uint16_t acknowledgement,
                const Bytes& extra = {}, const Bytes& payload = {})
{
    // The header length byte covers flags, length, the two numbers and the checksum, which makes
    // 8, plus the extra block that sits before the checksum. With the 17 bytes of SynParameters it
    // is 25.
    Bytes bytes{static_cast<char>(flags), static_cast<char>(8 + extra.size())};
    PutU16(bytes, sequence);
    PutU16(bytes, acknowledgement);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    const std::size_t checksumAt = bytes.size();
    // The checksum field has to be zero while the sum is taken over header and payload; its place
    // is remembered because the payload is appended behind it before the sum is known.
    PutU16(bytes, 0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::uint16_t sum = RUDPPacket::Checksum(bytes.data(), bytes.size());
    bytes[checksumAt] = static_cast<char>(sum >> 8);
    bytes[checksumAt + 1] = static_cast<char>(sum & 0xff);
    return bytes;
}

// An unreliable datagram (flags 0, 4-byte header) with a correct checksum.
Bytes Unsequenced(const Bytes& payload)
{
    // Carries neither a sequence number nor an acknowledgement, so sending one tells the other
    // side nothing about what this end has received.
    Bytes bytes{0, 4, 0, 0};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::uint16_t sum = RUDPPacket::Checksum(bytes.data(), bytes.size());
    bytes[2] = static_cast<char>(sum >> 8);
    bytes[3] = static_cast<char>(sum & 0xff);
    return bytes;
}

// Version 2 and the default parameters in wire units.
Bytes SynParameters()
{
    // One version byte and eight 16-bit values make 17 bytes, handed to Sequenced as the extra
    // block of a SYN+ACK.
    Bytes block{2};
    for (const std::uint16_t v : {250, 50, 20, 20, 250, 200, 0, 0})
    {
        PutU16(block, static_cast<std::uint16_t>(v));
    }
    return block;
}

// A UDP socket bound to another loopback host address (127.0.0.x), port from the kernel.
class UdpOnHost : public nolva::test::RawSocket
{
public:
    // A failed bind closes the socket, so a caller learns from IsOpen whether the host address
    // exists on this machine.
    explicit UdpOnHost(const char* host) : RawSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, host, &address.sin_addr);
        // The port is still zero here, which lets the kernel choose a free one. Two objects on one
        // host therefore look like two different far ends to the server.
        if (IsOpen() && ::bind(Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        {
            Close();
        }
    }
    bool SendTo(std::uint16_t port, const Bytes& bytes) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return ::sendto(Fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                        sizeof address) == static_cast<ssize_t>(bytes.size());
    }
};

// Sends one SYN every pass at which `due` says so, from a ring of sockets (each a source port of its own).
struct SynFlood
{
    // The ring must not be empty, because Send takes the running index modulo its size.
    explicit SynFlood(std::size_t sockets) : ring(sockets) {}

    void Send(std::uint16_t port)
    {
        // The sockets take turns. With 200 of them and 400 SYNs a second, a port comes round again
        // after 500 passes.
        ring[next++ % ring.size()].SendTo(port, SynBytes());
        ++sent;
    }
    // 400 SYNs a second on a clock that advances 1 ms a pass: two of every five passes.
    void Tick(std::uint16_t port)
    {
        // Passes 0 and 1 of each group of five send and 2 to 4 rest, so 1000 passes give exactly
        // 400 SYNs and 500 give 200.
        if (tick++ % 5 < 2)
        {
            Send(port);
        }
    }

    std::vector<RawUdp> ring;
    std::size_t next = 0;
    std::size_t sent = 0;
    std::size_t tick = 0;
};

// A server listening with the given half-open limits.
struct LimitedServer
{
    // Static because the constructor calls it to build the harness, before any member exists.
    static RUDPSettings Limits(std::size_t maxHalfOpen, std::size_t perAddress)
    {
        RUDPSettings settings;
        settings.maxHalfOpenPeers = maxHalfOpen;
        settings.maxHalfOpenPeersPerAddress = perAddress;
        return settings;
    }
    LimitedServer(std::size_t maxHalfOpen, std::size_t perAddress)
        : harness(Limits(maxHalfOpen, perAddress)), server(harness.Listen(listener))
    {
    }

    // The order of these three members is fixed by their use: the server is made by calling the
    // harness with the listener, so both must be initialised before it. The tests also unpack the
    // struct by position into harness, listener and server.
    Harness harness;
    std::shared_ptr<ServerRecorder> listener = std::make_shared<ServerRecorder>();
    std::shared_ptr<RUDPServerChannel> server;
};

TEST(RUDPHostileTest, AGoodClientGetsThroughAFloodOfSynsFromManySourcePorts)
{
    struct Case
    {
        const char* name;
        std::size_t maxHalfOpen;
        std::size_t perAddress;
    };
    // The table is smaller than the default so that the flood fills it within the test; on loopback the
    // flood and the client share one address.
    const Case cases[] = {
        {"the table full of the flood", 48, 1000},
        {"the flood over its address's limit", 1000, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LimitedServer limited(c.maxHalfOpen, c.perAddress);
        // Binds references to the members in declaration order; nothing is copied, and the
        // LimitedServer must stay in scope while they are used.
        auto& [harness, serverListener, server] = limited;
        ASSERT_TRUE(server->IsConnected());
        const std::uint16_t port = server->GetLocalAddress().GetPort();
        SynFlood flood(200);
        // A thousand passes send 400 SYNs, far above the effective limits of 48 and 24, so the
        // limit in question is already reached when the client starts.
        for (int i = 0; i < 1000; ++i) // one second of flood before the client comes
        {
            flood.Tick(port);
            harness.Pass();
        }
        // The lower of the two limits is the one that bites, since the SYNs share one address.
        // This checks the flood really filled it; the matching upper bound is checked at the end
        // of the case.
        ASSERT_GE(server->GetHalfOpenCount(), std::min(c.maxHalfOpen, c.perAddress));

        auto clientListener = std::make_shared<Recorder>("client");
        const std::int64_t start = harness.NowMs();
        const std::size_t sentBefore = flood.sent;
        auto client = harness.Connect(port, clientListener);
        bool sent = false;
        const Bytes payload = Pattern(1, 100);
        // Searches the payloads of every peer, because the flood's SYNs create recorders in the
        // same list and the client's position among them is not known.
        const auto reached = [&]
        {
            for (const auto& peer : serverListener->peers)
            {
                for (const Bytes& got : peer->payloads)
                {
                    if (got == payload)
                    {
                        return true;
                    }
                }
            }
            return false;
        };
        // The flood keeps ticking while the client connects and writes, so the client's own
        // half-open peer has to survive new arrivals until it is validated. The write waits for
        // the connect event and happens once.
        for (int i = 0; i < 1000 && !reached(); ++i)
        {
            if (!sent && clientListener->Has("connect"))
            {
                ASSERT_TRUE(client->Write(payload.data(), payload.size(), true));
                sent = true;
            }
            flood.Tick(port);
            harness.Pass();
        }
        EXPECT_TRUE(reached()) << "the client's peer was validated and heard its first payload";
        EXPECT_LE(harness.NowMs() - start, 1000);
        // The flood goes on; the validated client is no longer among the half-open peers it pushes out.
        for (int i = 0; i < 500; ++i)
        {
            flood.Tick(port);
            harness.Pass();
        }
        // The 500 passes above account for 200 SYNs by themselves, enough to replace a table of 48
        // or 24 several times over. A client still counted as half-open would have been pushed out
        // by then.
        EXPECT_GE(flood.sent - sentBefore, 200u);
        EXPECT_TRUE(client->IsConnected());
        EXPECT_FALSE(clientListener->Has("close"));
        EXPECT_LE(server->GetHalfOpenCount(), std::min(c.maxHalfOpen, c.perAddress));
    }
}

TEST(RUDPHostileTest, ANewSynEndsTheOldestHalfOpenPeerOfItsAddressOrOfAll)
{
    UdpOnHost probe("127.0.0.2");
    if (!probe.IsOpen())
    {
        GTEST_SKIP() << "no second loopback address";
    }
    struct Case
    {
        const char* name;
        std::size_t maxHalfOpen;
        std::size_t perAddress;
        std::vector<int> hosts;     // SYN senders in order: 1 = 127.0.0.1, 2 = 127.0.0.2 (each a new port)
        std::vector<bool> survives; // per sender
    };
    const Case cases[] = {
        {"an address over its limit churns its own oldest", 100, 2, {1, 2, 1, 1}, {false, true, true, true}},
        {"a full table ends the oldest of all", 3, 100, {1, 2, 1, 1, 2}, {false, false, true, true, true}},
        {"both limits", 3, 2, {2, 1, 1, 1, 2}, {false, false, true, true, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::test::LogCapture log;
        LimitedServer limited(c.maxHalfOpen, c.perAddress);
        auto& [harness, serverListener, server] = limited;
        ASSERT_TRUE(server->IsConnected());
        const std::uint16_t port = server->GetLocalAddress().GetPort();
        // Keeps the sockets open until the case ends, so the kernel cannot give a later sender the
        // port of an earlier one.
        std::vector<std::unique_ptr<UdpOnHost>> senders;
        for (const int host : c.hosts)
        {
            senders.push_back(std::make_unique<UdpOnHost>(host == 1 ? "127.0.0.1" : "127.0.0.2"));
            ASSERT_TRUE(senders.back()->SendTo(port, SynBytes()));
            // Lets the server take in this SYN before the next is sent, which makes the age order
            // of the half-open peers the order of the senders.
            harness.Run(2);
        }
        // Evicted peers stay in the recorder's list, so its size counts the answered SYNs and
        // index i belongs to sender i. The loop below relies on that.
        ASSERT_EQ(serverListener->peers.size(), c.hosts.size()) << "every SYN was answered";
        for (std::size_t i = 0; i < c.hosts.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(serverListener->peers[i]->Has("close"), !c.survives[i]);
        }
        EXPECT_TRUE(log.Contains("half-open peer evicted 127.0.0."));
        // The peers that were not closed must be exactly the ones still counted as half-open,
        // three in each case.
        EXPECT_EQ(server->GetHalfOpenCount(),
                  static_cast<std::size_t>(std::count(c.survives.begin(), c.survives.end(), true)));
    }
}

TEST(RUDPHostileTest, AHalfOpenPeerEndsAfterTheHandshakeTimeOut)
{
    struct Case
    {
        const char* name;
        std::uint32_t handshakeTimeoutMs; // the setting; default 2000
        std::int32_t connectTimeoutMs;    // of the peers' configuration; 0: none given
        std::int64_t expiresAfterMs;
    };
    // The shorter of the two times applies when both are given: 2000 and 800 expire at 800. A zero
    // drops out of the comparison, so 0 and 3000 expire at 3000, and 500 without a configuration
    // at 500.
    const Case cases[] = {
        {"the default", RUDPSettings::kDefaultHandshakeTimeoutMs, 0, 2000},
        {"a shorter setting", 500, 0, 500},
        {"a shorter connect time-out of the configuration", 2000, 800, 800},
        {"no setting: the configuration's connect time-out", 0, 3000, 3000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RUDPSettings settings;
        settings.handshakeTimeoutMs = c.handshakeTimeoutMs;
        Harness harness(settings);
        auto serverListener = std::make_shared<ServerRecorder>();
        // Stays null when the case gives no connect time-out, so that the server listens without a
        // configuration for its peers.
        std::shared_ptr<SocketChannelConfig> child;
        if (c.connectTimeoutMs != 0)
        {
            child = std::make_shared<SocketChannelConfig>();
            child->m_connectTimeout = c.connectTimeoutMs;
        }
        auto server = harness.Listen(serverListener, child);
        ASSERT_TRUE(server->IsConnected());
        RawUdp stranger;
        ASSERT_TRUE(stranger.SendTo(server->GetLocalAddress().GetPort(), SynBytes()));
        // The clock is read once the half-open peer is seen, so the time the SYN needs to arrive
        // is not part of the measured span.
        ASSERT_TRUE(harness.RunUntil([&] { return server->GetHalfOpenCount() == 1; }, 10));
        const std::int64_t start = harness.NowMs();
        // The stranger sends nothing more, so expiry alone can bring the count back to zero. The
        // bound of 4000 leaves room for the longest case, 3000.
        ASSERT_TRUE(harness.RunUntil([&] { return server->GetHalfOpenCount() == 0; }, 4000));
        EXPECT_NEAR(static_cast<double>(harness.NowMs() - start), static_cast<double>(c.expiresAfterMs), 5.0);
        // The listener hears connect while the peer is still half-open, before the far end has
        // proved that it receives. A listener may therefore see connect and close with no payload
        // between them.
        EXPECT_EQ(serverListener->peers[0]->events, (Events{"connect", "close", "detach"}));
    }
}

// A far end that opens a connection by hand: as a client of the server, or as the server of a client.
class HandDriven
{
public:
    // Sends a SYN to the server and reads its SYN+ACK.
    bool OpenAsClient(Harness& harness, std::uint16_t serverPort)
    {
        // A port other than zero also marks this end as the client: SendData and SendUnreliable
        // choose between SendTo and Reply by it.
        m_port = serverPort;
        const Bytes syn = SynBytes();
        m_own = U16At(syn, RUDPPacket::kSequenceOffset);
        if (!m_socket.SendTo(serverPort, syn))
        {
            return false;
        }
        // Stops once the SYN+ACK is read and sends no acknowledgement, so the server's peer is
        // still half-open on return. The first SendData, which acknowledges m_remote, validates
        // it; the test of held unreliable packets depends on this gap.
        return harness.RunUntil([&] { return TakeSynAck(); }, 50);
    }
    // Answers the client's SYN with a SYN+ACK of its own.
    bool OpenAsServer(Harness& harness, const std::shared_ptr<Recorder>& listener,
                      const std::shared_ptr<SocketChannelConfig>& config)
    {
        SocketChannelConfig defaults;
        SocketChannelConfig& chosen = config != nullptr ? *config : defaults;
        // Points the chosen configuration at this end's socket. When the caller passes one, its
        // host and port are overwritten.
        chosen.m_host = "127.0.0.1";
        chosen.m_port = m_socket.Port();
        m_client = harness.Connect(chosen, listener);
        Bytes syn;
        if (!harness.RunUntil(
                [&]
                {
                    for (Bytes& datagram : m_socket.ReceiveAll())
                    {
                        if (FlagsOf(datagram) == RUDPPacket::kSyn)
                        {
                            syn = std::move(datagram);
                        }
                    }
                    // Other datagrams read in the same batch are dropped. If several SYNs arrive
                    // together the last one is kept.
                    return !syn.empty();
                },
                50))
        {
            return false;
        }
        m_remote = U16At(syn, RUDPPacket::kSequenceOffset);
        // An own starting number; data sent later counts from it, so SendData(1, ...) goes out as
        // 1001.
        m_own = 1000;
        // Acknowledges the client's SYN by its own number, and the client reports connect once it
        // accepts this. The parameter block makes the header 25 bytes long.
        m_socket.Reply(Sequenced(RUDPPacket::kSyn | RUDPPacket::kAck, m_own, m_remote, SynParameters()));
        return harness.RunUntil([&] { return listener->Has("connect"); }, 50);
    }

    // A sequenced data packet `ahead` numbers past the far end's last one, acknowledging the SYN (+ACK).
    bool SendData(std::uint16_t ahead, std::uint8_t flags, const Bytes& payload)
    {
        // m_own never moves, so callers count the numbers themselves. An `ahead` of 0 repeats the
        // SYN's number and, with no payload, serves as a pure acknowledgement; 1 is the next
        // number expected. The cast wraps the sum at 65536 like the field on the wire.
        const Bytes datagram =
            Sequenced(flags, static_cast<std::uint16_t>(m_own + ahead), m_remote, {}, payload);
        return m_port != 0 ? m_socket.SendTo(m_port, datagram) : m_socket.Reply(datagram);
    }
    bool SendUnreliable(const Bytes& payload)
    {
        const Bytes datagram = Unsequenced(payload);
        return m_port != 0 ? m_socket.SendTo(m_port, datagram) : m_socket.Reply(datagram);
    }
    // Throws away what the other side sent, mainly so that acknowledgements do not fill this
    // socket's receive buffer during a flood.
    void Drain() { m_socket.ReceiveAll(); }
    const std::shared_ptr<RUDPSocketChannel>& Client() const { return m_client; }

private:
    bool TakeSynAck()
    {
        for (const Bytes& datagram : m_socket.ReceiveAll())
        {
            // The flags must match exactly. The first SYN+ACK ends the search, and the rest of the
            // batch just read is discarded with it.
            if (FlagsOf(datagram) == (RUDPPacket::kSyn | RUDPPacket::kAck))
            {
                m_remote = U16At(datagram, RUDPPacket::kSequenceOffset);
                return true;
            }
        }
        return false;
    }

    RawUdp m_socket;
    std::shared_ptr<RUDPSocketChannel> m_client; // when this end is the server
    std::uint16_t m_port = 0;                    // the server's, when this end is the client
    // The number this end's SYN or SYN+ACK carried, the base for later data.
    std::uint16_t m_own = 0;
    // The number of the other side's SYN or SYN+ACK, repeated as the acknowledgement in the
    // datagrams of SendData.
    std::uint16_t m_remote = 0;
};

// Buffers of the reliable-UDP pool held now.
std::int64_t BuffersInUse() { return ReliableUdpBufferPool::GetInstance().InUse(); }

struct Role
{
    const char* name;
    bool hostileClient; // else a hostile server against a client channel
};
// The attacks that use this table run in both directions, since a client channel has to keep the
// same limits as a server's peer.
constexpr Role kRoles[] = {{"a hostile client at a server", true}, {"a hostile server at a client", false}};

// The channel under attack: a server's peer, or a client; opened by a HandDriven far end.
struct Target
{
    Harness harness;
    std::shared_ptr<ServerRecorder> serverListener = std::make_shared<ServerRecorder>();
    std::shared_ptr<Recorder> clientListener = std::make_shared<Recorder>("client");
    // Stays null when the far end plays the server. Listener and Layer use that to pick the side
    // under attack, so both are meant to be called after Open has succeeded.
    std::shared_ptr<RUDPServerChannel> server;
    HandDriven far;

    explicit Target(RUDPSettings settings = {}) : harness(settings) {}

    // The configuration goes to whichever side is attacked: to the server for its peers, or to the
    // client channel itself, where OpenAsServer also fills in host and port.
    bool Open(const Role& role, std::shared_ptr<SocketChannelConfig> config)
    {
        if (!role.hostileClient)
        {
            return far.OpenAsServer(harness, clientListener, config);
        }
        server = harness.Listen(serverListener, std::move(config));
        // The checks run left to right: the server must be listening before its port is asked for.
        // The last one waits for the peer to be recorded, because Listener takes the front of that
        // list.
        return server->IsConnected() && far.OpenAsClient(harness, server->GetLocalAddress().GetPort()) &&
               harness.RunUntil([&] { return !serverListener->peers.empty(); }, 10);
    }
    Recorder& Listener() { return server != nullptr ? *serverListener->peers.front() : *clientListener; }
    ReliabilityLayer& Layer()
    {
        // The client is cast up to SocketChannel so that both branches have one type; the concrete
        // channel that owns the layer is recovered below.
        const std::shared_ptr<SocketChannel> channel =
            server != nullptr ? serverListener->Peer(0)
                              : std::static_pointer_cast<SocketChannel>(far.Client());
        return *std::static_pointer_cast<RUDPSocketChannel>(channel)->GetLayer();
    }
    // Sends `count` packets in batches the socket buffers hold, passing between batches.
    void Flood(std::size_t count, const std::function<void(std::size_t)>& send)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            send(i);
            // Sending runs no passes, so 64 datagrams at most wait in the socket buffer before the
            // channel gets to read. For 3000 packets that is 46 full batches and 56 left over,
            // which the longer run after the loop handles.
            if (i % 64 == 63)
            {
                harness.Run(80);
                far.Drain();
            }
        }
        harness.Run(200);
        far.Drain();
    }
};

TEST(RUDPHostileTest, OneByteFragmentsHoldNoMoreBuffersThanTheLargestPayloadNeeds)
{
    for (const Role& role : kRoles)
    {
        SCOPED_TRACE(role.name);
        nolva::test::LogCapture log;
        Target target;
        auto config = std::make_shared<message::MessageChannelConfig>();
        // 12636 body bytes plus 4 make 12640, exactly ten pieces of 1264 bytes. A limit on bytes
        // alone would let one-byte pieces run into the thousands, so the number of pieces is what
        // has to be bounded.
        config->m_maxBodyBytes = 10 * 1264 - 4; // a largest payload of ten fragments
        ASSERT_TRUE(target.Open(role, config));
        // Taken after the connection is open, so that buffers held for the handshake do not count
        // towards the growth.
        const std::int64_t before = BuffersInUse();
        std::int64_t peak = before;
        const Bytes one{'x'};
        target.Flood(3000,
                     [&](std::size_t i)
                     {
                         // Pieces sent with flags 0x82 are joined to what follows, and one sent
                         // with kAck alone ends the train. These 3000 take the numbers 1 to 3000
                         // with no gap, so the out-of-order limits play no part.
                         target.far.SendData(static_cast<std::uint16_t>(1 + i), 0x82, one);
                         peak = std::max(peak, BuffersInUse());
                     });
        // The samples inside the flood come before the last batch is processed; this one looks
        // again after it.
        peak = std::max(peak, BuffersInUse());
        // Ten fragments, and a few receive and control buffers in flight.
        EXPECT_LE(peak - before, 10 + 8);
        EXPECT_TRUE(log.Contains("reliable-UDP payload dropped: more than 10 fragments"));
        EXPECT_FALSE(target.Listener().Has("close")) << "the connection stays";

        // The dropped train ends with its last piece; the next payload arrives whole.
        const Bytes payload = Pattern(4, 50);
        // Continues at 3001 and closes the dropped train. Without it the payload at 3002 would be
        // taken as the rest of that train and be lost too.
        target.far.SendData(3001, RUDPPacket::kAck, Bytes{'e'});
        target.far.SendData(3002, RUDPPacket::kAck, payload);
        ASSERT_TRUE(target.harness.RunUntil([&] { return !target.Listener().payloads.empty(); }, 50));
        // Exactly one payload: the dropped train left nothing behind, neither as a delivery of its
        // own nor in front of this one.
        EXPECT_EQ(target.Listener().payloads, std::vector<Bytes>{payload});
    }
}

TEST(RUDPHostileTest, ATrainAtTheFragmentLimitArrivesWholeAndOneBeyondIsDropped)
{
    struct Case
    {
        // Counts the pieces before the closing one. A value of 10 means eleven datagrams, ten of 3
        // bytes and a last of one, which arrive as a single payload of 31 bytes.
        std::size_t fragments;
        bool delivered;
    };
    for (const Role& role : kRoles)
    {
        for (const Case c : {Case{10, true}, Case{11, false}})
        {
            SCOPED_TRACE(std::string(role.name) + ", " + std::to_string(c.fragments) + " fragments");
            nolva::test::LogCapture log;
            Target target;
            auto config = std::make_shared<message::MessageChannelConfig>();
            config->m_maxBodyBytes = 10 * 1264 - 4;
            ASSERT_TRUE(target.Open(role, config));
            Bytes whole;
            for (std::size_t i = 0; i < c.fragments; ++i)
            {
                const Bytes piece = Pattern(i, 3);
                whole.insert(whole.end(), piece.begin(), piece.end());
                target.far.SendData(static_cast<std::uint16_t>(1 + i), 0x82, piece);
            }
            const Bytes last{'z'};
            whole.push_back('z');
            target.far.SendData(static_cast<std::uint16_t>(1 + c.fragments), RUDPPacket::kAck, last);
            target.harness.Run(20);
            EXPECT_EQ(target.Listener().payloads.size(), c.delivered ? 1u : 0u);
            // The size check above does not stop the test when it fails, so front() is guarded
            // against an empty list.
            if (c.delivered && !target.Listener().payloads.empty())
            {
                EXPECT_EQ(target.Listener().payloads.front(), whole);
            }
            // The message must appear when the train is dropped and must not appear when it is
            // delivered, so a limit set one too low is noticed as well.
            EXPECT_EQ(log.Contains("reliable-UDP payload dropped: more than 10 fragments"), !c.delivered);
        }
    }
}

TEST(RUDPHostileTest, UnreliablePacketsBeforeTheValidationWaitForItUpToTheirLimit)
{
    struct Case
    {
        std::size_t sent;
        std::size_t delivered;
    };
    // Below the limit, exactly at it, and three beyond it.
    for (const Case c :
         {Case{2, 2}, Case{RUDPSocketChannel::kMaxHeldUnreliable, RUDPSocketChannel::kMaxHeldUnreliable},
          Case{RUDPSocketChannel::kMaxHeldUnreliable + 3, RUDPSocketChannel::kMaxHeldUnreliable}})
    {
        SCOPED_TRACE(c.sent);
        Harness harness;
        auto serverListener = std::make_shared<ServerRecorder>();
        auto server = harness.Listen(serverListener);
        ASSERT_TRUE(server->IsConnected());
        HandDriven far;
        ASSERT_TRUE(far.OpenAsClient(harness, server->GetLocalAddress().GetPort()));
        std::vector<Bytes> sent;
        for (std::size_t i = 0; i < c.sent; ++i)
        {
            sent.push_back(Pattern(i, 12));
            ASSERT_TRUE(far.SendUnreliable(sent.back()));
        }
        harness.Run(10);
        ASSERT_EQ(serverListener->peers.size(), 1u);
        EXPECT_TRUE(serverListener->peers[0]->payloads.empty()) << "nothing before the validation";
        // The pure acknowledgement of the SYN+ACK validates the peer.
        ASSERT_TRUE(far.SendData(0, RUDPPacket::kAck, {}));
        harness.Run(3);
        // Cuts the expectation to the packets that fit. Once the limit is reached the newcomers
        // are dropped and the earlier ones kept, so the three extra are the last three sent.
        sent.resize(c.delivered);
        EXPECT_EQ(serverListener->peers[0]->payloads, sent) << "the first ones, in order";
    }
}

// What one packet of `payload` bytes held ahead of a gap is charged.
std::size_t ChargeOf(std::size_t payload)
{
    // The fixed overhead is charged on top of the bytes, so that many tiny packets cannot slip
    // under a byte limit while costing far more memory than their payload.
    return RUDPPacket::kSequencedHeaderLength + payload + RUDPSettings::kHeldPacketOverheadBytes;
}

TEST(RUDPHostileTest, AnOutOfOrderFloodHoldsAtMostTheOutOfOrderLimit)
{
    const Bytes small = Pattern(5, 20);
    struct Case
    {
        const char* name;
        std::size_t bytes; // 0: the default
        std::size_t packets;
        std::size_t held;
    };
    // Each case makes one limit bite at 100 packets. The first sets room for exactly 100 charges
    // and leaves the packet limit at its default; the second does the reverse.
    const Case cases[] = {
        {"a byte limit of 100 packets", 100 * ChargeOf(small.size()),
         RUDPSettings::kDefaultMaxOutOfOrderPackets, 100},
        {"a packet limit of 100", 0, 100, 100},
    };
    for (const Role& role : kRoles)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(role.name) + ", " + c.name);
            RUDPSettings settings;
            if (c.bytes != 0)
            {
                settings.maxOutOfOrderBytes = c.bytes;
            }
            settings.maxOutOfOrderPackets = c.packets;
            Target target(settings);
            ASSERT_TRUE(target.Open(role, nullptr));
            const std::int64_t before = BuffersInUse();
            std::int64_t peak = before;
            std::size_t heldPeak = 0;
            // Number 1 never comes: everything from 2 on waits behind the gap.
            target.Flood(c.held + 1500,
                         [&](std::size_t i)
                         {
                             // Numbers 2 to 1601 are sent. Those from 2 to 101 fill the limit and
                             // the later ones find no room. Their acknowledgement also validates a
                             // server's peer.
                             target.far.SendData(static_cast<std::uint16_t>(2 + i), RUDPPacket::kAck, small);
                             peak = std::max(peak, BuffersInUse());
                             heldPeak = std::max(heldPeak, target.Layer().GetOutOfOrderBytes());
                         });
            EXPECT_EQ(target.Layer().GetOutOfOrderCount(), c.held);
            // Equality shows both halves of the rule: the limit is used to the full, and no sample
            // finds it exceeded.
            EXPECT_EQ(heldPeak, c.held * ChargeOf(small.size()));
            EXPECT_LE(peak - before, 8) << "each held packet is a copy of its own size, not a pool buffer";
            EXPECT_TRUE(target.Listener().payloads.empty());
            // The gap filled, the held packets follow in order.
            target.far.SendData(1, RUDPPacket::kAck, small);
            ASSERT_TRUE(target.harness.RunUntil(
                [&] { return target.Listener().payloads.size() == 1 + c.held; }, 100));
            EXPECT_EQ(target.Layer().GetOutOfOrderBytes(), 0u);
        }
    }
}

TEST(RUDPHostileTest, ThePeersOfAServerHoldNoMoreAheadOfTheirGapsThanTheServerBudget)
{
    const Bytes small = Pattern(6, 20);
    const std::size_t charge = ChargeOf(small.size());
    RUDPSettings settings;
    settings.maxOutOfOrderBytes = 100 * charge;
    // Two peers at their own limit would need 200 charges, so the shared budget of 150 has to stop
    // the second one halfway.
    settings.maxOutOfOrderBytesPerServer = 150 * charge;
    Harness harness(settings);
    auto serverListener = std::make_shared<ServerRecorder>();
    auto server = harness.Listen(serverListener);
    ASSERT_TRUE(server->IsConnected());
    const std::uint16_t port = server->GetLocalAddress().GetPort();
    std::vector<HandDriven> far(3);
    for (HandDriven& end : far)
    {
        // The far ends are opened one after another, each waiting for its SYN+ACK, so index i here
        // and peer i in the listener are the same connection.
        ASSERT_TRUE(end.OpenAsClient(harness, port));
    }
    ASSERT_TRUE(harness.RunUntil([&] { return serverListener->peers.size() == far.size(); }, 10));
    std::size_t peak = 0;
    // The peers flood in turn rather than together, which makes the division predictable: the
    // first takes 100 charges, the second the remaining 50, and the third finds nothing left.
    for (HandDriven& end : far)
    {
        for (std::size_t i = 0; i < 200; ++i)
        {
            end.SendData(static_cast<std::uint16_t>(2 + i), RUDPPacket::kAck, small);
            if (i % 64 == 63)
            {
                harness.Run(80);
                peak = std::max(peak, server->GetOutOfOrderBytes());
            }
        }
        harness.Run(200);
        peak = std::max(peak, server->GetOutOfOrderBytes());
    }
    EXPECT_EQ(peak, settings.maxOutOfOrderBytesPerServer);
    std::vector<std::size_t> held;
    for (std::size_t i = 0; i < far.size(); ++i)
    {
        held.push_back(std::static_pointer_cast<RUDPSocketChannel>(serverListener->Peer(i))
                           ->GetLayer()
                           ->GetOutOfOrderCount());
    }
    EXPECT_EQ(held, (std::vector<std::size_t>{100, 50, 0})) << "each within its own limit, first come";

    SCOPED_TRACE("a peer that ends gives its share back");
    // Closing this peer returns its 100 charges, so 50 remain in use and 100 are free again.
    serverListener->Peer(0)->Close();
    harness.Run(3);
    EXPECT_EQ(server->GetOutOfOrderBytes(), 50 * charge);
    // The third peer held nothing, so number 1 is simply next in line and is delivered. The 64
    // packets from 300 on then wait behind the gap at 2, and 50 + 64 = 114 charges stay within the
    // budget of 150.
    far[2].SendData(1, RUDPPacket::kAck, small);
    for (std::size_t i = 0; i < 64; ++i)
    {
        far[2].SendData(static_cast<std::uint16_t>(300 + i), RUDPPacket::kAck, small);
    }
    harness.Run(200);
    EXPECT_EQ(server->GetOutOfOrderBytes(), (50 + 64) * charge);
}

// An opening SYN with `tail` bytes after its header.
Bytes SynWithTail(std::size_t tail)
{
    Bytes syn = SynBytes();
    // The tail enlarges what the server has received from this address and with it what it may
    // answer: 25 header bytes and a tail of 943 make 968.
    syn.insert(syn.end(), tail, 'j');
    // The checksum spans the whole datagram, the tail too.
    syn[RUDPPacket::kSynHeaderLength - 2] = 0;
    // The last two header bytes still hold the checksum of the bare SYN; both must be cleared or
    // the old value would enter the new sum.
    syn[RUDPPacket::kSynHeaderLength - 1] = 0;
    const std::uint16_t sum = RUDPPacket::Checksum(syn.data(), syn.size());
    syn[RUDPPacket::kSynHeaderLength - 2] = static_cast<char>(sum >> 8);
    syn[RUDPPacket::kSynHeaderLength - 1] = static_cast<char>(sum & 0xff);
    return syn;
}

TEST(RUDPHostileTest, AnUnvalidatedAddressGetsAtMostThreeTimesItsBytesAndHandsNothingUp)
{
    struct Case
    {
        const char* name;
        std::size_t synTail;    // bytes after the SYN's header
        int keepAlives;         // with an acknowledgement that does not cover the SYN+ACK
        bool dataAndUnreliable; // data packets that do not acknowledge the SYN+ACK either
    };
    const Case cases[] = {
        {"one SYN", 0, 0, false},
        {"one 968-byte SYN", 943, 0, false},
        {"a SYN and 20 keep-alives", 0, 20, false},
        {"a SYN and data without the acknowledgement", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Harness harness;
        auto serverListener = std::make_shared<ServerRecorder>();
        // Every peer is greeted with a long payload at once, as a server's session start might be.
        const Bytes greeting = Pattern(9, 3000);
        // Set before the SYN is sent, because the greeting is written from the connect event,
        // which comes while the peer is still half-open. It is captured by reference and has to
        // outlive the peers' connects.
        serverListener->configurePeer = [&greeting](Recorder& peer)
        {
            peer.onConnect = [&greeting](const SocketChannelEvent& event)
            { event.channel->Write(greeting.data(), greeting.size(), true); };
        };
        auto server = harness.Listen(serverListener);
        ASSERT_TRUE(server->IsConnected());
        const std::uint16_t port = server->GetLocalAddress().GetPort();
        RawUdp forged;
        const Bytes syn = SynWithTail(c.synTail);
        // Counted from the server's side: what it received from the address, against what it
        // answered. With 20 keep-alives of 8 bytes this grows from 25 to 185, which allows 555
        // bytes in answer.
        std::size_t received = syn.size();
        std::size_t answered = 0;
        const auto collect = [&]
        {
            for (const Bytes& datagram : forged.ReceiveAll())
            {
                answered += datagram.size();
            }
        };
        ASSERT_TRUE(forged.SendTo(port, syn));
        harness.Run(3);
        ASSERT_EQ(serverListener->peers.size(), 1u);
        // The first answers are read here rather than through collect, because the number of the
        // SYN+ACK must be taken from them.
        std::vector<Bytes> answers = forged.ReceiveAll();
        ASSERT_FALSE(answers.empty());
        for (const Bytes& datagram : answers)
        {
            answered += datagram.size();
        }
        ASSERT_EQ(FlagsOf(answers.front()), RUDPPacket::kSyn | RUDPPacket::kAck);
        const std::uint16_t synAck = U16At(answers.front(), RUDPPacket::kSequenceOffset);
        // One below the SYN+ACK's number, so it acknowledges something older and proves nothing
        // about having received the answer. The cast keeps it right when the number is 0.
        const std::uint16_t stale = static_cast<std::uint16_t>(synAck - 1);
        const std::uint16_t first = U16At(syn, RUDPPacket::kSequenceOffset);
        for (int i = 0; i < c.keepAlives; ++i)
        {
            const Bytes keepAlive = Sequenced(RUDPPacket::kKeepAlive, first, stale);
            ASSERT_TRUE(forged.SendTo(port, keepAlive));
            received += keepAlive.size();
            // Twenty rounds of 100 passes span two seconds, which leaves time for retransmissions;
            // the answers they bring are added to the total.
            harness.Run(100);
            collect();
        }
        if (c.dataAndUnreliable)
        {
            // Uses the next number expected, so the sequence gives no reason to hold this packet
            // back. The missing acknowledgement is what keeps it from the listener.
            const Bytes data =
                Sequenced(RUDPPacket::kAck, static_cast<std::uint16_t>(first + 1), stale, {}, Pattern(1, 30));
            const Bytes unreliable = Unsequenced(Pattern(2, 30));
            for (const Bytes& datagram : {data, unreliable})
            {
                ASSERT_TRUE(forged.SendTo(port, datagram));
                received += datagram.size();
            }
        }
        for (int i = 0; i < 60; ++i) // three seconds, past the handshake time-out
        {
            harness.Run(50);
            // Reads in each round so that late answers are counted and do not pile up in the
            // socket.
            collect();
        }
        EXPECT_LE(answered, 3 * received) << "received " << received;
        EXPECT_TRUE(serverListener->peers[0]->payloads.empty());
        EXPECT_EQ(server->GetPeerCount(), 0u) << "the half-open peer has ended";
    }
}

TEST(RUDPHostileTest, AValidatedClientGetsWhatItsPeerWroteBeforeValidationAtOnce)
{
    Harness harness;
    Pair pair;
    const Bytes greeting = Pattern(9, 3000);
    // Must be in place before OpenPair, which is where the peer connects and writes.
    pair.serverListener->configurePeer = [&greeting](Recorder& peer)
    {
        peer.onConnect = [&greeting](const SocketChannelEvent& event)
        { event.channel->Write(greeting.data(), greeting.size(), true); };
    };
    ASSERT_TRUE(OpenPair(harness, pair));
    const std::int64_t connected = harness.NowMs();
    // The client's acknowledgement goes out after its 20-ms delay; the greeting follows it at once rather
    // than at a retransmission scan.
    ASSERT_TRUE(harness.RunUntil([&] { return !pair.clientListener->payloads.empty(); }, 200));
    // Allows the 20-ms delay and as much again for the passes in both directions.
    EXPECT_LE(harness.NowMs() - connected, 40);
    EXPECT_EQ(pair.clientListener->payloads.front(), greeting);
}

TEST(RUDPHostileTest, DataWrittenBeforeValidationLeavesAtOnceWithinTheBudgetAndTheRestOnValidation)
{
    Harness harness;
    auto serverListener = std::make_shared<ServerRecorder>();
    // Three fragments (1272, 1272 and 480 bytes as datagrams); the SYN below allows 2904 bytes.
    const Bytes greeting = Pattern(9, 3000);
    serverListener->configurePeer = [&greeting](Recorder& peer)
    {
        peer.onConnect = [&greeting](const SocketChannelEvent& event)
        { EXPECT_TRUE(event.channel->Write(greeting.data(), greeting.size(), true)); };
    };
    auto server = harness.Listen(serverListener);
    ASSERT_TRUE(server->IsConnected());
    const std::uint16_t port = server->GetLocalAddress().GetPort();
    RawUdp far;
    // 968 bytes allow 2904 in answer. Two fragments take 2544, and the third would bring the total
    // to 3024 even without the SYN+ACK, so it has to wait.
    const Bytes syn = SynWithTail(943);
    ASSERT_TRUE(far.SendTo(port, syn));
    std::vector<Bytes> before;
    // The condition stays false on purpose: the run lasts its full 50 passes and gathers whatever
    // arrives, so an extra datagram would show up too.
    harness.RunUntil(
        [&]
        {
            for (Bytes& datagram : far.ReceiveAll())
            {
                before.push_back(std::move(datagram));
            }
            return false;
        },
        50);
    std::vector<std::size_t> sizes;
    std::size_t answered = 0;
    for (const Bytes& datagram : before)
    {
        sizes.push_back(PayloadOf(datagram));
        answered += datagram.size();
    }
    // The SYN+ACK, then the fragments that fit, without waiting for the validation.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 1264, 1264}));
    EXPECT_LE(answered, 3 * syn.size());
    ASSERT_FALSE(before.empty());
    const std::uint16_t synAck = U16At(before.front(), RUDPPacket::kSequenceOffset);

    SCOPED_TRACE("the acknowledgement of the SYN+ACK lets the rest go, once");
    const std::uint16_t own = U16At(syn, RUDPPacket::kSequenceOffset);
    // Repeats the SYN's number with no payload, so it validates the address and delivers nothing.
    ASSERT_TRUE(far.SendTo(port, Sequenced(RUDPPacket::kAck, own, synAck)));
    std::vector<std::size_t> after;
    harness.RunUntil(
        [&]
        {
            for (const Bytes& datagram : far.ReceiveAll())
            {
                // Leaves out datagrams without a payload, such as acknowledgements, because the
                // question is which data still goes out.
                if (PayloadOf(datagram) != 0)
                {
                    after.push_back(PayloadOf(datagram));
                }
            }
            return false;
        },
        20);
    // 3000 less twice 1264 leaves 472. A single entry means the two earlier fragments were not
    // sent again and the last was sent once.
    EXPECT_EQ(after, (std::vector<std::size_t>{472}));
    EXPECT_TRUE(serverListener->peers[0]->payloads.empty()) << "nothing came from the far end";
}

TEST(RUDPHostileTest, AfterABurstClosesThePoolHoldsNoMoreThanItsCap)
{
    Harness harness;
    Pair pair;
    ASSERT_TRUE(OpenPair(harness, pair));
    // 1800 packets kept for resend at once: more than the pool keeps idle.
    const Bytes payload = Pattern(3, 60 * 1264);
    for (int i = 0; i < 30; ++i)
    {
        // One write splits into 60 packets. No pass runs between the 30 writes, so no
        // acknowledgement can release any of the 1800 packets in the meantime.
        ASSERT_TRUE(pair.Peer()->Write(payload.data(), payload.size(), true));
    }
    // The final check depends on this: unless more buffers are out than the pool may keep, their
    // return could not show that the cap holds.
    EXPECT_GT(BuffersInUse(), static_cast<std::int64_t>(ReliableUdpBufferPool::kMaxIdle));
    pair.client->Close();
    // Waits until the peer itself has detached, so that the burst it kept for resend is released
    // before the server is closed.
    ASSERT_TRUE(harness.RunUntil([&] { return pair.PeerListener()->Has("detach"); }, 100));
    pair.server->Close();
    harness.Run(3);
    // Drops the remaining references, the processor last, so that buffers still held by these
    // objects go back to the pool before it is counted.
    pair.client.reset();
    pair.server.reset();
    harness.processor.reset();
    EXPECT_LE(ReliableUdpBufferPool::GetInstance().IdleCount(), ReliableUdpBufferPool::kMaxIdle);
    // Equality asks for more than the bound above: returned buffers are kept for reuse up to the
    // cap, and those beyond it do not stay idle in the pool.
    EXPECT_EQ(ReliableUdpBufferPool::GetInstance().IdleCount(), ReliableUdpBufferPool::kMaxIdle)
        << "the burst filled the pool to its cap, no further";
}

} // namespace
} // namespace nolva::net::channel::test
