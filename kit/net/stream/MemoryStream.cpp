// Growth and copying of the growable stream.
#include "net/stream/MemoryStream.h"

#include <stdexcept>
#include <vector>

namespace nolva::net::stream
{

std::size_t MemoryStream::MaxSize() noexcept { return std::vector<char>().max_size(); }

MemoryStream::MemoryStream(std::size_t initialCapacity)
{
    if (initialCapacity != 0)
    {
        Reallocate(initialCapacity);
    }
}

std::size_t MemoryStream::Read(char* destination, std::size_t length)
{
    const std::size_t count = length < Remaining() ? length : Remaining();
    if (count != 0)
    {
        std::memcpy(destination, m_data.get() + m_readPosition, count);
        m_readPosition += count;
    }
    return count;
}

void MemoryStream::Resize(std::size_t n)
{
    if (n > m_size)
    {
        Reserve(n);
        // Needed even when the capacity already sufficed, because bytes past the size may be left
        // over from before a Clear or a shrink.
        std::memset(m_data.get() + m_size, 0, n - m_size);
    }
    m_size = n;
    if (m_readPosition > n)
    {
        m_readPosition = n;
    }
}

void MemoryStream::ResizeForOverwrite(std::size_t n)
{
    Reserve(n);
    m_size = n;
    if (m_readPosition > n)
    {
        m_readPosition = n;
    }
}

void MemoryStream::Reserve(std::size_t n)
{
    if (n > m_capacity)
    {
        // Grow counts from the size, not the capacity; n exceeds the capacity and so the size, and
        // the difference cannot wrap. With size 10, capacity 16 and n 20, Grow(10) needs 20 and
        // allocates 24.
        Grow(n - m_size);
    }
}

void MemoryStream::Grow(std::size_t extra)
{
    const std::size_t max = MaxSize();
    // Compared by subtraction, since m_size + extra could wrap for a huge extra and pass the
    // check.
    if (extra > max - m_size)
    {
        throw std::length_error("MemoryStream: size beyond the maximum");
    }
    const std::size_t needed = m_size + extra;
    if (needed <= m_capacity)
    {
        return;
    }
    // The capacity never exceeds max (< SIZE_MAX / 2), so 1.5 x capacity cannot overflow.
    std::size_t grown = m_capacity + m_capacity / 2;
    if (grown > max)
    {
        grown = max;
    }
    Reallocate(grown > needed ? grown : needed);
}

void MemoryStream::Reallocate(std::size_t capacity)
{
    // Allocated before any member changes, so a bad_alloc leaves the stream as it was. The read
    // position is an offset and needs no adjustment.
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size != 0)
    {
        std::memcpy(data.get(), m_data.get(), m_size);
    }
    m_data = std::move(data);
    m_capacity = capacity;
}

} // namespace nolva::net::stream
