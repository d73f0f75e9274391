// The fixed-capacity datagram stream.
#include "net/stream/FixedSizeMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace nolva::net::stream
{

FixedSizeMemoryStream::FixedSizeMemoryStream(std::size_t size) : m_buffer(size, '\0') {}

std::size_t FixedSizeMemoryStream::Write(const char* data, std::size_t length)
{
    // The write position never exceeds the size, so the subtraction cannot wrap. With size 8,
    // position 6 and length 5, 2 bytes are copied.
    const std::size_t count = std::min(length, m_buffer.size() - m_writePosition);
    if (count != 0)
    {
        std::memcpy(m_buffer.data() + m_writePosition, data, count);
        m_writePosition += count;
    }
    return count;
}

std::size_t FixedSizeMemoryStream::Read(char* destination, std::size_t length)
{
    const std::size_t count = std::min(length, m_writePosition - m_readPosition);
    // Skipping the copy for zero bytes keeps memcpy from being called with a null pointer.
    if (count != 0)
    {
        std::memcpy(destination, m_buffer.data() + m_readPosition, count);
        m_readPosition += count;
    }
    return count;
}

std::uint8_t FixedSizeMemoryStream::GetByte(std::size_t index)
{
    // The limit is the buffer size, not the write position, so bytes not yet written can be read
    // too.
    return index < m_buffer.size() ? static_cast<std::uint8_t>(m_buffer[index]) : 0;
}

void FixedSizeMemoryStream::SetBytes(const char* data, std::size_t length, std::size_t index)
{
    // Must precede the subtraction below, which is unsigned and would wrap to a huge count.
    if (index > m_writePosition)
    {
        return;
    }
    const std::size_t count = std::min(length, m_writePosition - index);
    if (count != 0)
    {
        std::memcpy(m_buffer.data() + index, data, count);
    }
}

std::size_t FixedSizeMemoryStream::Skip(std::size_t n)
{
    // Comparing with the remaining distance, not adding n to the position, avoids overflow for a
    // large n.
    const std::size_t moved = std::min(n, m_writePosition - m_readPosition);
    m_readPosition += moved;
    return moved;
}

bool FixedSizeMemoryStream::SetReadPosition(std::size_t position) noexcept
{
    if (position > m_writePosition)
    {
        return false;
    }
    m_readPosition = position;
    return true;
}

bool FixedSizeMemoryStream::SetWritePosition(std::size_t position) noexcept
{
    if (position > m_buffer.size())
    {
        return false;
    }
    m_writePosition = position;
    // Keeps the read position within the written bytes: with it at 5, a new write position of 3
    // pulls it back to 3.
    m_readPosition = std::min(m_readPosition, position);
    return true;
}

} // namespace nolva::net::stream
