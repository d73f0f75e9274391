// The reading state under the MessagePack decoder: the pending format byte, its class, and the bytes of the
// current value still to be consumed. Reads the stream byte-exact; a growable stream is read in place.
#pragma once

#include "net/io/DecodeFailure.h"
#include "net/io/msgpack/MessagePackFormat.h"
#include "net/stream/MemoryStream.h"
#include "net/stream/Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nolva::net::io::msgpack
{

class MessagePackReader
{
public:
    // The stream is not owned; a MemoryStream is recognised here once so that reads skip the virtual calls.
    void SetStream(stream::Stream* stream)
    {
        m_stream = stream;
        m_memory = dynamic_cast<stream::MemoryStream*>(stream);
    }

    // Makes a format byte pending: the current one while bytes of its value remain, else a new one from
    // the stream. False when no byte can be read.
    bool Peek() { return m_remaining != 0 || ReadFormat(); }
    // Peek, refusing while the payload of a string, bin or ext is being read.
    bool PeekValue() { return Peek() && !m_inPayload; }

    // Reads a new format byte and adds the size of the value's fixed part (1 where there is none).
    bool ReadFormat()
    {
        std::uint8_t byte = 0;
        if (m_memory != nullptr)
        {
            if (m_memory->Remaining() == 0)
            {
                NoteDecodeFailure(DecodeFailure::kTruncated);
                return false;
            }
            byte = static_cast<std::uint8_t>(*m_memory->ReadPointer());
            m_memory->Skip(1);
        }
        else if (!ReadFormatByteSlow(byte))
        {
            return false;
        }
        const FormatInfo& info = kFormats[byte];
        m_formatByte = byte;
        m_formatClass = info.formatClass;
        m_remaining += info.fixedPart;
        m_inPayload = false;
        return true;
    }

    std::uint32_t GetFormatClass() const { return m_formatClass; }
    std::uint8_t GetFormatByte() const { return m_formatByte; }
    // Bytes of the current value still to be consumed.
    std::size_t GetRemaining() const { return m_remaining; }
    bool IsInPayload() const { return m_remaining != 0 && m_inPayload; }

    // Consumes the pending format byte of a value that has nothing after it.
    void ConsumeFormat() { m_remaining -= 1; }
    // A header announced `length` payload bytes; they become the rest of the current value.
    void BeginPayload(std::size_t length)
    {
        m_remaining += length;
        m_inPayload = true;
    }

    // Takes n (at most GetRemaining()) bytes of the current value; false when fewer arrived, after taking
    // those that were there.
    bool Take(void* destination, std::size_t n)
    {
        m_remaining -= n;
        if (m_memory != nullptr)
        {
            if (n > m_memory->Remaining())
            {
                m_memory->Skip(n);
                NoteDecodeFailure(DecodeFailure::kTruncated);
                return false;
            }
            std::memcpy(destination, m_memory->ReadPointer(), n);
            m_memory->Skip(n);
            return true;
        }
        return TakeSlow(destination, n);
    }

    // Takes an N-byte big-endian unsigned number of the current value (N at most 8 and GetRemaining()).
    template <std::size_t N>
    bool TakeBigEndian(std::uint64_t& value)
    {
        unsigned char bytes[N];
        if (!Take(bytes, N))
        {
            return false;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < N; ++i)
        {
            v = (v << 8) | bytes[i];
        }
        value = v;
        return true;
    }

    // Payload bytes that the stream holds in place (null when it cannot offer them): valid until the next
    // read. Used with SkipInPlace to copy a payload once.
    const char* InPlace(std::size_t n) const
    {
        return m_memory != nullptr && n <= m_memory->Remaining() ? m_memory->ReadPointer() : nullptr;
    }
    void SkipInPlace(std::size_t n)
    {
        m_remaining -= n;
        m_memory->Skip(n);
    }

    // The unread bytes of a growable stream while no value is pending, else null. A read that finds a whole
    // value there takes it with Consume and leaves the reader as the piecewise reads would.
    const unsigned char* Direct(std::size_t& available) const
    {
        if (m_remaining != 0 || m_memory == nullptr)
        {
            return nullptr;
        }
        available = m_memory->Remaining();
        return reinterpret_cast<const unsigned char*>(m_memory->ReadPointer());
    }
    void Consume(std::size_t n) { m_memory->Skip(n); }

    // Bytes left in the stream, past the pending format byte.
    std::size_t Available() const
    {
        if (m_memory != nullptr)
        {
            return m_memory->Remaining();
        }
        return m_stream != nullptr ? m_stream->Available() : 0;
    }

private:
    bool ReadFormatByteSlow(std::uint8_t& byte);
    bool TakeSlow(void* destination, std::size_t n);

    stream::Stream* m_stream = nullptr;
    stream::MemoryStream* m_memory = nullptr;
    std::uint32_t m_formatClass = 0;
    std::uint8_t m_formatByte = 0;
    std::size_t m_remaining = 0;
    // Set once a header has been consumed and its payload is what remains: no new value may start.
    bool m_inPayload = false;
};

} // namespace nolva::net::io::msgpack
