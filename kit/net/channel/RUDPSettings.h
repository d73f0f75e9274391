// The tunables of a reliable-UDP socket processor, with their defaults and units, in one place: the clock
// seam, the timing parameters of every connection it makes (the accepting side announces them in its
// SYN+ACK) and the limits that bound what a peer can make this side hold.
#pragma once

#include "net/channel/ReliabilityParameters.h"
#include "net/frame/Frame.h"
#include "net/util/Clock.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolva::net::channel
{

struct RUDPSettings
{
    // The largest reassembled payload when there is no channel configuration to say (a configuration does:
    // its largest body plus the 4-byte length): 16 MiB + 4 bytes.
    static constexpr std::size_t kDefaultMaxPayloadBytes =
        frame::kDefaultMaxBodyBytes + frame::kFrameHeaderBytes;
    static constexpr std::size_t kDefaultMaxHalfOpenPeers = 1024;
    static constexpr std::size_t kDefaultMaxHalfOpenPeersPerAddress = 32;
    static constexpr std::uint32_t kDefaultHandshakeTimeoutMs = 2000;
    // Until a peer is validated (see ReliabilityLayer::IsValidated), the bytes sent to its address stay
    // within this many times the bytes received from it: no reflection through a forged sender address.
    static constexpr std::size_t kUnvalidatedSendFactor = 3;
    static constexpr std::size_t kDefaultMaxOutOfOrderPackets = 1024;
    // A keep-alive is answered with every unacknowledged packet at once, so a socket needs room for a whole
    // send window; the system's default (about 200 KiB) holds fewer than 200 datagrams. The system may cap
    // the value (net.core.rmem_max / wmem_max on Linux).
    static constexpr int kDefaultSocketBufferBytes = 4 * 1024 * 1024;

    // Read by every layer and by the half-open expiry; empty functions read the real clocks.
    util::Clock clock;
    // Of every channel and peer made by the processor; server channels may replace them (SetParameters).
    ReliabilityParameters parameters;
    // Peers of one server channel that answered a SYN but have not yet heard it acknowledged (half-open).
    // A new SYN beyond this many ends the oldest half-open peer; beyond the per-address count (peers whose
    // sender has the same host address), the oldest half-open peer of that address. A good client is
    // validated one round trip after its SYN, so a flood of SYNs cannot keep it out. Counts of peers;
    // defaults 1024 and 32.
    std::size_t maxHalfOpenPeers = kDefaultMaxHalfOpenPeers;
    std::size_t maxHalfOpenPeersPerAddress = kDefaultMaxHalfOpenPeersPerAddress;
    // Milliseconds a peer may stay half-open, default 2000 (a shorter connect time-out of its configuration
    // wins); 0 leaves only the configuration's connect time-out.
    std::uint32_t handshakeTimeoutMs = kDefaultHandshakeTimeoutMs;
    std::size_t defaultMaxPayloadBytes = kDefaultMaxPayloadBytes;
    // Packets one connection holds ahead of a gap in its sequence (each a 1280-byte buffer), default 1024;
    // one beyond is dropped unacknowledged and the sender resends it later.
    std::size_t maxOutOfOrderPackets = kDefaultMaxOutOfOrderPackets;
    // Receive and send buffer asked for every socket the processor connects or listens on; 0 keeps the
    // system's default.
    int socketBufferBytes = kDefaultSocketBufferBytes;

    // Why a processor with these settings can make no channel, or empty when it can; each channel it is
    // asked for is then refused like one with invalid channel settings.
    std::string Validate() const
    {
        if (maxHalfOpenPeers == 0)
        {
            return "maxHalfOpenPeers is 0: no peer could connect";
        }
        if (defaultMaxPayloadBytes < frame::kFrameHeaderBytes)
        {
            return "defaultMaxPayloadBytes " + std::to_string(defaultMaxPayloadBytes) +
                   " holds no frame header";
        }
        if (socketBufferBytes < 0)
        {
            return "socketBufferBytes " + std::to_string(socketBufferBytes) + " is negative";
        }
        return {};
    }
};

} // namespace nolva::net::channel
