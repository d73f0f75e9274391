// The chained byte buffer that every socket channel keeps for reading and for writing: a list of
// 2048-byte blocks from the block pool with read and write positions, marks for tentative reads and writes,
// and scatter/gather views (GetReadableBlocks, GetWritableBlocks) for overlapped socket calls.
//
// Bytes run from the reader to the limit (readable) and the free space from the writer to the end
// (writable); the limit is the writer mark while a writer mark is set and the writer otherwise, so bytes
// written under a writer mark become readable only with ClearWriterMark. Blocks wholly before the reader go
// back to the pool at once unless a reader mark holds them. Every operation but ReadableBytes and
// WritableBytes runs under the buffer's mutex; those two read their counter without it.
//
// A completion-port receive: EnsureWritable, GetWritableBlocks, let the socket fill the segments, then
// SetWriterIndex(WriterIndex() + received). A send: GetReadableBlocks, then on completion
// SetReaderIndex(ReaderIndex() + sent). The segments stay valid until the bytes they cover are consumed
// (receive: until the buffer is reset or destroyed).
#pragma once

#include "net/buffer/Block.h"
#include "net/buffer/Buffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

namespace nolva::net::buffer
{

class ListBuffer : public Buffer
{
public:
    // The most blocks a buffer holds (just under 2 GiB), so that every distance fits an int32;
    // EnsureWritable (and Write) beyond it fail.
    static constexpr std::size_t kMaxBlocks = static_cast<std::size_t>(INT32_MAX) / Block::kSize;

    // A buffer that owns one block (Reset(2048)).
    ListBuffer();
    // Returns every block to the block pool.
    ~ListBuffer() override;
    ListBuffer(const ListBuffer&) = delete;
    ListBuffer& operator=(const ListBuffer&) = delete;

    // Empties the buffer: reader, writer and both marks at the start, no mark set, nothing readable. On a
    // buffer that already holds blocks, the first ceil(capacity / 2048) of them are kept (as free space) and
    // the others go back to the pool, so the result is always that of a new buffer made with this capacity.
    // Then EnsureWritable(capacity).
    bool Reset(std::size_t capacity) override;
    // Appends blocks (from the pool, or new when it is empty) until n bytes are writable. True; false (and
    // nothing appended) only when that would take the buffer past kMaxBlocks. Memory exhaustion throws
    // std::bad_alloc, with the mutex released.
    bool EnsureWritable(std::size_t n) override;
    std::size_t ReadableBytes() override { return m_readable.load(std::memory_order_relaxed); }
    std::size_t WritableBytes() override { return m_writable.load(std::memory_order_relaxed); }
    // Copies up to n readable bytes and advances the reader; returns the count (0 when nothing is readable).
    std::size_t Read(char* destination, std::size_t n) override;
    // Copies all n bytes at the writer (growing first); 0 when n is 0 or EnsureWritable(n) fails.
    std::size_t Write(const char* source, std::size_t n) override;
    // `first` (when not null), then the segments covering the readable bytes, in order.
    std::vector<BufferSegment> GetReadableBlocks(const BufferSegment* first) override;
    std::vector<BufferSegment> GetReadableBlocks() override;
    // `first` (when not null), then the segments covering the free space from the writer to the end.
    std::vector<BufferSegment> GetWritableBlocks(const BufferSegment* first) override;
    std::vector<BufferSegment> GetWritableBlocks() override;
    // Distance from the reader mark to the reader (0 without a reader mark).
    std::int32_t ReaderIndex() override;
    // Moves the reader to n bytes past the reader mark (or past the reader without one). Moving forward
    // needs that many readable bytes; false and no change otherwise.
    bool SetReaderIndex(std::size_t n) override;
    // Distance from the writer mark to the writer (0 without a writer mark).
    std::int32_t WriterIndex() override;
    // Moves the writer to n bytes past the writer mark (or past the writer without one). Moving forward needs
    // that much free space and, without a writer mark, makes the bytes readable; false and no change
    // otherwise.
    bool SetWriterIndex(std::size_t n) override;
    bool IsReaderMarked() override;
    bool IsWriterMarked() override;
    // Marks the reader (replacing an existing mark); true.
    bool MarkReaderIndex() override;
    // Marks the writer (replacing an existing mark, whose bytes then become readable); true.
    bool MarkWriterIndex() override;
    // Puts the reader back at its mark and clears the mark; false without a mark.
    bool ResetReaderIndex() override;
    // Puts the writer back at its mark, discarding the bytes written since, and clears the mark; false
    // without a mark.
    bool ResetWriterIndex() override;
    // Keeps the progress since the mark, clears it and returns the consumed blocks; false without a mark.
    bool ClearReaderMark() override;
    // Publishes the bytes written since the mark and clears it; false without a mark.
    bool ClearWriterMark() override;

    // Blocks the buffer holds now (for tests and statistics).
    std::size_t BlockCount();

private:
    using Node = std::list<Block*>::iterator;

    // A position: its node, the offset in that block and the block number. Positions are kept normalised:
    // the offset is below 2048, and a position at the end of a block stands at offset 0 of the next node
    // (the list's end node after the last block; the next block appended takes its place). `end` therefore
    // always stands on the list's end node. Block numbers count from the first block held (they are lowered
    // when blocks are returned), so the end's number is the block count; only distances matter.
    struct Position
    {
        Node node;
        std::size_t offset = 0;
        std::int32_t number = 0;
    };

    static constexpr std::int32_t kReaderMark = 1;
    static constexpr std::int32_t kWriterMark = 2;

    static std::int64_t Absolute(const Position& p)
    {
        return static_cast<std::int64_t>(p.number) * static_cast<std::int64_t>(Block::kSize) +
               static_cast<std::int64_t>(p.offset);
    }
    static std::size_t Distance(const Position& from, const Position& to)
    {
        return static_cast<std::size_t>(Absolute(to) - Absolute(from));
    }
    static void Advance(Position& p, std::size_t n);

    const Position& Limit() const { return (m_marks & kWriterMark) != 0 ? m_writerMark : m_writer; }
    bool EnsureWritableLocked(std::size_t n);
    void AppendBlockLocked();
    void ReturnConsumedBlocksLocked();
    void AppendSegments(const Position& from, std::size_t length, std::vector<BufferSegment>& out) const;

    std::list<Block*> m_blocks;
    Position m_reader;
    Position m_writer;
    Position m_readerMark;
    Position m_writerMark;
    Position m_end;
    std::int32_t m_marks = 0;
    std::atomic<std::size_t> m_readable{0};
    std::atomic<std::size_t> m_writable{0};
    std::mutex m_mutex;
};

} // namespace nolva::net::buffer
