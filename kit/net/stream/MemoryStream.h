// The growable stream into which the message channel encodes one outgoing message and from which it decodes
// one incoming frame. Besides the Stream operations, the owner works on the bytes directly and
// without virtual calls: the MessagePack decoder reads the unread bytes in place (ReadPointer, Remaining,
// Skip) and the encoder appends small pieces often (Append, inline; Write is the same through the Stream
// interface).
#pragma once

#include "net/stream/Stream.h"

#include <cstddef>
#include <cstring>
#include <memory>

namespace nolva::net::stream
{

class MemoryStream final : public Stream
{
public:
    // The largest size the stream can reach (that of a std::vector<char>); growing past it throws
    // std::length_error. Exhausted memory throws std::bad_alloc.
    static std::size_t MaxSize() noexcept;

    // Reserves initialCapacity bytes; the size stays 0.
    explicit MemoryStream(std::size_t initialCapacity);
    ~MemoryStream() override = default;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Size - read position.
    std::size_t Available() override { return m_size - m_readPosition; }
    // Appends all bytes and returns length; grows the capacity to max(1.5 x capacity, size needed) first
    // when it does not suffice.
    std::size_t Write(const char* data, std::size_t length) override
    {
        Append(data, length);
        return length;
    }
    // Copies min(length, Available()) bytes from the read position and advances it.
    std::size_t Read(char* destination, std::size_t length) override;

    // Write without the virtual call.
    void Append(const char* data, std::size_t length)
    {
        if (length > m_capacity - m_size)
        {
            Grow(length);
        }
        if (length != 0)
        {
            std::memcpy(m_data.get() + m_size, data, length);
            m_size += length;
        }
    }
    void Append(char byte)
    {
        if (m_size == m_capacity)
        {
            Grow(1);
        }
        m_data[m_size++] = byte;
    }

    // Room for n more bytes past the size, for a writer that fills some of them in place and then appends
    // those with Commit: a small piece then costs no copy. Valid until the stream grows.
    char* Prepare(std::size_t n)
    {
        if (n > m_capacity - m_size)
        {
            Grow(n);
        }
        return m_data.get() + m_size;
    }
    // Appends the first n bytes (at most what Prepare made room for) written at Prepare's pointer.
    void Commit(std::size_t n) noexcept { m_size += n; }

    // Size 0 and read position 0; the capacity is kept. Nothing else ever discards bytes already read.
    void Clear() noexcept
    {
        m_size = 0;
        m_readPosition = 0;
    }
    // Size n; new bytes are zero. Growth follows the same rule as Write. A read position past n moves to n.
    void Resize(std::size_t n);
    // Size n without clearing the new bytes, for a caller that fills all of them at once (a frame body
    // copied in from a socket buffer), which spares zeroing memory about to be overwritten.
    void ResizeForOverwrite(std::size_t n);
    // Makes the capacity at least n, growing by the same rule as Write.
    void Reserve(std::size_t n);

    // The first byte (null only while the capacity is 0). Valid until the stream grows.
    char* Data() noexcept { return m_data.get(); }
    const char* Data() const noexcept { return m_data.get(); }
    std::size_t Size() const noexcept { return m_size; }
    std::size_t Capacity() const noexcept { return m_capacity; }

    std::size_t ReadPosition() const noexcept { return m_readPosition; }
    // False (and no change) when position > Size().
    bool SetReadPosition(std::size_t position) noexcept
    {
        if (position > m_size)
        {
            return false;
        }
        m_readPosition = position;
        return true;
    }
    // The next unread byte; Remaining() bytes follow it.
    const char* ReadPointer() const noexcept { return m_data.get() + m_readPosition; }
    // Available() without the virtual call.
    std::size_t Remaining() const noexcept { return m_size - m_readPosition; }
    // Advances the read position by min(n, Remaining()) and returns the distance moved.
    std::size_t Skip(std::size_t n) noexcept
    {
        const std::size_t moved = n < Remaining() ? n : Remaining();
        m_readPosition += moved;
        return moved;
    }

private:
    // Makes room for `extra` more bytes past the size: capacity max(1.5 x capacity, size + extra).
    void Grow(std::size_t extra);
    void Reallocate(std::size_t capacity);

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_readPosition = 0;
};

} // namespace nolva::net::stream
