// The fixed-capacity stream that holds one reliable-UDP datagram: a zero-filled buffer of the
// constructor's size, never resized, with separate read and write positions
// (read position <= write position <= size). A write that does not fit is cut short, not refused.
// The owner resets both positions (ResetPositions) when it takes a stream from its pool; a receive that fills
// the buffer from elsewhere (Data) publishes the bytes with SetWritePosition.
#pragma once

#include "net/stream/Stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolva::net::stream
{

class FixedSizeMemoryStream final : public Stream
{
public:
    explicit FixedSizeMemoryStream(std::size_t size);
    ~FixedSizeMemoryStream() override = default;
    FixedSizeMemoryStream(const FixedSizeMemoryStream&) = delete;
    FixedSizeMemoryStream& operator=(const FixedSizeMemoryStream&) = delete;

    // Write position - read position.
    std::size_t Available() override { return m_writePosition - m_readPosition; }
    // Copies min(length, Size() - write position) bytes at the write position, advances it, returns the
    // count.
    std::size_t Write(const char* data, std::size_t length) override;
    // Copies min(length, Available()) bytes from the read position, advances it, returns the count.
    std::size_t Read(char* destination, std::size_t length) override;

    // The byte at an absolute index below Size() (0 for an index out of range).
    virtual std::uint8_t GetByte(std::size_t index);
    // Overwrites min(length, write position - index) bytes from the absolute index: only bytes already
    // written. Nothing happens when index > write position.
    virtual void SetBytes(const char* data, std::size_t length, std::size_t index);
    // Advances the read position by n, but not past the write position; returns the distance moved.
    virtual std::size_t Skip(std::size_t n);

    // Owner access, without virtual calls.
    void ResetPositions() noexcept
    {
        m_readPosition = 0;
        m_writePosition = 0;
    }
    char* Data() noexcept { return m_buffer.data(); }
    const char* Data() const noexcept { return m_buffer.data(); }
    // The fixed buffer size.
    std::size_t Size() const noexcept { return m_buffer.size(); }
    std::size_t ReadPosition() const noexcept { return m_readPosition; }
    std::size_t WritePosition() const noexcept { return m_writePosition; }
    // False (and no change) when position > write position.
    bool SetReadPosition(std::size_t position) noexcept;
    // False (and no change) when position > Size(); a read position past the new write position moves back
    // to it.
    bool SetWritePosition(std::size_t position) noexcept;
    // The next unread byte; Available() bytes follow it.
    const char* ReadPointer() const noexcept { return m_buffer.data() + m_readPosition; }

private:
    std::vector<char> m_buffer;
    std::size_t m_readPosition = 0;
    std::size_t m_writePosition = 0;
};

} // namespace nolva::net::stream
