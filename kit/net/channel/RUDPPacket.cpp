// The reliable-UDP wire helpers.
#include "net/channel/RUDPPacket.h"

#include "net/util/RUDPBufferPool.h"

namespace nolva::net::channel
{

std::uint16_t RUDPPacket::Checksum(const char* data, std::size_t length)
{
    // Read as unsigned, since a byte of 0x80 or more in a signed char would be sign-extended and
    // spoil the sum.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::uint64_t sum = 0;
    std::size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        sum += static_cast<std::uint32_t>(bytes[i]) << 8 | bytes[i + 1];
    }
    if (i < length)
    {
        sum += static_cast<std::uint32_t>(bytes[i]) << 8;
    }
    // One fold may carry again, hence the loop: 0x2ffff becomes 0xffff + 2 = 0x10001, then 1 + 1 =
    // 2, and the result is 0xfffd. Empty data gives 0xffff.
    while ((sum >> 16) != 0)
    {
        sum = (sum & 0xffff) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum & 0xffff);
}

std::uint16_t RUDPPacket::ToHundredMilliseconds(std::uint32_t milliseconds)
{
    // Rounds up through the remainder, as adding 99 first could overflow: 250 gives 2 + 1 = 3, and
    // 0 stays 0.
    const std::uint32_t units = milliseconds / 100 + (milliseconds % 100 != 0 ? 1 : 0);
    return units > 0xffff ? 0xffff : static_cast<std::uint16_t>(units);
}

RUDPPacketPtr RUDPPacket::NewBuffer() { return util::ReliableUdpBufferPool::Take(); }

RUDPPacketPtr RUDPPacket::NewPacket(std::uint8_t flags)
{
    RUDPPacketPtr packet = NewBuffer();
    const char byte = static_cast<char>(flags);
    packet->Write(&byte, 1);
    packet->SetReadPosition(0);
    return packet;
}

bool RUDPPacket::WriteU16(stream::FixedSizeMemoryStream& packet, std::uint16_t value)
{
    const char bytes[2] = {static_cast<char>(value >> 8), static_cast<char>(value & 0xff)};
    return packet.Write(bytes, 2) == 2;
}

std::uint16_t RUDPPacket::ReadU16(stream::FixedSizeMemoryStream& packet, std::size_t offset)
{
    return static_cast<std::uint16_t>(packet.GetByte(offset) << 8 | packet.GetByte(offset + 1));
}

void RUDPPacket::StoreU16(stream::FixedSizeMemoryStream& packet, std::size_t offset, std::uint16_t value)
{
    const char bytes[2] = {static_cast<char>(value >> 8), static_cast<char>(value & 0xff)};
    packet.SetBytes(bytes, 2, offset);
}

bool RUDPPacket::AppendChecksum(stream::FixedSizeMemoryStream& packet)
{
    // Equals the sum over the packet with a zeroed field at its end, even at an odd offset: 23
    // bytes sum the same as those 23 followed by two zero bytes. VerifyChecksum therefore accepts
    // it.
    return WriteU16(packet, Checksum(packet.Data(), packet.WritePosition()));
}

void RUDPPacket::StoreChecksum(stream::FixedSizeMemoryStream& packet, std::size_t headerLength)
{
    // The length byte and payload must already be written, because the sum covers them.
    StoreU16(packet, headerLength - 2, 0);
    StoreU16(packet, headerLength - 2, Checksum(packet.Data(), packet.WritePosition()));
}

bool RUDPPacket::VerifyChecksum(stream::FixedSizeMemoryStream& packet, std::size_t headerLength)
{
    const std::uint16_t stored = ReadU16(packet, headerLength - 2);
    StoreU16(packet, headerLength - 2, 0);
    const bool good = Checksum(packet.Data(), packet.WritePosition()) == stored;
    StoreU16(packet, headerLength - 2, stored);
    return good;
}

bool RUDPPacket::IsWellFormed(stream::FixedSizeMemoryStream& packet)
{
    const std::size_t length = packet.WritePosition();
    if (length < 2)
    {
        return false;
    }
    const std::size_t headerLength = packet.GetByte(kHeaderLengthOffset);
    const std::size_t minimum = packet.GetByte(0) != 0 ? kSequencedHeaderLength : kUnsequencedHeaderLength;
    // The order matters: the minimum keeps headerLength - 2 from wrapping below zero, and the
    // upper bound keeps the checksum field inside the received bytes, before VerifyChecksum
    // touches it.
    return headerLength >= minimum && headerLength <= length && VerifyChecksum(packet, headerLength);
}

bool RUDPPacket::IsSyn(stream::FixedSizeMemoryStream& packet)
{
    // A SYN+ACK passes too. As the header fits in the datagram, 25 bytes of it are readable
    // afterwards.
    return IsWellFormed(packet) && (packet.GetByte(0) & kSyn) != 0 &&
           packet.GetByte(kHeaderLengthOffset) >= kSynHeaderLength;
}

} // namespace nolva::net::channel
