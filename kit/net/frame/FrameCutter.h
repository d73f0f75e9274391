// Cuts received bytes into frames with one rule set for every transport: a body longer than the limit
// stops the cut before any of it is read, an incomplete frame (header or body) is left whole and unread,
// and every whole frame goes to the caller in arrival order. The stream path (a channel's read buffer) and
// the packet path (one reliable-UDP payload) differ only in their byte source.
#pragma once

#include "net/buffer/ListBuffer.h"
#include "net/frame/Frame.h"
#include "net/stream/FixedSizeMemoryStream.h"
#include "net/stream/MemoryStream.h"

#include <cstddef>
#include <cstdint>

namespace nolva::net::frame
{

enum class CutStop
{
    kDrained,    // no byte left
    kIncomplete, // part of a frame left, unread
    kTooLong,    // a header announced more than the limit; the frame is left unread
};

struct CutOutcome
{
    CutStop stop = CutStop::kDrained;
    // The body length the last header announced (the refused one for kTooLong).
    std::uint32_t announcedBytes = 0;
    // Bytes left unread.
    std::size_t leftoverBytes = 0;
};

// A channel's read buffer: a mark puts back an incomplete frame, and blocks go back to the pool as soon
// as a frame has been read past.
class ListBufferSource
{
public:
    explicit ListBufferSource(buffer::ListBuffer& buffer) : m_buffer(buffer) {}
    std::size_t Available() { return m_buffer.ReadableBytes(); }
    void Mark() { m_buffer.MarkReaderIndex(); }
    void Reset() { m_buffer.ResetReaderIndex(); }
    void Commit() { m_buffer.ClearReaderMark(); }
    std::size_t Read(char* destination, std::size_t n) { return m_buffer.Read(destination, n); }

private:
    buffer::ListBuffer& m_buffer;
};

// One received payload.
class PacketSource
{
public:
    explicit PacketSource(stream::FixedSizeMemoryStream& packet) : m_packet(packet) {}
    std::size_t Available() { return m_packet.Available(); }
    void Mark() { m_mark = m_packet.ReadPosition(); }
    void Reset() { m_packet.SetReadPosition(m_mark); }
    void Commit() {}
    std::size_t Read(char* destination, std::size_t n) { return m_packet.Read(destination, n); }

private:
    stream::FixedSizeMemoryStream& m_packet;
    std::size_t m_mark = 0;
};

// Reads every whole frame of the source into `body` (cleared first, then exactly the body's bytes) and
// calls onFrame(body, bodyBytes) for it before reading the next. onFrame may not touch the source.
template <class Source, class OnFrame>
CutOutcome CutFrames(Source& source, std::uint32_t maxBodyBytes, stream::MemoryStream& body,
                     OnFrame&& onFrame)
{
    CutOutcome outcome;
    for (;;)
    {
        const std::size_t available = source.Available();
        outcome.leftoverBytes = available;
        if (available < kFrameHeaderBytes)
        {
            outcome.stop = available == 0 ? CutStop::kDrained : CutStop::kIncomplete;
            return outcome;
        }
        source.Mark();
        char header[kFrameHeaderBytes];
        if (source.Read(header, kFrameHeaderBytes) < kFrameHeaderBytes)
        {
            source.Reset();
            outcome.stop = CutStop::kIncomplete;
            return outcome;
        }
        const std::uint32_t length = ReadFrameHeader(header);
        outcome.announcedBytes = length;
        if (length > maxBodyBytes || available - kFrameHeaderBytes < length)
        {
            source.Reset();
            outcome.stop = length > maxBodyBytes ? CutStop::kTooLong : CutStop::kIncomplete;
            return outcome;
        }
        body.Clear();
        body.ResizeForOverwrite(length);
        if (length > 0 && source.Read(body.Data(), length) < length)
        {
            source.Reset();
            outcome.stop = CutStop::kIncomplete;
            return outcome;
        }
        // Past the frame: its blocks may go back to the pool before the caller runs.
        source.Commit();
        onFrame(body, length);
    }
}

} // namespace nolva::net::frame
