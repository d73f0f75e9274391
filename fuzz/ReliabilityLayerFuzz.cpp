// libFuzzer target of the reliable-UDP datagram path: a connecting and an accepting reliability layer on
// one manual clock, joined by a link the input drives (drop, reorder, duplicate), and fed arbitrary
// datagrams besides. What each layer builds must be a well-formed datagram, and a layer that was never fed
// a foreign datagram must deliver its peer's sequenced payloads exactly once and in order.
//
// Input: initial sequence of the connecting side (u16), of the accepting side (u16), a settings byte, then
// operations of one byte each with their operands (see Step).
#include "net/channel/RUDPPacket.h"
#include "net/channel/ReliabilityLayer.h"
#include "net/util/ManualClock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace nolva::fuzz
{
namespace
{

using net::channel::ReliabilityLayer;
using net::channel::ReliabilityParameters;
using net::channel::RUDPPacket;
using net::channel::RUDPPacketPtr;
using Bytes = std::vector<std::uint8_t>;

// Datagrams in flight towards one side at most; beyond, the oldest is lost, as on a full socket.
constexpr std::size_t kMaxInFlight = 1024;
// A small out-of-order bound (a settings bit), so that inputs reach the limit.
constexpr std::size_t kSmallOutOfOrderLimit = 4096;

// The settings a channel could be given: the defaults, the one-round-trip values of the benchmark, no
// keep-alives, the floors (zeros are raised to them).
const ReliabilityParameters kParameterSets[] = {
    ReliabilityParameters{},
    ReliabilityParameters{20, 5000, 2, 2, 20, 20000, 0, 0},
    ReliabilityParameters{0, 5000, 20, 20, 250, 20000, 0, 0},
    ReliabilityParameters{0, 0, 0, 0, 0, 0, 0, 0},
};

[[noreturn]] void Fail() { std::abort(); }

class Reader
{
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_position >= m_size; }
    std::uint8_t Byte() { return Empty() ? 0 : m_data[m_position++]; }
    std::uint16_t U16()
    {
        const std::uint16_t high = Byte();
        return static_cast<std::uint16_t>(high << 8 | Byte());
    }
    Bytes Take(std::size_t count)
    {
        count = std::min(count, m_size - std::min(m_position, m_size));
        Bytes out(m_data + m_position, m_data + m_position + count);
        m_position += count;
        return out;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

struct Side
{
    std::unique_ptr<ReliabilityLayer> layer;
    int closes = 0;
    int connects = 0;
    // A foreign datagram reached this side: its deliveries are no longer checked against the peer's.
    bool tainted = false;
    std::uint32_t nextSent = 0;     // counter carried by the next sequenced payload this side builds
    std::uint32_t nextExpected = 0; // counter of the next sequenced payload this side must deliver
    std::deque<Bytes> inFlight;     // datagrams on their way to the other side
};

class Session
{
public:
    explicit Session(Reader& in)
    {
        const std::uint16_t connectingFirst = in.U16();
        const std::uint16_t acceptingFirst = in.U16();
        const std::uint8_t settings = in.Byte();
        Make(m_sides[0], ReliabilityLayer::kConnectingMode, connectingFirst, kParameterSets[settings & 3]);
        Make(m_sides[1], ReliabilityLayer::kAcceptingMode, acceptingFirst,
             kParameterSets[(settings >> 2) & 3]);
        if ((settings & 0x10) != 0)
        {
            m_sides[0].layer->SetConnectTimeout(0, {});
        }
        if ((settings & 0x20) != 0)
        {
            m_sides[0].layer->SetOutOfOrderLimit(kSmallOutOfOrderLimit);
            m_sides[1].layer->SetOutOfOrderLimit(kSmallOutOfOrderLimit);
        }
        Emit(m_sides[0], m_sides[0].layer->BuildSyn(false));
    }

    // One operation: the low three bits say which, bit 3 the side, bits 4 to 6 modify it.
    void Step(Reader& in)
    {
        const std::uint8_t op = in.Byte();
        Side& side = m_sides[(op >> 3) & 1];
        Side& other = m_sides[((op >> 3) & 1) ^ 1];
        switch (op & 7)
        {
        case 0:
        case 6: Inject(side, in, (op & 0x10) != 0); break;
        case 1: Advance(static_cast<std::int64_t>(in.Byte()) * ((op & 0x10) != 0 ? 64 : 1)); break;
        case 2: Transfer(side, other, in.Byte(), (op & 0x10) != 0, (op & 0x20) != 0); break;
        case 3: Send(side, in, (op & 0x10) != 0, (op & 0x40) != 0, (op & 0x20) != 0); break;
        case 4: Emit(side, side.layer->BuildReset()); break;
        default: Advance(1); break;
        }
        Collect(m_sides[0]);
        Collect(m_sides[1]);
        Check(m_sides[0]);
        Check(m_sides[1]);
    }

private:
    void Make(Side& side, std::int32_t mode, std::uint16_t first, const ReliabilityParameters& parameters)
    {
        side.layer = std::make_unique<ReliabilityLayer>(
            mode, [&side] { ++side.closes; }, [&side] { ++side.connects; }, m_clock.GetClock());
        side.layer->SetParameters(parameters);
        side.layer->SetInitialSequence(first);
    }

    static void Emit(Side& side, const RUDPPacketPtr& packet)
    {
        if (!packet)
        {
            return;
        }
        CheckBuilt(packet);
        side.inFlight.emplace_back(reinterpret_cast<const std::uint8_t*>(packet->Data()),
                                   reinterpret_cast<const std::uint8_t*>(packet->Data()) +
                                       packet->WritePosition());
        if (side.inFlight.size() > kMaxInFlight)
        {
            side.inFlight.pop_front();
        }
    }

    // Everything a layer builds must pass the checks a receiver makes, whoever fed it what.
    static void CheckBuilt(const RUDPPacketPtr& packet)
    {
        if (packet->WritePosition() > RUDPPacket::kBufferSize || !RUDPPacket::IsWellFormed(*packet))
        {
            Fail();
        }
    }

    static void Collect(Side& side)
    {
        std::deque<RUDPPacketPtr>& queue = side.layer->GetSendQueue();
        while (!queue.empty())
        {
            const RUDPPacketPtr packet = std::move(queue.front());
            queue.pop_front();
            Emit(side, packet);
        }
    }

    static void Check(const Side& side)
    {
        if (side.closes > 1 || side.connects > 1 ||
            side.layer->GetUnacknowledgedCount() > ReliabilityLayer::kMaxOutstanding)
        {
            Fail();
        }
    }

    void Inject(Side& side, Reader& in, bool fixChecksum)
    {
        Bytes datagram = in.Take(std::min<std::size_t>(in.U16(), RUDPPacket::kBufferSize));
        // Most mutations break the checksum; this bit lets the rest of the header reach the layer.
        if (fixChecksum && datagram.size() >= 2)
        {
            const std::size_t headerLength = datagram[1];
            if (headerLength >= 4 && headerLength <= datagram.size())
            {
                datagram[headerLength - 2] = 0;
                datagram[headerLength - 1] = 0;
                const std::uint16_t sum =
                    RUDPPacket::Checksum(reinterpret_cast<const char*>(datagram.data()), datagram.size());
                datagram[headerLength - 2] = static_cast<std::uint8_t>(sum >> 8);
                datagram[headerLength - 1] = static_cast<std::uint8_t>(sum);
            }
        }
        side.tainted = true;
        Deliver(side, datagram);
    }

    void Deliver(Side& side, const Bytes& datagram)
    {
        RUDPPacketPtr packet = RUDPPacket::NewBuffer();
        packet->Write(reinterpret_cast<const char*>(datagram.data()), datagram.size());
        if (!side.layer->OnReceive(packet))
        {
            return;
        }
        Delivered(side, packet);
        std::deque<RUDPPacketPtr>& queue = side.layer->GetDeliveryQueue();
        while (!queue.empty())
        {
            const RUDPPacketPtr next = std::move(queue.front());
            queue.pop_front();
            Delivered(side, next);
        }
    }

    static void Delivered(Side& side, const RUDPPacketPtr& packet)
    {
        const std::size_t length = packet->Available();
        if (length == 0 || length > RUDPPacket::kMaxPayload)
        {
            Fail();
        }
        const bool sequenced = (packet->GetByte(0) & RUDPPacket::kAck) != 0;
        if (!sequenced || side.tainted)
        {
            return;
        }
        std::uint32_t counter = 0;
        if (length < sizeof counter)
        {
            Fail();
        }
        std::memcpy(&counter, packet->ReadPointer(), sizeof counter);
        if (counter != side.nextExpected)
        {
            Fail(); // lost, duplicated or out of order
        }
        ++side.nextExpected;
    }

    void Transfer(Side& from, Side& to, std::uint8_t dropMask, bool reverse, bool duplicate)
    {
        std::deque<Bytes> batch;
        batch.swap(from.inFlight);
        if (duplicate)
        {
            from.inFlight = batch;
        }
        if (reverse)
        {
            std::reverse(batch.begin(), batch.end());
        }
        std::size_t index = 0;
        for (const Bytes& datagram : batch)
        {
            if ((dropMask & (1u << (index++ % 8))) == 0)
            {
                Deliver(to, datagram);
            }
        }
    }

    void Send(Side& side, Reader& in, bool reliable, bool moreFragments, bool full)
    {
        const std::size_t length = full ? RUDPPacket::kMaxPayload : static_cast<std::size_t>(in.Byte()) + 4;
        std::vector<char> payload(length, 'p');
        const std::uint32_t counter = side.nextSent;
        std::memcpy(payload.data(), &counter, sizeof counter);
        const RUDPPacketPtr packet = side.layer->BuildPacket(payload.data(), length, reliable, moreFragments);
        if (packet && (reliable || moreFragments))
        {
            ++side.nextSent;
        }
        Emit(side, packet);
    }

    void Advance(std::int64_t milliseconds)
    {
        m_clock.AdvanceMilliseconds(milliseconds);
        m_sides[0].layer->PollTimers();
        m_sides[1].layer->PollTimers();
    }

    net::util::ManualClock m_clock;
    Side m_sides[2];
};

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    nolva::fuzz::Reader in(data, size);
    nolva::fuzz::Session session(in);
    while (!in.Empty())
    {
        session.Step(in);
    }
    return 0;
}
