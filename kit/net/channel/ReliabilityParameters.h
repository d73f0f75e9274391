// The eight timing parameters that a reliable-UDP SYN and SYN+ACK carry, with their defaults. The
// connecting side adopts the accepting side's values at the handshake; all are held in milliseconds.
#pragma once

#include <cstdint>

namespace nolva::net::channel
{

struct ReliabilityParameters
{
    std::uint16_t keepAliveInterval = 250; // ms; 0 (or idleTimeout 0): no keep-alives, no idle time-out
    std::uint32_t idleTimeout = 5000;      // ms, 100-ms units on the wire; 0 also disables the give-up rule
    std::uint16_t ackDelay = 20;           // ms before a pure acknowledgement goes out
    std::uint16_t eakDelay = 20;           // ms before an extended acknowledgement goes out
    std::uint16_t retransmitTimeout = 250; // ms; also the period of the retransmission scan and SYN resend
    std::uint32_t spareTimeout = 20000;    // ms, 100-ms units on the wire; carried only
    std::uint16_t heartbeatInterval = 0;   // ms; read by the multi-port channel, drives nothing here
    std::uint32_t heartbeatTimeout = 0;    // ms, 100-ms units on the wire; likewise

    bool operator==(const ReliabilityParameters&) const = default;
};

} // namespace nolva::net::channel
