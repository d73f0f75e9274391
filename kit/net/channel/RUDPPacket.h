// The wire format of one reliable-UDP datagram: flags, header lengths, offsets, the Internet checksum,
// 16-bit sequence arithmetic and the pooled packet buffers. Every multi-byte field is big-endian.
// Layout: flags (1), header length (1, checksum included), then when flags != 0 the sequence number (2)
// and acknowledgement number (2), kind-specific header bytes, the checksum (2) and the payload.
#pragma once

#include "net/stream/FixedSizeMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nolva::net::channel
{

using RUDPPacketPtr = std::shared_ptr<stream::FixedSizeMemoryStream>;

class RUDPPacket
{
public:
    // Flag bits.
    static constexpr std::uint8_t kSyn = 0x01;
    static constexpr std::uint8_t kAck = 0x02; // sequenced: reliable data, or a pure acknowledgement
    static constexpr std::uint8_t kEak = 0x04;
    static constexpr std::uint8_t kClose = 0x08;
    static constexpr std::uint8_t kKeepAlive = 0x10;
    static constexpr std::uint8_t kMoreFragments = 0x80; // always together with kAck

    static constexpr std::size_t kBufferSize = 1280; // every packet and receive buffer
    static constexpr std::size_t kMaxPayload = 1264;
    static constexpr std::size_t kSequencedHeaderLength = 8;
    static constexpr std::size_t kUnsequencedHeaderLength = 4; // flags 0: no sequence fields
    static constexpr std::size_t kSynHeaderLength = 25;
    static constexpr std::size_t kMaxEakNumbers = 20;
    static constexpr std::uint8_t kVersion = 2;

    static constexpr std::size_t kHeaderLengthOffset = 1;
    static constexpr std::size_t kSequenceOffset = 2;
    static constexpr std::size_t kAcknowledgementOffset = 4;
    static constexpr std::size_t kExtraHeaderOffset = 6; // SYN parameters, EAK numbers
    static constexpr std::size_t kSynVersionOffset = 6;
    static constexpr std::size_t kSynParametersOffset = 7;

    // RFC 1071: the ones' complement of the ones' complement sum of the big-endian 16-bit words, an odd
    // final byte padded with zero.
    static std::uint16_t Checksum(const char* data, std::size_t length);

    // True when candidate is newer than reference: (candidate - reference) mod 65536 in 1..0x7fff.
    static bool IsNewer(std::uint16_t candidate, std::uint16_t reference)
    {
        const std::uint16_t d = static_cast<std::uint16_t>(candidate - reference);
        return d != 0 && d < 0x8000;
    }

    // Milliseconds to the wire's 100-ms units: rounded up, capped at 65535.
    static std::uint16_t ToHundredMilliseconds(std::uint32_t milliseconds);

    // A pooled 1280-byte buffer, positions 0; the last shared pointer gives it back to the pool.
    static RUDPPacketPtr NewBuffer();
    // A pooled buffer holding the flags byte, read position 0.
    static RUDPPacketPtr NewPacket(std::uint8_t flags);

    // Appends a big-endian u16; false when the buffer is full.
    static bool WriteU16(stream::FixedSizeMemoryStream& packet, std::uint16_t value);
    // The big-endian u16 at an absolute offset; the caller checks that both bytes were written.
    static std::uint16_t ReadU16(stream::FixedSizeMemoryStream& packet, std::size_t offset);
    // Overwrites a big-endian u16 among the bytes already written.
    static void StoreU16(stream::FixedSizeMemoryStream& packet, std::size_t offset, std::uint16_t value);

    // Appends the checksum of the bytes written so far (for packets whose checksum ends their header).
    static bool AppendChecksum(stream::FixedSizeMemoryStream& packet);
    // Zeroes the checksum field at headerLength - 2, sums the whole datagram and stores the result there.
    static void StoreChecksum(stream::FixedSizeMemoryStream& packet, std::size_t headerLength);
    // Sums the whole datagram with the checksum field taken as zero and compares with the stored value;
    // the datagram is left as it was.
    static bool VerifyChecksum(stream::FixedSizeMemoryStream& packet, std::size_t headerLength);

    // The checks every received datagram (bytes 0 .. write position) must pass before anything reads it:
    // at least 2 bytes, a header length of at least 8 (flags != 0) or 4 (flags 0) and no longer than the
    // datagram, and a correct checksum.
    static bool IsWellFormed(stream::FixedSizeMemoryStream& packet);
    // Well formed, SYN set and a header of at least 25 bytes: a datagram that may open a connection.
    static bool IsSyn(stream::FixedSizeMemoryStream& packet);
};

} // namespace nolva::net::channel
