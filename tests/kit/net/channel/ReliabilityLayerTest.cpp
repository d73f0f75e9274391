// The reliability layer fed crafted datagrams: what it accepts, delivers and drops, the handshake on
// both sides with its SYN parameters, the SYN resend and the connect time-out.
#include "net/channel/ReliabilityLayer.h"

#include "support/ReliabilityTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace nolva::net::channel::test
{
namespace
{

using Layer = ReliabilityLayer;

// The fixture adds nothing to LayerFixture; the separate name only groups the receive cases.
// GoogleTest builds a new fixture object for each TEST_F, so m_layer, the clock and the counters
// m_closes and m_connects start fresh per test. Rows of a table inside one test share them, which
// is why the loops below make a new layer for each row.
class ReliabilityLayerReceiveTest : public LayerFixture
{
};

// Every case runs on an accepting layer connected with the peer's first number 5 (so 6 is next in order)
// and its own first number 100.
TEST_F(ReliabilityLayerReceiveTest, DatagramsAreDeliveredOrDropped)
{
    const Bytes good = CraftBytes(RUDPPacket::kAck, 6, 100, {}, "abc");
    Bytes flipped = good;
    // Byte 9 is the 'b' of "abc" behind the 8-byte sequenced header. The flip turns it into 'f'
    // (0x62 to 0x66) while the checksum still belongs to "abc", so the header stays plausible and
    // only the checksum gives the damage away.
    flipped[9] ^= 0x04;
    Bytes shortHeader = CraftBytes(RUDPPacket::kAck, 6, 100, {}, "abc");
    // A sequenced header takes 8 bytes, so 7 is the largest length that is too short.
    shortHeader[1] = 7;
    Bytes longHeader = CraftBytes(RUDPPacket::kAck, 6, 100, {}, "abc");
    // The datagram holds 8 header bytes and 3 payload bytes, 11 in all, so a header length of 12
    // points past its end.
    longHeader[1] = 12;
    Bytes unsequencedHeaderTooShort = CraftUnsequencedBytes("xy");
    unsequencedHeaderTooShort[1] = 3;

    struct Case
    {
        const char* name;
        Bytes datagram;
        bool delivers;
        std::string payload;       // when delivered
        bool restartsIdle;         // a good checksum restarts the idle timer
        std::uint16_t remoteAfter; // remoteSequence afterwards
        // Packets held back because an earlier number is missing. They are neither delivered nor
        // lost, so remoteSequence must not move for them.
        std::size_t outOfOrderAfter;
    };
    // Order is judged by the 16-bit distance from the last delivered number, 5. For 0x8004 the
    // distance is 0x7fff, still ahead, so the packet is held; for 0x8005 it is 0x8000 and the
    // packet counts as old. Number 8 is held because 6 and 7 are missing. Rows with an intact
    // checksum restart the idle timer even when the packet itself is dropped.
    const Case cases[] = {
        {"reliable in order", good, true, "abc", true, 6, 0},
        {"fragment in order", CraftBytes(0x82, 6, 100, {}, "frag"), true, "frag", true, 6, 0},
        {"unreliable at once, never sequenced", CraftUnsequencedBytes("xy"), true, "xy", true, 5, 0},
        {"pure acknowledgement", CraftBytes(RUDPPacket::kAck, 6, 100), false, "", true, 5, 0},
        {"duplicate of the last delivered", CraftBytes(RUDPPacket::kAck, 5, 100, {}, "a"), false, "", true, 5,
         0},
        {"0x8000 ahead counts as old", CraftBytes(RUDPPacket::kAck, 0x8005, 100, {}, "a"), false, "", true, 5,
         0},
        {"ahead of a gap waits", CraftBytes(RUDPPacket::kAck, 8, 100, {}, "a"), false, "", true, 5, 1},
        {"0x7fff ahead waits", CraftBytes(RUDPPacket::kAck, 0x8004, 100, {}, "a"), false, "", true, 5, 1},
        {"unsequenced fragment flag", CraftBytes(RUDPPacket::kMoreFragments, 6, 100, {}, "a"), false, "",
         true, 5, 0},
        {"unknown flag bits", CraftBytes(0x22, 6, 100, {}, "a"), false, "", true, 5, 0},
        {"keep-alive", CraftBytes(RUDPPacket::kKeepAlive, 6, 100), false, "", true, 5, 0},
        {"SYN after the handshake", CraftBytes(RUDPPacket::kSyn, 6, 0, SynBlock({})), false, "", true, 5, 0},
        {"one bit of the payload wrong", flipped, false, "", false, 5, 0},
        {"one byte", Bytes{0x02}, false, "", false, 5, 0},
        {"empty", Bytes{}, false, "", false, 5, 0},
        {"3 bytes, flags 0, header length 4", Bytes{0x00, 0x04, 0xff}, false, "", false, 5, 0},
        {"sequenced header length 7", shortHeader, false, "", false, 5, 0},
        {"unsequenced header length 3", unsequencedHeaderTooShort, false, "", false, 5, 0},
        {"header longer than the datagram", longHeader, false, "", false, 5, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Accept();
        // At 4000 ms the idle timer has 1000 ms left. A datagram that restarts it moves the expiry
        // to 9000 ms, so the second Advance, to 5000 ms, tells the two kinds of row apart.
        Advance(4000);
        const RUDPPacketPtr packet = FromBytes(c.datagram);
        // OnReceive is called directly because the packet is needed again: on true, the payload is
        // read from the same object that was passed in.
        EXPECT_EQ(m_layer->OnReceive(packet), c.delivers);
        if (c.delivers)
        {
            EXPECT_EQ(Unread(packet), c.payload);
        }
        EXPECT_EQ(m_layer->GetRemoteSequence(), c.remoteAfter);
        EXPECT_EQ(m_layer->GetOutOfOrderCount(), c.outOfOrderAfter);
        // Dropping a datagram must not end the connection, not even a malformed one; what closes
        // below is the idle timer alone.
        EXPECT_EQ(m_closes, 0);
        Advance(1000); // idle time-out 5000 ms after the handshake, unless restarted
        EXPECT_EQ(m_closes, c.restartsIdle ? 0 : 1);
        // The counter belongs to the fixture and not to the layer, so a close counted in this row
        // would otherwise show up in the next one.
        m_closes = 0;
    }
}

TEST_F(ReliabilityLayerReceiveTest, ClosePacketCallsOnCloseOnceAndEndsReceiving)
{
    Accept();
    Bytes badClose = CraftBytes(RUDPPacket::kClose, 6, 100);
    // Byte 6 lies behind the flags, the header length and the two numbers. The packet therefore
    // still reads as a close, and only its checksum is wrong.
    badClose[6] ^= 1;
    EXPECT_FALSE(Receive(badClose));
    EXPECT_EQ(m_closes, 0);
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kClose, 6, 100)));
    EXPECT_EQ(m_closes, 1);
    // Number 6 would be next in order, so the refusal comes from the closed state and not from the
    // sequence check.
    EXPECT_FALSE(ReceiveData(6, "late"));
    // Four times the 5000 ms idle time-out, so a timer left running after the close would have
    // fired by now.
    Run(20000);
    EXPECT_EQ(m_closes, 1) << "neither the idle time-out nor the scan closes again";
    EXPECT_TRUE(Drain().empty());
}

TEST_F(ReliabilityLayerReceiveTest, CallbackMayDestroyTheLayer)
{
    // Builds a connected layer whose close callback resets the very pointer that owns it. The
    // destructor then runs while one of the layer's own methods is still on the stack, so after
    // the callback that method may not touch a member again. Both ways into the callback are
    // tried: a close packet and the idle time-out.
    const auto destroyOnClose = [this]
    {
        m_layer = std::make_unique<Layer>(
            Layer::kAcceptingMode, [this] { m_layer.reset(); }, nullptr, m_clock.GetClock());
        // The SYN completes the handshake, without which neither the close packet nor the idle
        // timer would have a connection to end.
        ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn, 5, 0, SynBlock({}))));
    };
    destroyOnClose();
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kClose, 6, 0)));
    EXPECT_EQ(m_layer, nullptr);

    destroyOnClose();
    // The call goes through a plain pointer because m_layer becomes null while PollTimers is still
    // running.
    Layer* raw = m_layer.get();
    // Only the clock moves here, with no poll, so the PollTimers call below is the one that finds
    // the time-out expired.
    m_clock.AdvanceMilliseconds(5000);
    raw->PollTimers(); // the idle time-out destroys the layer inside its own poll
    EXPECT_EQ(m_layer, nullptr);
}

TEST_F(ReliabilityLayerReceiveTest, DataBeforeTheHandshakeIsDroppedButItsAcknowledgementCounts)
{
    Make(Layer::kConnectingMode);
    // The SYN takes number 100 and is kept until acknowledged; without it the acknowledgement
    // below would have nothing to release.
    m_layer->BuildSyn(false);
    EXPECT_FALSE(ReceiveData(6, "early", 100));
    EXPECT_FALSE(m_layer->IsKept(100)) << "the acknowledgement of the SYN was processed";
    EXPECT_FALSE(Receive(CraftUnsequencedBytes("early")));
    EXPECT_FALSE(m_layer->BuildPacket("x", 1, true, false)) << "nothing is sent before the handshake";
    // The dropped packet's number 6 must not become the starting point for ordering; that is set
    // by the peer's SYN.
    EXPECT_EQ(m_layer->GetRemoteSequence(), 0);
}

class ReliabilityLayerHandshakeTest : public LayerFixture
{
};

TEST_F(ReliabilityLayerHandshakeTest, AcceptingSideAnswersWithItsOwnParameters)
{
    ReliabilityParameters own;
    own.heartbeatInterval = 1500;
    own.heartbeatTimeout = 4501; // sent as 46
    Make(Layer::kAcceptingMode, 700, own);
    WireParameters peer;
    // Values that differ from the layer's own, so adopting them would show in GetParameters.
    peer.keepAliveInterval = 999;
    peer.retransmitTimeout = 999;
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn, 40, 0, SynBlock(peer))));
    EXPECT_TRUE(m_layer->IsConnected());
    EXPECT_EQ(m_connects, 1);
    EXPECT_EQ(m_layer->GetParameters(), own) << "the peer's parameters are not read";
    const std::vector<Parsed> sent = Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, RUDPPacket::kSyn | RUDPPacket::kAck);
    EXPECT_EQ(sent[0].headerLength, 25u);
    EXPECT_EQ(sent[0].sequence, 700);
    EXPECT_EQ(sent[0].acknowledgement, 40);
    EXPECT_TRUE(sent[0].checksumOk);
    // Bytes 19..22 of the SYN+ACK: heartbeat interval in ms, time-out in 100-ms units.
    const Bytes bytes = ToBytes(m_layer->BuildSyn(true));
    // Numbers travel high byte first: 1500 is 0x05dc. The time-out of 4501 ms is 45.01 units and
    // is rounded up to 46, so the peer never hears a shorter time than the one set.
    EXPECT_EQ((Bytes{bytes[19], bytes[20], bytes[21], bytes[22]}), (Bytes{0x05, 0xdc, 0x00, 46}));
    // The SYN+ACK is kept under the layer's first number because the peer has not acknowledged it
    // yet.
    EXPECT_TRUE(m_layer->IsKept(700));

    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn, 40, 0, SynBlock(peer))));
    EXPECT_TRUE(Drain().empty()) << "a second SYN is dropped";
    EXPECT_EQ(m_connects, 1);
}

TEST_F(ReliabilityLayerHandshakeTest, ConnectingSideAdoptsTheAnswersParameters)
{
    struct Case
    {
        const char* name;
        WireParameters wire;
        ReliabilityParameters expected;
    };
    // Takes the values in the order of the wire fields, but in milliseconds. The idle, spare and
    // heartbeat time-outs are 32 bits wide because 65535 units of 100 ms make 6553500 ms.
    const auto make = [](std::uint16_t ka, std::uint32_t idle, std::uint16_t ack, std::uint16_t eak,
                         std::uint16_t rto, std::uint32_t spare, std::uint16_t hbi, std::uint32_t hbt)
    { return ReliabilityParameters{ka, idle, ack, eak, rto, spare, hbi, hbt}; };
    // In the first row idle 70, spare 10 and heartbeat time-out 45 become 7000, 1000 and 4500 ms,
    // while the other fields are taken as they are. The floors differ on zero: a retransmit
    // time-out of 0 is raised, but a keep-alive interval of 0 stays 0 and only a small non-zero
    // one is raised.
    const Case cases[] = {
        {"all set", {300, 70, 30, 40, 500, 10, 1500, 45}, make(300, 7000, 30, 40, 500, 1000, 1500, 4500)},
        {"largest units",
         {65535, 65535, 1, 2, 3000, 65535, 65535, 65535},
         make(65535, 6553500, 1, 2, 3000, 6553500, 65535, 6553500)},
        {"retransmit time-out 0 is raised to the floor",
         {0, 0, 0, 0, 0, 0, 0, 0},
         make(0, 0, 0, 0, Layer::kMinRetransmitTimeout, 0, 0, 0)},
        {"keep-alive 1 ms is raised to the floor",
         {1, 50, 20, 20, 250, 200, 0, 0},
         make(Layer::kMinKeepAliveInterval, 5000, 20, 20, 250, 20000, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Connect(100, 5, c.wire);
        EXPECT_EQ(m_layer->GetParameters(), c.expected);
        EXPECT_EQ(m_layer->GetHeartbeatInterval(), c.expected.heartbeatInterval);
        EXPECT_EQ(m_layer->GetHeartbeatTimeout(), c.expected.heartbeatTimeout);
    }
}

TEST_F(ReliabilityLayerHandshakeTest, SynCarriesTheParametersInWireUnits)
{
    struct Case
    {
        std::uint32_t milliseconds;
        std::uint16_t units;
    };
    // Conversion rounds up and stops at 65535: 5001 gives 51 and 99 gives 1, but 0 stays 0.
    // 6553501 would round to 65536 and is capped. For 4294967295, adding 99 in 32 bits before
    // dividing would wrap to 98 and yield 0 units, so the rounding has to avoid that overflow.
    const Case cases[] = {{5000, 50}, {5001, 51},       {20000, 200},        {99, 1},
                          {0, 0},     {6553501, 65535}, {4294967295u, 65535}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.milliseconds);
        ReliabilityParameters p;
        p.idleTimeout = c.milliseconds;
        p.spareTimeout = c.milliseconds;
        p.heartbeatTimeout = c.milliseconds;
        Make(Layer::kConnectingMode, 100, p);
        const Bytes syn = ToBytes(m_layer->BuildSyn(false));
        ASSERT_EQ(syn.size(), 25u);
        const auto at = [&syn](std::size_t offset)
        { return static_cast<std::uint16_t>(syn[offset] << 8 | syn[offset + 1]); };
        EXPECT_EQ(syn[6], 2) << "version";
        // Offsets 9, 17 and 21 hold the idle, spare and heartbeat time-outs, the three fields sent
        // in 100-ms units.
        EXPECT_EQ(at(9), c.units);
        EXPECT_EQ(at(17), c.units);
        EXPECT_EQ(at(21), c.units);
    }
}

TEST_F(ReliabilityLayerHandshakeTest, ConnectingSideAcceptsAnySynAndIgnoresTheVersion)
{
    Make(Layer::kConnectingMode);
    m_layer->BuildSyn(false);
    Bytes shortSyn = CraftBytes(RUDPPacket::kSyn | RUDPPacket::kAck, 5, 100, SynBlock({}));
    // Byte 22 is the low byte of the heartbeat time-out, the last field before the checksum.
    // Removing it moves the checksum from bytes 23 and 24 to 22 and 23.
    shortSyn.erase(shortSyn.begin() + 22); // header 24 bytes
    shortSyn[1] = 24;
    // The checksum is computed anew with its own two bytes set to zero, so the shortened SYN is
    // intact and its length is the only ground for dropping it.
    const std::uint16_t checksum = [&]
    {
        Bytes z = shortSyn;
        z[22] = z[23] = 0;
        return InternetChecksum(z);
    }();
    shortSyn[22] = static_cast<std::uint8_t>(checksum >> 8);
    shortSyn[23] = static_cast<std::uint8_t>(checksum);
    EXPECT_FALSE(Receive(shortSyn));
    EXPECT_FALSE(m_layer->IsConnected()) << "a SYN header shorter than 25 bytes is dropped";
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn, 5, 100, SynBlock({}, 9))));
    EXPECT_TRUE(m_layer->IsConnected()) << "the ACK bit and the version play no part";
    EXPECT_EQ(m_connects, 1);
    EXPECT_EQ(m_layer->GetRemoteSequence(), 5);
    EXPECT_EQ(m_layer->GetUnacknowledgedCount(), 0u) << "the SYN+ACK acknowledged the SYN";
}

TEST_F(ReliabilityLayerHandshakeTest, FirstSequenceZeroWrapsLastAcknowledged)
{
    // The number before 0 is 65535, so an acknowledgement of 0 has to count as progress across the
    // wrap. Compared as plain integers it would look older, and the SYN would stay kept.
    Make(Layer::kConnectingMode, 0);
    m_layer->BuildSyn(false);
    EXPECT_TRUE(m_layer->IsKept(0));
    EXPECT_FALSE(Receive(CraftBytes(0x03, 9, 0, SynBlock({}))));
    EXPECT_EQ(m_layer->GetLastAcknowledged(), 0);
    EXPECT_FALSE(m_layer->IsKept(0));
}

TEST_F(ReliabilityLayerHandshakeTest, PureAcknowledgementOfTheSynAckOnlyWhenItsNumberIsNotZero)
{
    struct Case
    {
        std::uint16_t peerFirst;
        std::size_t acks;
    };
    for (const Case& c : {Case{0, 0}, Case{1000, 1}})
    {
        SCOPED_TRACE(c.peerFirst);
        Make(Layer::kConnectingMode);
        m_layer->BuildSyn(false);
        ASSERT_FALSE(Receive(CraftBytes(0x03, c.peerFirst, 100, SynBlock({}))));
        // At once, not after the ack delay: the accepting side waits for it before it sends data.
        const std::vector<Parsed> acks = OfFlags(Drain(), RUDPPacket::kAck);
        // By now a delayed acknowledgement would be due as well; the immediate one must have
        // settled it.
        Advance(20);
        EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kAck).empty()) << "once";
        ASSERT_EQ(acks.size(), c.acks);
        if (c.acks != 0)
        {
            EXPECT_EQ(acks[0].acknowledgement, c.peerFirst);
            // A pure acknowledgement uses up no number: it repeats 100, the number of the SYN.
            EXPECT_EQ(acks[0].sequence, 100);
        }
    }
}

TEST_F(ReliabilityLayerHandshakeTest, SynIsResentEveryRetransmitTimeoutUntilTheSynAck)
{
    Make(Layer::kConnectingMode);
    // With 0 the handshake does not fail at once: the SYN is still being resent 750 ms later.
    m_layer->SetConnectTimeout(0, nullptr);
    m_layer->BuildSyn(false);
    Advance(249);
    // BuildSyn hands the first SYN to its caller, so Drain shows only the resends made by the
    // timer.
    EXPECT_TRUE(Drain().empty());
    for (int i = 0; i < 3; ++i)
    {
        // Resends fall at 250, 500 and 750 ms; the interval stays the same and does not grow.
        Advance(i == 0 ? 1 : 250);
        const std::vector<Parsed> sent = Drain();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].flags, RUDPPacket::kSyn);
        EXPECT_EQ(sent[0].sequence, 100);
        EXPECT_TRUE(sent[0].checksumOk);
    }
    ASSERT_FALSE(Receive(CraftBytes(0x03, 0, 100, SynBlock({}))));
    Run(1000);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kSyn).empty());
    EXPECT_EQ(m_closes, 0);
}

TEST_F(ReliabilityLayerHandshakeTest, HandshakeFailsWith1005AfterTheConnectTimeout)
{
    std::vector<std::int32_t> failures;
    Make(Layer::kConnectingMode);
    m_layer->SetConnectTimeout(1000, [&failures](std::int32_t code) { failures.push_back(code); });
    m_layer->BuildSyn(false);
    Advance(999);
    EXPECT_TRUE(failures.empty());
    Advance(1);
    EXPECT_EQ(failures, std::vector<std::int32_t>{1005});
    // With a failure function set, the failed handshake is reported there and not through onClose,
    // so the owner hears of it once.
    EXPECT_EQ(m_closes, 0);
    // Clears the SYNs resent during the first second, so that the check below sees only what came
    // after the failure.
    Drain();
    Run(2000);
    EXPECT_TRUE(Drain().empty()) << "no SYN after the failure";
    // A late SYN+ACK cannot revive the attempt: the failure is final for this layer.
    EXPECT_FALSE(Receive(CraftBytes(0x03, 0, 100, SynBlock({}))));
    EXPECT_FALSE(m_layer->IsConnected());
    EXPECT_EQ(m_connects, 0);
    EXPECT_EQ(failures.size(), 1u);

    // Without a failure function the connection ends through onClose.
    Make(Layer::kConnectingMode);
    m_layer->BuildSyn(false);
    Advance(Layer::kDefaultConnectTimeout);
    EXPECT_EQ(m_closes, 1);
}

TEST_F(ReliabilityLayerHandshakeTest, BuildPacketRefusesWhatCannotBeSent)
{
    Connect();
    const std::string max(RUDPPacket::kMaxPayload, 'm');
    struct Case
    {
        const char* name;
        const char* data;
        std::size_t length;
        bool reliable;
        std::size_t datagram; // 0: no packet
    };
    // Both largest rows carry the same payload and differ by their headers: 1272 less 8 and 1268
    // less 4 are both 1264. The row with one byte too many still names readable memory, since a
    // std::string keeps a terminator behind its last character.
    const Case cases[] = {
        {"largest reliable", max.data(), max.size(), true, 1272},
        {"largest unreliable", max.data(), max.size(), false, 1268},
        {"one byte too many", max.data(), max.size() + 1, true, 0},
        {"zero bytes", max.data(), 0, true, 0},
        {"no data", nullptr, 4, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A number spent on a refused packet would never be sent, and the peer would hold back
        // what follows it.
        const std::uint16_t before = m_layer->GetLocalSequence();
        const RUDPPacketPtr packet = m_layer->BuildPacket(c.data, c.length, c.reliable, false);
        EXPECT_EQ(packet ? packet->WritePosition() : 0u, c.datagram);
        if (!packet)
        {
            EXPECT_EQ(m_layer->GetLocalSequence(), before) << "a refused packet leaves no gap";
        }
    }
}

} // namespace
} // namespace nolva::net::channel::test
