// How the reliability layer repairs loss: cumulative and delayed acknowledgements, EAKs, keep-alives and
// their answers, the re-armed retransmission scan and its give-up rule, the idle time-out, 16-bit
// wrap-around and the out-of-order store.
#include "net/channel/ReliabilityLayer.h"

#include "support/ReliabilityTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolva::net::channel::test
{
namespace
{

using Layer = ReliabilityLayer;

// Steps a simulated clock to the exact millisecond at which a timer should act and checks the send
// queue just before and just after. The tests start from a connected or accepting layer, then
// lose, repeat or reorder packets by choosing which numbers they feed in. Draining the queue
// between steps means that a check sees what was sent since the last one. Filtering by flags sets
// aside packets of other timers, such as keep-alives that fall due at the same moment.
class ReliabilityLayerRecoveryTest : public LayerFixture
{
protected:
    // Builds n reliable packets "p0", "p1", ... and forgets them as sent.
    std::vector<std::uint16_t> SendReliable(int n)
    {
        std::vector<std::uint16_t> numbers;
        for (int i = 0; i < n; ++i)
        {
            const std::string payload = "p" + std::to_string(i);
            EXPECT_TRUE(m_layer->BuildPacket(payload.data(), payload.size(), true, false));
            // Building a packet advances the local sequence, so this reads back the number the
            // packet has just been given.
            numbers.push_back(m_layer->GetLocalSequence());
        }
        return numbers;
    }

    static std::vector<std::uint16_t> Sequences(const std::vector<Parsed>& packets)
    {
        std::vector<std::uint16_t> out;
        for (const Parsed& p : packets)
        {
            out.push_back(p.sequence);
        }
        return out;
    }
};

TEST_F(ReliabilityLayerRecoveryTest, CumulativeAcknowledgementWithinTheSentWindowOnly)
{
    Connect(100);
    SendReliable(3); // 101, 102, 103
    struct Step
    {
        const char* name;
        std::uint16_t ack;
        std::uint16_t lastAcknowledged;
        std::size_t kept;
    };
    // An acknowledgement counts when it is newer than the last one and not past the newest number
    // sent, 103. Comparing with the last one alone is not enough: 100 + 0x7fff still passes as
    // newer than 100.
    const Step steps[] = {
        {"beyond anything sent is ignored", 200, 100, 3},
        {"far beyond, as if newer by 0x7fff", 100 + 0x7fff, 100, 3},
        {"old is ignored", 50, 100, 3},
        {"inside the window", 102, 102, 1},
        {"the same again changes nothing", 102, 102, 1},
        {"the rest", 103, 103, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 5, s.ack)));
        EXPECT_EQ(m_layer->GetLastAcknowledged(), s.lastAcknowledged);
        EXPECT_EQ(m_layer->GetUnacknowledgedCount(), s.kept);
    }
}

TEST_F(ReliabilityLayerRecoveryTest, SequenceNumbersWrapFrom65535ToZero)
{
    Connect(65534, 65534);
    EXPECT_EQ(SendReliable(3), (std::vector<std::uint16_t>{65535, 0, 1}));
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 65534, 0)));
    EXPECT_EQ(m_layer->GetUnacknowledgedCount(), 1u) << "65535 and 0 acknowledged across the wrap";
    EXPECT_TRUE(m_layer->IsKept(1));

    EXPECT_TRUE(ReceiveData(65535, "a"));
    EXPECT_TRUE(ReceiveData(0, "b"));
    // 2 is ahead of the missing 1 and must be held, although the numbers have just wrapped; 1 then
    // releases it.
    EXPECT_FALSE(ReceiveData(2, "d"));
    EXPECT_TRUE(ReceiveData(1, "c"));
    ASSERT_EQ(m_layer->GetDeliveryQueue().size(), 1u);
    EXPECT_EQ(Unread(m_layer->GetDeliveryQueue().front()), "d");
    EXPECT_EQ(m_layer->GetRemoteSequence(), 2);
}

TEST_F(ReliabilityLayerRecoveryTest, DelayedAcknowledgement)
{
    Accept();
    EXPECT_TRUE(ReceiveData(6, "a"));
    EXPECT_FALSE(ReceiveData(6, "a")) << "a duplicate while the acknowledgement is pending";
    Advance(19);
    EXPECT_TRUE(Drain().empty());
    Advance(1);
    std::vector<Parsed> sent = Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, RUDPPacket::kAck);
    EXPECT_EQ(sent[0].acknowledgement, 6);
    EXPECT_TRUE(sent[0].payload.empty());

    // Packet 6 has already been acknowledged, so the repeat is discarded and starts no new delay.
    EXPECT_FALSE(ReceiveData(6, "a"));
    Advance(50);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kAck).empty()) << "nothing new to acknowledge";

    // Outgoing data carries the acknowledgement: no pure one follows.
    EXPECT_TRUE(ReceiveData(7, "b"));
    // Building data copies the newest remote number into the header and cancels the pending pure
    // acknowledgement.
    const RUDPPacketPtr reply = m_layer->BuildPacket("r", 1, true, false);
    EXPECT_EQ(Parse(reply).acknowledgement, 7);
    Advance(50);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kAck).empty());
}

TEST_F(ReliabilityLayerRecoveryTest, GapIsNamedByOneEakAndFilledInOnePass)
{
    Accept(); // remote sequence 5
    EXPECT_FALSE(ReceiveData(7, "seven"));
    Advance(19);
    EXPECT_TRUE(Drain().empty());
    Advance(1);
    std::vector<Parsed> sent = Drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].flags, RUDPPacket::kEak);
    EXPECT_EQ(sent[0].eakNumbers, std::vector<std::uint16_t>{6});
    // The acknowledgement stays at 5 although 7 has arrived, because it states the last number
    // received without a gap.
    EXPECT_EQ(sent[0].acknowledgement, 5);
    EXPECT_TRUE(sent[0].checksumOk);

    // Crafted by hand to keep hold of the packet, since its own payload is read from it and not
    // from the delivery queue.
    const RUDPPacketPtr six = Craft(RUDPPacket::kAck, 6, 100, {}, "six");
    EXPECT_TRUE(m_layer->OnReceive(six));
    EXPECT_EQ(Unread(six), "six");
    ASSERT_EQ(m_layer->GetDeliveryQueue().size(), 1u);
    EXPECT_EQ(Unread(m_layer->GetDeliveryQueue().front()), "seven");
    EXPECT_EQ(m_layer->GetRemoteSequence(), 7);
    Advance(1000);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kEak).empty()) << "the EAK timer went with the gap";
}

TEST_F(ReliabilityLayerRecoveryTest, EakListsTheFirstTwentyOfMoreGapsAndRepeatsEachRetransmitTimeout)
{
    Accept(); // remote sequence 5: 6, 8, 10, ... are missing
    // Sends the odd numbers 7 to 57, which leaves 26 gaps, the even numbers 6 to 56. That is more
    // than the 20 one EAK lists.
    for (std::uint16_t s = 7; s <= 7 + 2 * 25; s += 2)
    {
        EXPECT_FALSE(ReceiveData(s, "x"));
    }
    Advance(20);
    std::vector<Parsed> eaks = OfFlags(Drain(), RUDPPacket::kEak);
    ASSERT_EQ(eaks.size(), 1u);
    std::vector<std::uint16_t> first20;
    // Collects 6 to 44. Twenty numbers of two bytes after the 8-byte header make the 48 bytes
    // expected below.
    for (std::uint16_t s = 6; first20.size() < 20; s += 2)
    {
        first20.push_back(s);
    }
    EXPECT_EQ(eaks[0].eakNumbers, first20);
    EXPECT_EQ(eaks[0].headerLength, 48u);

    // Fills the first gap and releases 7 with it, but other gaps remain, so the repeat stays due
    // 250 ms after the first EAK. The list is made anew at that time and starts at 8.
    EXPECT_TRUE(ReceiveData(6, "x"));
    Advance(249);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kEak).empty());
    Advance(1);
    eaks = OfFlags(Drain(), RUDPPacket::kEak);
    ASSERT_EQ(eaks.size(), 1u);
    EXPECT_EQ(eaks[0].eakNumbers.front(), 8);
    EXPECT_EQ(eaks[0].acknowledgement, 7);
}

TEST_F(ReliabilityLayerRecoveryTest, ReceivedEakResendsTheKeptPacketsItNames)
{
    Connect(100, 5);
    SendReliable(3); // 101..103
    // Moves the remote sequence on after the three packets were built with 5 in their
    // acknowledgement field, so a resend without rewriting would show the old number.
    EXPECT_TRUE(ReceiveData(6, "in"));
    Bytes list;
    for (const std::uint16_t s : {103, 999, 101})
    {
        PutU16(list, s);
    }
    // The list is followed in the order given, so 103 goes out before 101.
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kEak, 6, 100, list)));
    const std::vector<Parsed> sent = OfFlags(Drain(), RUDPPacket::kAck);
    EXPECT_EQ(Sequences(sent), (std::vector<std::uint16_t>{103, 101})) << "999 is not kept";
    for (const Parsed& p : sent)
    {
        EXPECT_EQ(p.acknowledgement, 6) << "the acknowledgement field is rewritten";
        EXPECT_TRUE(p.checksumOk);
    }
}

TEST_F(ReliabilityLayerRecoveryTest, KeepAliveFlowsOnlyAfterAnIntervalWithoutData)
{
    Connect();
    Advance(200);
    // An unreliable packet postpones the keep-alive as well. Built at 200 ms, it moves the next
    // one from 250 to 450 ms.
    m_layer->BuildPacket("d", 1, false, false);
    Advance(249);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kKeepAlive).empty());
    Advance(1);
    EXPECT_EQ(OfFlags(Drain(), RUDPPacket::kKeepAlive).size(), 1u);
    Advance(250);
    EXPECT_EQ(OfFlags(Drain(), RUDPPacket::kKeepAlive).size(), 1u);
}

TEST_F(ReliabilityLayerRecoveryTest, KeepAliveWaitsAQuietIntervalAfterTheLastOfAStreamOfData)
{
    Connect();
    for (int i = 0; i < 10; ++i)
    {
        Run(100);
        m_layer->BuildPacket("d", 1, false, false); // t = 100, 200, .. 1000
    }
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kKeepAlive).empty());
    // The last packet was built at 1000 ms, so the keep-alive is due at 1250 ms, however many
    // packets came before it.
    Run(249);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kKeepAlive).empty());
    Run(1);
    EXPECT_EQ(OfFlags(Drain(), RUDPPacket::kKeepAlive).size(), 1u);
}

TEST_F(ReliabilityLayerRecoveryTest, KeepAliveIsAnsweredWithEveryUnacknowledgedPacketInOrder)
{
    Connect(65533, 5); // sends 65534, 65535, 0, 1: numeric order is not sequence order
    SendReliable(4);
    // The acknowledgement it carries is applied first, so 65534 is dropped and not resent. Sorting
    // the rest by value would put 0 and 1 before 65535.
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kKeepAlive, 5, 65534)));
    EXPECT_EQ(Sequences(Drain()), (std::vector<std::uint16_t>{65535, 0, 1}));
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kKeepAlive, 5, 1)));
    EXPECT_TRUE(Drain().empty()) << "nothing left to resend";
    EXPECT_EQ(m_layer->GetUnacknowledgedCount(), 0u);
}

TEST_F(ReliabilityLayerRecoveryTest, LostPacketIsResentAtEveryScan)
{
    Connect();
    SendReliable(1); // 101, deadline 250 ms from now
    for (int scan = 1; scan <= 3; ++scan)
    {
        SCOPED_TRACE(scan);
        // The scan arms itself again after each resend, so a packet whose resends are lost as well
        // keeps being repeated.
        Advance(250);
        EXPECT_EQ(Sequences(OfFlags(Drain(), RUDPPacket::kAck)), std::vector<std::uint16_t>{101});
    }
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 5, 101)));
    Advance(250);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kAck).empty());
}

TEST_F(ReliabilityLayerRecoveryTest, ScanResendsAtMostFiveInSequenceOrder)
{
    Connect(65532);
    // Eight packets are overdue at the scan, and the oldest five go out: 65533, 65534, 65535, 0
    // and 1. The remaining 2, 3 and 4 have to wait.
    SendReliable(8); // 65533 .. 4
    Advance(250);
    EXPECT_EQ(Sequences(OfFlags(Drain(), RUDPPacket::kAck)),
              (std::vector<std::uint16_t>{65533, 65534, 65535, 0, 1}));
}

TEST_F(ReliabilityLayerRecoveryTest, ScanStopsAtTheFirstPacketNotYetDue)
{
    Connect();
    SendReliable(1); // 101 due at 250
    Advance(100);
    SendReliable(1); // 102 due at 350
    // Brings the clock to 250 ms, when 101 is due and 102 has 100 ms left.
    Advance(150);
    EXPECT_EQ(Sequences(OfFlags(Drain(), RUDPPacket::kAck)), std::vector<std::uint16_t>{101});
}

TEST_F(ReliabilityLayerRecoveryTest, ScanGivesUpIdleTimeoutAfterADeadline)
{
    struct Case
    {
        const char* name;
        std::uint16_t idleUnits;
        int closesAt1250;
        int closesAt1500;
    };
    // Scans run every 250 ms. At 1250 ms the packet is exactly 1000 ms past its deadline of 250
    // ms, which is not yet too long; the next scan, at 1500 ms, gives up.
    const Case cases[] = {
        {"idle 1000 ms", 10, 0, 1},
        {"idle 0 never gives up", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and not to the layer, so a new connection does not
        // clear it.
        m_closes = 0;
        WireParameters p;
        p.keepAliveInterval = 0; // no idle timer: only the scan can end the connection
        p.idleTimeout = c.idleUnits;
        Connect(100, 5, p);
        SendReliable(1); // deadline at 250 ms
        Run(1250);
        EXPECT_EQ(m_closes, c.closesAt1250);
        Run(250);
        EXPECT_EQ(m_closes, c.closesAt1500);
        Run(5000);
        EXPECT_EQ(m_closes, c.closesAt1500) << "onClose runs at most once";
    }
}

TEST_F(ReliabilityLayerRecoveryTest, IdleTimeoutEndsASilentConnection)
{
    Connect();
    Run(3000);
    // Restarts the idle time, so the connection ends 5000 ms after this datagram, at 8000 ms, and
    // not at 5000 ms from the start.
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kKeepAlive, 5, 100)));
    Run(4999);
    EXPECT_EQ(m_closes, 0);
    Advance(1);
    EXPECT_EQ(m_closes, 1);
}

TEST_F(ReliabilityLayerRecoveryTest, EveryGoodDatagramPostponesTheIdleTimeout)
{
    Connect();
    for (int i = 0; i < 8; ++i) // a keep-alive every second for 8 s, beyond the 5-s time-out
    {
        Run(1000);
        // Carries the same numbers each time. The idle time restarts for a good datagram even if
        // it brings nothing new.
        EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kKeepAlive, 5, 100)));
    }
    EXPECT_EQ(m_closes, 0);
    Run(4999);
    EXPECT_EQ(m_closes, 0);
    Run(1);
    EXPECT_EQ(m_closes, 1);
}

TEST_F(ReliabilityLayerRecoveryTest, ZeroKeepAliveOrIdleDisablesBoth)
{
    // The first value is the keep-alive interval in ms and the second the idle time-out in 100-ms
    // units. One zero is enough to turn off both timers.
    for (const WireParameters& p :
         {WireParameters{0, 50, 20, 20, 250, 200, 0, 0}, WireParameters{250, 0, 20, 20, 250, 200, 0, 0}})
    {
        m_closes = 0;
        Connect(100, 5, p);
        // Four times the default idle time-out of 5 s, so a timer left running would show.
        Run(20000);
        EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kKeepAlive).empty());
        EXPECT_EQ(m_closes, 0);
    }
}

TEST_F(ReliabilityLayerRecoveryTest, OutOfOrderStoreIsCapped)
{
    Accept();
    const std::string full(1264, 'f');
    // Two full datagrams, each charged its bytes and the bookkeeping.
    m_layer->SetOutOfOrderLimit(
        2 * (RUDPPacket::kSequencedHeaderLength + full.size() + RUDPSettings::kHeldPacketOverheadBytes));
    // 7 and 8 fill the store and 9 is dropped. The return value is false for all three, so the
    // count below is what shows the drop.
    for (std::uint16_t s = 7; s <= 9; ++s)
    {
        EXPECT_FALSE(ReceiveData(s, full));
    }
    EXPECT_EQ(m_layer->GetOutOfOrderCount(), 2u);
    EXPECT_TRUE(ReceiveData(6, "x"));
    EXPECT_EQ(m_layer->GetDeliveryQueue().size(), 2u);
    EXPECT_EQ(m_layer->GetRemoteSequence(), 8);
    m_layer->GetDeliveryQueue().clear();
    EXPECT_TRUE(ReceiveData(9, full)) << "the dropped packet is taken when it comes again";
}

TEST_F(ReliabilityLayerRecoveryTest, DuplicateOutOfOrderKeepsTheFirstCopy)
{
    Accept();
    EXPECT_FALSE(ReceiveData(7, "first"));
    // The number is already in the store, so the later copy is discarded and the held payload is
    // not replaced.
    EXPECT_FALSE(ReceiveData(7, "second"));
    EXPECT_TRUE(ReceiveData(6, "x"));
    ASSERT_EQ(m_layer->GetDeliveryQueue().size(), 1u);
    EXPECT_EQ(Unread(m_layer->GetDeliveryQueue().front()), "first");
}

} // namespace
} // namespace nolva::net::channel::test
