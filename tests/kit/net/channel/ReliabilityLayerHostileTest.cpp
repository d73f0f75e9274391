// The reliability layer against a hostile peer: an EAK that repeats numbers, a flood of out-of-order
// packets, and when the accepting side counts its peer as able to receive (validated).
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

class ReliabilityLayerHostileTest : public LayerFixture
{
protected:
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
        EXPECT_FALSE(Receive(CraftBytes(RUDPPacket::kEak, 6, 100, list)));
        EXPECT_EQ(Sequences(OfFlags(Drain(), RUDPPacket::kAck)), c.resent);
    }
}

TEST_F(ReliabilityLayerHostileTest, TheOutOfOrderStoreHoldsAtMostItsPacketLimit)
{
    struct Case
    {
        const char* name;
        std::size_t limit; // 0: the default
        std::size_t sent;
        std::size_t held;
    };
    const Case cases[] = {
        {"default limit, 1-byte packets well inside the byte limit", 0, 1100,
         RUDPSettings::kDefaultMaxOutOfOrderPackets},
        {"at the default limit", 0, RUDPSettings::kDefaultMaxOutOfOrderPackets,
         RUDPSettings::kDefaultMaxOutOfOrderPackets},
        {"a limit of 3", 3, 10, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Accept();
        if (c.limit != 0)
        {
            m_layer->SetOutOfOrderPacketLimit(c.limit);
        }
        // 6 is the gap; 7 onwards are ahead of it.
        for (std::size_t i = 0; i < c.sent; ++i)
        {
            EXPECT_FALSE(ReceiveData(static_cast<std::uint16_t>(7 + i), "o"));
        }
        EXPECT_EQ(m_layer->GetOutOfOrderCount(), c.held);
        EXPECT_TRUE(ReceiveData(6, "x"));
        EXPECT_EQ(m_layer->GetDeliveryQueue().size(), c.held) << "the held packets follow the gap in order";
        EXPECT_EQ(m_layer->GetRemoteSequence(), static_cast<std::uint16_t>(6 + c.held));
        m_layer->GetDeliveryQueue().clear();
        if (c.held < c.sent)
        {
            // The first packet dropped was not acknowledged: it is taken when the sender repairs it.
            EXPECT_TRUE(ReceiveData(static_cast<std::uint16_t>(7 + c.held), "r"));
        }
    }
}

TEST_F(ReliabilityLayerHostileTest, TheAcceptingSideIsValidatedByTheFirstAcknowledgementOfItsSynAck)
{
    struct Case
    {
        const char* name;
        Bytes datagram;
        bool validated;
    };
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
        Receive(c.datagram);
        EXPECT_EQ(m_layer->IsValidated(), c.validated);
    }
    SCOPED_TRACE("the connecting side, at the handshake");
    Make(Layer::kConnectingMode);
    m_layer->BuildSyn(false);
    EXPECT_FALSE(m_layer->IsValidated());
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn | RUDPPacket::kAck, kPeerFirst, kOwnFirst, SynBlock({}))));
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
        const Layer accepting(Layer::kAcceptingMode, {}, {});
        ASSERT_GE(accepting.GetLocalSequence(), 1);
        ASSERT_LE(accepting.GetLocalSequence(), 255);
        sawZeroConnecting |= Layer(Layer::kConnectingMode, {}, {}).GetLocalSequence() == 0;
    }
    EXPECT_TRUE(sawZeroConnecting) << "the connecting side keeps the whole range 0..255";

    SCOPED_TRACE("a connecting side that sends nothing still validates its peer within the ack delay");
    Make(Layer::kConnectingMode);
    m_layer->BuildSyn(false);
    const Layer accepting(Layer::kAcceptingMode, {}, {});
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn | RUDPPacket::kAck, accepting.GetLocalSequence(), kOwnFirst,
                                    SynBlock({}))));
    Drain();
    Advance(20);
    EXPECT_EQ(OfFlags(Drain(), RUDPPacket::kAck).size(), 1u);
}

TEST_F(ReliabilityLayerHostileTest, ResendUnacknowledgedQueuesEveryKeptPacketInOrder)
{
    Accept();
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 5, 100)));
    for (int i = 0; i < 3; ++i) // 101..103
    {
        ASSERT_TRUE(m_layer->BuildPacket("k", 1, true, false));
    }
    ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kAck, 5, 101)));
    m_layer->ResendUnacknowledged();
    EXPECT_EQ(Sequences(Drain()), (std::vector<std::uint16_t>{102, 103}));
}

} // namespace
} // namespace nolva::net::channel::test
