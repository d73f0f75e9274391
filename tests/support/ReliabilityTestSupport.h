// Crafting and reading reliable-UDP datagrams byte by byte, and a fixture that drives one layer through
// a manual clock: the tests see exactly what the layer queues and when.
#pragma once

#include "net/channel/RUDPPacket.h"
#include "net/channel/ReliabilityLayer.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::channel::test
{

using Bytes = std::vector<std::uint8_t>;

// RFC 1071 written out independently of the code under test.
inline std::uint16_t InternetChecksum(const Bytes& bytes)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
    {
        const std::uint32_t high = bytes[i];
        const std::uint32_t low = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        sum += high * 256 + low;
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

inline void PutU16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

inline RUDPPacketPtr FromBytes(const Bytes& bytes)
{
    auto packet = std::make_shared<stream::FixedSizeMemoryStream>(RUDPPacket::kBufferSize);
    packet->Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return packet;
}

inline Bytes ToBytes(const RUDPPacketPtr& packet)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(packet->Data()),
                 reinterpret_cast<const std::uint8_t*>(packet->Data()) + packet->WritePosition());
}

// The unread bytes: a delivered packet's payload.
inline std::string Unread(const RUDPPacketPtr& packet)
{
    return std::string(packet->ReadPointer(), packet->Available());
}

// A sequenced datagram with a correct checksum: flags, header length, sequence, acknowledgement, the extra
// header bytes, checksum, payload.
inline Bytes CraftBytes(std::uint8_t flags, std::uint16_t sequence, std::uint16_t acknowledgement,
                        const Bytes& extra = {}, const std::string& payload = {})
{
    Bytes bytes{flags, static_cast<std::uint8_t>(8 + extra.size())};
    PutU16(bytes, sequence);
    PutU16(bytes, acknowledgement);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    const std::size_t checksumAt = bytes.size();
    PutU16(bytes, 0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::uint16_t checksum = InternetChecksum(bytes);
    bytes[checksumAt] = static_cast<std::uint8_t>(checksum >> 8);
    bytes[checksumAt + 1] = static_cast<std::uint8_t>(checksum);
    return bytes;
}

inline RUDPPacketPtr Craft(std::uint8_t flags, std::uint16_t sequence, std::uint16_t acknowledgement,
                           const Bytes& extra = {}, const std::string& payload = {})
{
    return FromBytes(CraftBytes(flags, sequence, acknowledgement, extra, payload));
}

inline Bytes CraftUnsequencedBytes(const std::string& payload)
{
    Bytes bytes{0, 4, 0, 0};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::uint16_t checksum = InternetChecksum(bytes);
    bytes[2] = static_cast<std::uint8_t>(checksum >> 8);
    bytes[3] = static_cast<std::uint8_t>(checksum);
    return bytes;
}

// The 17-byte SYN parameter block, each value as it stands on the wire (100-ms fields in units).
struct WireParameters
{
    std::uint16_t keepAliveInterval = 250;
    std::uint16_t idleTimeout = 50;
    std::uint16_t ackDelay = 20;
    std::uint16_t eakDelay = 20;
    std::uint16_t retransmitTimeout = 250;
    std::uint16_t spareTimeout = 200;
    std::uint16_t heartbeatInterval = 0;
    std::uint16_t heartbeatTimeout = 0;
};

inline Bytes SynBlock(const WireParameters& p, std::uint8_t version = 2)
{
    Bytes bytes{version};
    for (const std::uint16_t v :
         {p.keepAliveInterval, p.idleTimeout, p.ackDelay, p.eakDelay, p.retransmitTimeout, p.spareTimeout,
          p.heartbeatInterval, p.heartbeatTimeout})
    {
        PutU16(bytes, v);
    }
    return bytes;
}

// A parsed datagram as the layer built it.
struct Parsed
{
    std::uint8_t flags = 0;
    std::size_t headerLength = 0;
    std::uint16_t sequence = 0;
    std::uint16_t acknowledgement = 0;
    std::vector<std::uint16_t> eakNumbers;
    std::string payload;
    bool checksumOk = false;
};

inline Parsed Parse(const RUDPPacketPtr& packet)
{
    const Bytes bytes = ToBytes(packet);
    Parsed p;
    if (bytes.size() < 2)
    {
        return p;
    }
    p.flags = bytes[0];
    p.headerLength = bytes[1];
    if (p.headerLength > bytes.size() || p.headerLength < 4 || (p.flags != 0 && bytes.size() < 8))
    {
        return p;
    }
    if (p.flags != 0)
    {
        p.sequence = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
        p.acknowledgement = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    }
    if ((p.flags & RUDPPacket::kEak) != 0)
    {
        for (std::size_t i = 6; i + 2 < p.headerLength; i += 2)
        {
            p.eakNumbers.push_back(static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]));
        }
    }
    p.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p.headerLength), bytes.end());
    Bytes zeroed = bytes;
    const std::uint16_t stored =
        static_cast<std::uint16_t>(bytes[p.headerLength - 2] << 8 | bytes[p.headerLength - 1]);
    zeroed[p.headerLength - 2] = 0;
    zeroed[p.headerLength - 1] = 0;
    p.checksumOk = InternetChecksum(zeroed) == stored;
    return p;
}

// One layer, a manual clock and counters for its callbacks.
class LayerFixture : public ::testing::Test
{
protected:
    static constexpr std::uint16_t kOwnFirst = 100; // the layer's first sequence number
    static constexpr std::uint16_t kPeerFirst = 5;  // the peer's first sequence number

    void Make(std::int32_t mode, std::uint16_t first = kOwnFirst,
              const ReliabilityParameters& parameters = {})
    {
        m_layer = std::make_unique<ReliabilityLayer>(
            mode, [this] { ++m_closes; }, [this] { ++m_connects; }, m_clock.GetClock());
        m_layer->SetParameters(parameters);
        m_layer->SetInitialSequence(first);
    }

    // An accepting layer that has answered the peer's SYN; the SYN+ACK is taken off the send queue.
    void Accept(std::uint16_t first = kOwnFirst, std::uint16_t peerFirst = kPeerFirst,
                const ReliabilityParameters& parameters = {})
    {
        Make(ReliabilityLayer::kAcceptingMode, first, parameters);
        ASSERT_FALSE(Receive(CraftBytes(RUDPPacket::kSyn, peerFirst, 0, SynBlock({}))));
        ASSERT_TRUE(m_layer->IsConnected());
        ASSERT_EQ(Drain().size(), 1u);
    }

    // A connecting layer that sent its SYN and got the SYN+ACK; the send queue is emptied.
    void Connect(std::uint16_t first = kOwnFirst, std::uint16_t peerFirst = kPeerFirst,
                 const WireParameters& answer = {})
    {
        Make(ReliabilityLayer::kConnectingMode, first);
        m_layer->BuildSyn(false);
        ASSERT_FALSE(
            Receive(CraftBytes(RUDPPacket::kSyn | RUDPPacket::kAck, peerFirst, first, SynBlock(answer))));
        ASSERT_TRUE(m_layer->IsConnected());
        Drain();
    }

    bool Receive(const Bytes& bytes) { return m_layer->OnReceive(FromBytes(bytes)); }

    // Delivers a reliable payload under the given sequence number; returns what OnReceive said.
    bool ReceiveData(std::uint16_t sequence, const std::string& payload, std::uint16_t ack = kOwnFirst)
    {
        return Receive(CraftBytes(RUDPPacket::kAck, sequence, ack, {}, payload));
    }

    void Advance(std::int64_t milliseconds)
    {
        m_clock.AdvanceMilliseconds(milliseconds);
        m_layer->PollTimers();
    }

    // Moves time forward in steps of one millisecond, polling at each.
    void Run(std::int64_t milliseconds)
    {
        for (std::int64_t i = 0; i < milliseconds; ++i)
        {
            Advance(1);
        }
    }

    std::vector<Parsed> Drain()
    {
        std::vector<Parsed> out;
        for (const RUDPPacketPtr& packet : m_layer->GetSendQueue())
        {
            out.push_back(Parse(packet));
        }
        m_layer->GetSendQueue().clear();
        return out;
    }

    static std::vector<Parsed> OfFlags(const std::vector<Parsed>& packets, std::uint8_t flags)
    {
        std::vector<Parsed> out;
        for (const Parsed& p : packets)
        {
            if (p.flags == flags)
            {
                out.push_back(p);
            }
        }
        return out;
    }

    util::ManualClock m_clock;
    std::unique_ptr<ReliabilityLayer> m_layer;
    int m_closes = 0;
    int m_connects = 0;
};

} // namespace nolva::net::channel::test
