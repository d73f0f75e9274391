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
    // What one packet held ahead of a gap is charged beyond its datagram bytes: the buffer sized to it,
    // the stream with its shared pointer and the map node, with their allocation headers (about 170 bytes
    // on a 64-bit system).
    static constexpr std::size_t kHeldPacketOverheadBytes = 192;
    // The whole send window (32767 numbers): the sequence space bounds the count already.
    static constexpr std::size_t kDefaultMaxOutOfOrderPackets = 0x7fff;
    // A full window of packets of up to 320 bytes (100-byte messages are 108-byte datagrams).
    static constexpr std::size_t kDefaultMaxOutOfOrderBytes = 16u << 20;
    static constexpr std::size_t kDefaultMaxOutOfOrderBytesPerServer = 64u << 20;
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
    // What one connection holds ahead of a gap in its sequence: packets, default 32767; bytes, each packet
    // charged its datagram (copied into a buffer of its own size) plus kHeldPacketOverheadBytes, default
    // 16 MiB; and the bytes all peers of one server channel hold together, default 64 MiB. A packet beyond
    // any of them is dropped unacknowledged and the sender resends it later; a peer holds nothing ahead of
    // a gap before it is validated. The sender's window is up to 32767 packets, and under loss it keeps a
    // whole repair interval of sends outstanding (at a few tens of packets a millisecond, thousands): a
    // store smaller than that drops most of each repair and the sender gives the connection up.
    std::size_t maxOutOfOrderPackets = kDefaultMaxOutOfOrderPackets;
    std::size_t maxOutOfOrderBytes = kDefaultMaxOutOfOrderBytes;
    std::size_t maxOutOfOrderBytesPerServer = kDefaultMaxOutOfOrderBytesPerServer;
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
