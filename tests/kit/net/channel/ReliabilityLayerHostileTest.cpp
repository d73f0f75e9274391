// The reliability layer against a hostile peer: an EAK that repeats numbers, a flood of out-of-order
// packets and what it may hold (alone and with a shared budget), and when the accepting side counts its peer
// as able to receive (validated).
#include "net/channel/ReliabilityLayer.h"

#include "net/channel/RUDPSettings.h"
#include "support/ReliabilityTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolva::net::channel::test
{
namespace
{

using Layer = ReliabilityLayer;

// Feeds the layer crafted datagrams that a misbehaving peer could send and checks what it resends,
// holds and believes. Most tests bring up a fresh layer, push packets past a gap or acknowledge
// chosen numbers, then read the counters and drain the send queue. Bytes held out of order are
// charged to the layer's own limit and, where one is set, to a budget shared between layers. On
// the accepting side, holding packets also depends on the peer having been validated by an
// acknowledgement of the SYN+ACK.
class ReliabilityLayerHostileTest : public LayerFixture
{
protected:
    // Keeps the order in which the packets were queued, so comparing the result checks the order
    // of sending as well as the numbers.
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

TEST_F(ReliabilityLayerHostileTest, AnEakResendsEachNamedPacketOnceHoweverOftenItRepeatsIt)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint16_t> listed;
        std::vector<std::uint16_t> resent;
    };
    // 123 is the longest list one EAK can carry: the header length is a single byte, and 8 + 2 *
    // 123 = 254 fits where one more number would make 256. The expected order is that of the first
    // mention in the list, not sequence order.
    const Case cases[] = {
        {"one number 123 times", std::vector<std::uint16_t>(123, 102), {102}},
        {"repeats spread out", {102, 101, 102, 103, 101, 103, 103}, {102, 101, 103}},
        {"unknown numbers among repeats", {999, 103, 999, 103}, {103}},
        {"no repeat", {103, 101}, {103, 101}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Connect(100, 5);
        for (int i = 0; i < 3; ++i) // 101..103
        {
            ASSERT_TRUE(m_layer->BuildPacket("p", 1, true, false));
        }
        Bytes list;
        for (const std::uint16_t s : c.listed)
        {
            PutU16(list, s);
        }
        // Acknowledges 100, which is before the three packets, so they are still kept and can be
        // resent. The clock stands still, so the retransmission scan adds nothing to the queue.
        EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kEak, 6, 100, list)));
        EXPECT_EQ(Sequences(OfFlags(Drain(), RUDPPacket::kAck)), c.resent);
    }
}

TEST_F(ReliabilityLayerHostileTest, TheOutOfOrderStoreHoldsAtMostItsLimitsAndAWholeWindowByDefault)
{
    // 6 is the gap; 7 onwards are ahead of it, as many as the sequence space allows past 5.
    constexpr std::size_t kWindow = ReliabilityLayer::kMaxOutstanding - 1;
    const std::string message(100, 'm'); // a 108-byte datagram
    // What one held packet costs: its whole datagram plus a fixed overhead for bookkeeping.
    // Without the overhead, a flood of tiny packets would be charged far less than the memory it
    // takes.
    const std::size_t charge =
        RUDPPacket::kSequencedHeaderLength + message.size() + RUDPSettings::kHeldPacketOverheadBytes;
    struct Case
    {
        const char* name;
        std::size_t bytes;   // 0: the default
        std::size_t packets; // 0: the default
        std::size_t sent;
        std::size_t held;
    };
    // The byte limit is inclusive: three charges fit a limit of exactly three, and one byte less
    // leaves room for two.
    const Case cases[] = {
        {"defaults: a whole window of 100-byte messages but the gap", 0, 0, kWindow, kWindow},
        {"a byte limit of three charges", 3 * charge, 0, 10, 3},
        {"a byte limit just short of three charges", 3 * charge - 1, 0, 10, 2},
        {"a packet limit of 3", 0, 3, 10, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new layer for each case, so a limit set in one case does not carry over to the next.
        Accept();
        if (c.bytes != 0)
        {
            m_layer->SetOutOfOrderLimit(c.bytes);
        }
        if (c.packets != 0)
        {
            m_layer->SetOutOfOrderPacketLimit(c.packets);
        }
        for (std::size_t i = 0; i < c.sent; ++i)
        {
            // False both for a packet that is held and for one that is dropped, since neither can
            // be delivered before 6; the counters below tell them apart. The cast lets the numbers
            // wrap past 65535.
            EXPECT_FALSE(ReceiveData(static_cast<std::uint16_t>(7 + i), message));
        }
        EXPECT_EQ(m_layer->GetOutOfOrderCount(), c.held);
        EXPECT_EQ(m_layer->GetOutOfOrderBytes(), c.held * charge);
        EXPECT_LE(m_layer->GetOutOfOrderBytes(),
                  c.bytes != 0 ? c.bytes : RUDPSettings::kDefaultMaxOutOfOrderBytes);
        // Packet 6 itself is handed back through the return value, so the delivery queue contains
        // just the packets it released. With three held, 7 to 9 follow and the remote sequence
        // becomes 9.
        EXPECT_TRUE(ReceiveData(6, "x"));
        ASSERT_EQ(m_layer->GetDeliveryQueue().size(), c.held) << "the held packets follow the gap in order";
        EXPECT_EQ(Unread(m_layer->GetDeliveryQueue().back()), message);
        EXPECT_EQ(m_layer->GetRemoteSequence(), static_cast<std::uint16_t>(6 + c.held));
        EXPECT_EQ(m_layer->GetOutOfOrderBytes(), 0u);
        m_layer->GetDeliveryQueue().clear();
        if (c.held < c.sent)
        {
            // The first packet dropped was not acknowledged: it is taken when the sender repairs it.
            EXPECT_TRUE(ReceiveData(static_cast<std::uint16_t>(7 + c.held), "r"));
        }
    }
}

TEST_F(ReliabilityLayerHostileTest, LayersThatShareABudgetHoldNoMoreThanItTogether)
{
    const std::string message(50, 'b');
    const std::size_t charge =
        RUDPPacket::kSequencedHeaderLength + message.size() + RUDPSettings::kHeldPacketOverheadBytes;
    // Room for five packets in all: the first layer takes four, which leaves one for the second
    // however many it is sent.
    const auto budget = std::make_shared<OutOfOrderBudget>(5 * charge);
    Accept();
    m_layer->SetOutOfOrderBudget(budget);
    for (std::uint16_t s = 7; s < 11; ++s) // 4 held
    {
        ReceiveData(s, message);
    }
    // Kept alive on the side, so that its four charges still count while a second layer takes its
    // place in the fixture.
    std::unique_ptr<Layer> first = std::move(m_layer);
    Accept();
    m_layer->SetOutOfOrderBudget(budget);
    for (std::uint16_t s = 7; s < 11; ++s) // 1 held: the budget is spent
    {
        ReceiveData(s, message);
    }
    EXPECT_EQ(first->GetOutOfOrderCount(), 4u);
    EXPECT_EQ(m_layer->GetOutOfOrderCount(), 1u);
    EXPECT_EQ(budget->GetHeld(), 5 * charge);

    SCOPED_TRACE("what a layer delivers or holds when it goes comes back to the budget");
    EXPECT_TRUE(ReceiveData(6, "x"));
    // The charge for 7 comes back as soon as 6 releases it into the delivery queue, even though
    // the test has not read it from there.
    EXPECT_EQ(budget->GetHeld(), 4 * charge);
    first.reset();
    EXPECT_EQ(budget->GetHeld(), 0u);
    // The remote sequence is now 7, so 8 is the gap and 9 to 13 are ahead of it. The five of them
    // fill the whole budget again.
    for (std::uint16_t s = 9; s < 14; ++s)
    {
        ReceiveData(s, message);
    }
    EXPECT_EQ(m_layer->GetOutOfOrderCount(), 5u);

    SCOPED_TRACE("and when it closes");
    // The layer object still exists here, so the charges must be returned by the close itself and
    // not by the destructor.
    EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kClose, 20, kOwnFirst)));
    EXPECT_EQ(m_closes, 1);
    EXPECT_EQ(budget->GetHeld(), 0u);
}

TEST_F(ReliabilityLayerHostileTest, AnAcceptingSideHoldsNothingAheadOfAGapBeforeItIsValidated)
{
    Accept();
    const std::uint16_t stale = kOwnFirst - 1; // does not acknowledge the SYN+ACK
    for (std::uint16_t s = 7; s < 100; ++s)
    {
        EXPECT_FALSE(ReceiveData(s, "h", stale));
    }
    EXPECT_FALSE(m_layer->IsValidated());
    EXPECT_EQ(m_layer->GetOutOfOrderCount(), 0u);
    // The acknowledgement field is processed before the payload is stored. Were it the other way
    // round, this packet would be dropped and have to be sent again.
    EXPECT_FALSE(ReceiveData(100, "v"));
    EXPECT_TRUE(m_layer->IsValidated());
    EXPECT_EQ(m_layer->GetOutOfOrderCount(), 1u) << "validated by the packet itself, which is held";
}

TEST_F(ReliabilityLayerHostileTest, TheAcceptingSideIsValidatedByTheFirstAcknowledgementOfItsSynAck)
{
    struct Case
    {
        const char* name;
        Bytes datagram;
        bool validated;
    };
    // At this point 100 is the one number the accepting side has sent, so an acknowledgement
    // counts when it names exactly that. 99 is too old and 101 was not sent yet.
    const Case cases[] = {
        {"pure acknowledgement of the SYN+ACK", CraftBytes(RUDPPacket::kAck, 5, 100), true},
        {"data carrying it", CraftBytes(RUDPPacket::kAck, 6, 100, {}, "d"), true},
        {"keep-alive carrying it", CraftBytes(RUDPPacket::kKeepAlive, 5, 100), true},
        {"acknowledgement of an older number", CraftBytes(RUDPPacket::kAck, 5, 99), false},
        {"acknowledgement of a number never sent", CraftBytes(RUDPPacket::kAck, 5, 101), false},
        {"unsequenced data (no acknowledgement field)", CraftUnsequencedBytes("u"), false},
        {"a repeated SYN", CraftBytes(RUDPPacket::kSyn, 5, 0, SynBlock({})), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Accept();
        EXPECT_FALSE(m_layer->IsValidated());
        // The result is left unchecked because the cases differ in it: the data packet 6 is
        // delivered, while a pure acknowledgement delivers nothing.
        Receive(c.datagram);
        EXPECT_EQ(m_layer->IsValidated(), c.validated);
    }
    SCOPED_TRACE("the connecting side, at the handshake");
    Make(Layer::kConnectingMode);
    m_layer->BuildSyn(false);
    EXPECT_FALSE(m_layer->IsValidated());
    ASSERT_FALSE(
        Receive(CraftBytes(RUDPPacket::kSyn | RUDPPacket::kAck, kPeerFirst, kOwnFirst, SynBlock({}))));
    EXPECT_TRUE(m_layer->IsValidated());
}

TEST_F(ReliabilityLayerHostileTest, ValidationStaysWhenTheAcknowledgedNumbersWrapAround)
{
    Accept();
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 5, 100)));
    ASSERT_TRUE(m_layer->IsValidated());
    // 65536 more packets, acknowledged in steps: the last acknowledged number comes back to where it
    // stood before the SYN+ACK was acknowledged.
    for (int step = 0; step < 64; ++step)
    {
        for (int i = 0; i < 1024; ++i)
        {
            ASSERT_TRUE(m_layer->BuildPacket("w", 1, true, false));
        }
        Receive(CraftBytes(RUDPPacket::kAck, 5, m_layer->GetLocalSequence()));
    }
    // 64 * 1024 = 65536 packets bring the number from 100 back to 100. Validation must therefore
    // be remembered, not worked out again from the current numbers.
    EXPECT_EQ(m_layer->GetLastAcknowledged(), 100);
    EXPECT_TRUE(m_layer->IsValidated());
}

TEST_F(ReliabilityLayerHostileTest, TheAcceptingSideNeverStartsAtZeroSoThatItsSynAckIsAcknowledged)
{
    // A SYN+ACK numbered 0 gets no pure acknowledgement from the connecting side; 2000 draws find a 0 of
    // 256 values but for a chance of 4 in 10 000.
    bool sawZeroConnecting = false;
    for (int i = 0; i < 2000; ++i)
    {
        // With no first number given, the layer draws one itself, so the bounds below are tested
        // over many draws.
        const Layer accepting(Layer::kAcceptingMode, {}, {});
        ASSERT_GE(accepting.GetLocalSequence(), 1);
        ASSERT_LE(accepting.GetLocalSequence(), 255);
        sawZeroConnecting |= Layer(Layer::kConnectingMode, {}, {}).GetLocalSequence() == 0;
    }
    EXPECT_TRUE(sawZeroConnecting) << "the connecting side keeps the whole range 0..255";

    SCOPED_TRACE("a connecting side that sends nothing still validates its peer, at once");
    Make(Layer::kConnectingMode);
    m_layer->BuildSyn(false);
    const Layer accepting(Layer::kAcceptingMode, {}, {});
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn | RUDPPacket::kAck, accepting.GetLocalSequence(),
                                    kOwnFirst, SynBlock({}))));
    // The clock has not moved since the SYN+ACK came in, so this acknowledgement does not wait for
    // the 20-ms delay used for data.
    const std::vector<Parsed> acks = OfFlags(Drain(), RUDPPacket::kAck);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks.front().acknowledgement, accepting.GetLocalSequence());
    Advance(20);
    EXPECT_TRUE(OfFlags(Drain(), RUDPPacket::kAck).empty()) << "and once";
}

TEST_F(ReliabilityLayerHostileTest, ResendUnacknowledgedQueuesEveryKeptPacketInOrder)
{
    Accept();
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 5, 100)));
    for (int i = 0; i < 4; ++i) // 101..104
    {
        ASSERT_TRUE(m_layer->BuildPacket("k", 1, true, false));
    }
    // Drops 101 from the kept store, so the resends below begin at 102.
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 5, 101)));
    m_layer->ResendUnacknowledged();
    EXPECT_EQ(Sequences(Drain()), (std::vector<std::uint16_t>{102, 103, 104}));
    // The starting number is included. The packets stay kept after a resend, which is why the
    // calls here can repeat the same numbers.
    m_layer->ResendUnacknowledgedFrom(103);
    EXPECT_EQ(Sequences(Drain()), (std::vector<std::uint16_t>{103, 104})) << "from a number on";
    // 90 is older than the kept packets, so the resend starts at the first one still there and
    // does not fail for want of an exact match.
    m_layer->ResendUnacknowledgedFrom(90);
    EXPECT_EQ(Sequences(Drain()), (std::vector<std::uint16_t>{102, 103, 104}))
        << "from before the first kept";
}

} // namespace
} // namespace nolva::net::channel::test
