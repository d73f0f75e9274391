// A sequenced packet kept until the peer acknowledges it, with the deadline after which the
// retransmission scan resends it. The deadline is never moved, also not by a resend.
#pragma once

#include "net/channel/RUDPPacket.h"

#include <cstdint>
#include <utility>

namespace nolva::net::channel
{

class ResendPacketData
{
public:
    ResendPacketData(RUDPPacketPtr packet, std::int64_t deadline)
        : m_packet(std::move(packet)), m_deadline(deadline)
    {
    }
    virtual ~ResendPacketData() = default;

    const RUDPPacketPtr& GetPacket() const { return m_packet; }
    // 100-nanosecond ticks of the system clock.
    std::int64_t GetDeadline() const { return m_deadline; }

private:
    RUDPPacketPtr m_packet;
    std::int64_t m_deadline;
};

} // namespace nolva::net::channel
