// Byte-exact packets of every kind the layer builds, from a connection whose sequence numbers are fixed.
#include "net/channel/ReliabilityLayer.h"

#include "support/ReliabilityTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::channel::test
{
namespace
{

// Pins the exact bytes of handshake, data and control packets, checksums included. SetUp connects
// a layer by feeding it a crafted SYN+ACK, and the tests build on that state, so the expected
// numbers follow from 0x0102 and 0x0a0b. Packets asked for come back from the build calls, while
// those the layer makes by itself are read from its send queue once the clock has moved far
// enough.
class ReliabilityLayerGoldenTest : public LayerFixture
{
protected:
    // Connecting side, first number 0x0102; the peer's first number is 0x0a0b.
    void SetUp() override
    {
        Make(ReliabilityLayer::kConnectingMode, 0x0102);
        m_syn = m_layer->BuildSyn(false);
        ASSERT_FALSE(Receive(CraftBytes(0x03, 0x0a0b, 0x0102, SynBlock({}))));
        ASSERT_TRUE(m_layer->IsConnected());
        // Taking the SYN+ACK queues an acknowledgement at once; left in the queue, it would upset
        // the sizes the tests expect.
        m_layer->GetSendQueue().clear();
    }

    RUDPPacketPtr m_syn;
};

TEST_F(ReliabilityLayerGoldenTest, HandshakePackets)
{
    EXPECT_EQ(ToBytes(m_syn),
              (Bytes{0x01, 0x19, 0x01, 0x02, 0x00, 0x00, 0x02, 0x00, 0xfa, 0x00, 0x32, 0x00, 0x14,
                     0x00, 0x14, 0x00, 0xfa, 0x00, 0xc8, 0x00, 0x00, 0x00, 0x00, 0xe5, 0xe1}));
    EXPECT_EQ(m_syn->ReadPosition(), 0u);

    Make(ReliabilityLayer::kAcceptingMode, 0x0a0b);
    ASSERT_FALSE(Receive(ToBytes(m_syn)));
    ASSERT_EQ(m_layer->GetSendQueue().size(), 1u);
    EXPECT_EQ(ToBytes(m_layer->GetSendQueue().front()),
              (Bytes{0x03, 0x19, 0x0a, 0x0b, 0x01, 0x02, 0x02, 0x00, 0xfa, 0x00, 0x32, 0x00, 0x14,
                     0x00, 0x14, 0x00, 0xfa, 0x00, 0xc8, 0x00, 0x00, 0x00, 0x00, 0xd9, 0xd6}));
}

TEST_F(ReliabilityLayerGoldenTest, DataPackets)
{
    const RUDPPacketPtr data = m_layer->BuildPacket("hi", 2, true, false);
    // A fragment is numbered and kept even though the reliable argument is false, which is why two
    // packets count as unacknowledged below.
    const RUDPPacketPtr fragment = m_layer->BuildPacket("abc", 3, false, true);
    const RUDPPacketPtr unreliable = m_layer->BuildPacket("hi", 2, false, false);
    ASSERT_TRUE(data && fragment && unreliable);
    // The checksum covers header and payload: 0x0208 + 0x0103 + 0x0a0b + 0x6869 = 0x757f, whose
    // complement is 0x8a80.
    EXPECT_EQ(ToBytes(data), (Bytes{0x02, 0x08, 0x01, 0x03, 0x0a, 0x0b, 0x8a, 0x80, 0x68, 0x69}));
    EXPECT_EQ(ToBytes(fragment), (Bytes{0x82, 0x08, 0x01, 0x04, 0x0a, 0x0b, 0xae, 0x85, 0x61, 0x62, 0x63}));
    EXPECT_EQ(ToBytes(unreliable), (Bytes{0x00, 0x04, 0x97, 0x92, 0x68, 0x69}));
    EXPECT_EQ(data->ReadPosition(), 0u);
    EXPECT_TRUE(m_layer->IsKept(0x0103));
    EXPECT_TRUE(m_layer->IsKept(0x0104));
    EXPECT_EQ(m_layer->GetUnacknowledgedCount(), 2u) << "the unreliable packet is not kept";
}

TEST_F(ReliabilityLayerGoldenTest, ControlPackets)
{
    m_layer->BuildPacket("hi", 2, true, false);
    m_layer->BuildPacket("abc", 3, false, true); // local sequence now 0x0104; both acknowledged below

    // Acknowledging 0x0104 empties the kept store, so no retransmission mixes with the control
    // packets expected below.
    ASSERT_TRUE(ReceiveData(0x0a0c, "x", 0x0104));
    Advance(20);
    ASSERT_EQ(m_layer->GetSendQueue().size(), 1u);
    EXPECT_EQ(ToBytes(m_layer->GetSendQueue().front()),
              (Bytes{0x02, 0x08, 0x01, 0x04, 0x0a, 0x0c, 0xf2, 0xe7}));
    m_layer->GetSendQueue().clear();

    ASSERT_FALSE(ReceiveData(0x0a0e, "z", 0x0104)); // 0x0a0d missing
    Advance(20);
    ASSERT_EQ(m_layer->GetSendQueue().size(), 1u);
    EXPECT_EQ(ToBytes(m_layer->GetSendQueue().front()),
              (Bytes{0x04, 0x0a, 0x01, 0x04, 0x0a, 0x0c, 0x0a, 0x0d, 0xe6, 0xd8}));
    m_layer->GetSendQueue().clear();

    // The EAK sent at 40 ms is not due again until 290 ms, so the keep-alive is alone in the queue
    // at 250 ms.
    Advance(210); // 250 ms after the last data packet built
    ASSERT_EQ(m_layer->GetSendQueue().size(), 1u);
    EXPECT_EQ(ToBytes(m_layer->GetSendQueue().front()),
              (Bytes{0x10, 0x08, 0x01, 0x04, 0x0a, 0x0c, 0xe4, 0xe7}));

    // Control packets use up no sequence number: the acknowledgement, EAK, keep-alive and reset
    // carry 0x0104, that of the last data packet.
    EXPECT_EQ(ToBytes(m_layer->BuildReset()), (Bytes{0x08, 0x08, 0x01, 0x04, 0x0a, 0x0c, 0xec, 0xe7}));
}

} // namespace
} // namespace nolva::net::channel::test
