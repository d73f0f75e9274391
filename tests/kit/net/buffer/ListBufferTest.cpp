// The chained byte buffer: its documented edge cases, positions crossing block boundaries, the
// completion-port sequences (receive into GetWritableBlocks, partial gather send), marks across blocks, Reset
// on a buffer that already holds blocks, and the block traffic with the pool.
#include "net/buffer/ListBuffer.h"

#include "BufferTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace nolva::net::buffer
{
namespace
{

using test::Concat;
using test::ExpectBlockShaped;
using test::FillWritable;
using test::kBlock;
using test::Lengths;
using test::Pattern;
using test::PoolIdle;
using test::ReadAll;

using Sizes = std::vector<std::size_t>;

// Construction already takes a block, so a receive can be posted on a new buffer without a call to
// EnsureWritable. Both indexes are distances from a mark and read 0 while none is set.
TEST(ListBuffer, NewBufferOwnsOneBlock)
{
    ListBuffer b;
    EXPECT_EQ(b.ReadableBytes(), 0u);
    EXPECT_EQ(b.WritableBytes(), 2048u);
    EXPECT_EQ(b.BlockCount(), 1u);
    const std::vector<BufferSegment> writable = b.GetWritableBlocks();
    ASSERT_EQ(writable.size(), 1u);
    EXPECT_EQ(writable[0].length, 2048u);
    EXPECT_NE(writable[0].data, nullptr);
    EXPECT_TRUE(b.GetReadableBlocks().empty());
    EXPECT_FALSE(b.IsReaderMarked());
    EXPECT_FALSE(b.IsWriterMarked());
    EXPECT_EQ(b.ReaderIndex(), 0);
    EXPECT_EQ(b.WriterIndex(), 0);
}

TEST(ListBuffer, Writing5000BytesAppendsTwoBlocks)
{
    ListBuffer b;
    EXPECT_EQ(b.WritableBytes(), 2048u);
    ASSERT_TRUE(b.EnsureWritable(5000));
    // The free block already held counts towards the request: 5000 - 2048 leaves 2952 bytes short,
    // which takes two more blocks, and 3 * 2048 = 6144.
    EXPECT_EQ(b.WritableBytes(), 6144u);
    const std::string bytes = Pattern(5000);
    EXPECT_EQ(b.Write(bytes.data(), bytes.size()), 5000u);
    EXPECT_EQ(b.WritableBytes(), 1144u);
    EXPECT_EQ(b.ReadableBytes(), 5000u);
    EXPECT_EQ(b.BlockCount(), 3u);
    const std::vector<BufferSegment> readable = b.GetReadableBlocks();
    EXPECT_EQ(Lengths(readable), (Sizes{2048, 2048, 904}));
    EXPECT_EQ(Concat(readable), bytes);
    // The two full blocks yield no zero-length segments. The one entry is the tail of the third
    // block, 2048 - 904 = 1144.
    EXPECT_EQ(Lengths(b.GetWritableBlocks()), (Sizes{1144}));
}

// The same 5000 bytes without EnsureWritable end in the same three blocks, so calling it first is
// needed only when the caller fills the segments itself.
TEST(ListBuffer, WriteGrowsByItself)
{
    ListBuffer b;
    const std::string bytes = Pattern(5000);
    EXPECT_EQ(b.Write(bytes.data(), bytes.size()), 5000u);
    EXPECT_EQ(b.WritableBytes(), 1144u);
    EXPECT_EQ(b.BlockCount(), 3u);
    EXPECT_EQ(ReadAll(b), bytes);
}

// Zero is also what Write returns when it refuses a request, so the return value alone does not
// tell an empty write from a refused one.
TEST(ListBuffer, WriteOfNothingReturnsZero)
{
    ListBuffer b;
    EXPECT_EQ(b.Write("x", 0), 0u);
    EXPECT_EQ(b.ReadableBytes(), 0u);
    EXPECT_EQ(b.WritableBytes(), 2048u);
}

TEST(ListBuffer, WriteBeyondTheBlockLimitFailsAndChangesNothing)
{
    ListBuffer b;
    EXPECT_FALSE(b.EnsureWritable(ListBuffer::kMaxBlocks * kBlock + 1));
    const char byte = 'x';
    // The pointer refers to a single byte while the length is huge, so the limit has to be checked
    // before anything is copied. A write that stored what fits and then failed would read far past
    // the variable.
    EXPECT_EQ(b.Write(&byte, ListBuffer::kMaxBlocks * kBlock + 1), 0u);
    EXPECT_EQ(b.BlockCount(), 1u);
    EXPECT_EQ(b.WritableBytes(), 2048u);
    EXPECT_EQ(b.ReadableBytes(), 0u);
}

TEST(ListBuffer, EnsureWritableAlreadySatisfiedAddsNothing)
{
    ListBuffer b;
    EXPECT_TRUE(b.EnsureWritable(0));
    EXPECT_TRUE(b.EnsureWritable(2048));
    EXPECT_EQ(b.BlockCount(), 1u);
    // 2049 is one byte more than the free block offers, and growth goes by whole blocks, so that
    // one byte adds 2048.
    EXPECT_TRUE(b.EnsureWritable(2049));
    EXPECT_EQ(b.BlockCount(), 2u);
    EXPECT_EQ(b.WritableBytes(), 4096u);
}

TEST(ListBuffer, WriterMarkHoldsBytesBackUntilCleared)
{
    ListBuffer b;
    b.Write("head", 4);
    ASSERT_TRUE(b.MarkWriterIndex());
    EXPECT_TRUE(b.IsWriterMarked());
    b.Write("0123456789", 10);
    EXPECT_EQ(b.ReadableBytes(), 4u);
    // The writer index counts from the mark, which stands after "head", so it is 10 and not 14.
    EXPECT_EQ(b.WriterIndex(), 10);
    EXPECT_EQ(Concat(b.GetReadableBlocks()), "head");
    // A read stops at the mark.
    char out[16];
    EXPECT_EQ(b.Read(out, 16), 4u);
    // The second read gets 0 although ten bytes are stored. A reader cannot tell held-back bytes
    // from an empty buffer by the result of Read.
    EXPECT_EQ(b.Read(out, 16), 0u);
    ASSERT_TRUE(b.ClearWriterMark());
    EXPECT_FALSE(b.IsWriterMarked());
    EXPECT_EQ(b.WriterIndex(), 0);
    EXPECT_EQ(b.ReadableBytes(), 10u);
    EXPECT_EQ(ReadAll(b), "0123456789");
}

// The writer goes back to the mark and the space behind it becomes free again: 14 bytes used
// shrink to 4. The next write lands directly after "head", so nothing of the digits shows up
// between the two words.
TEST(ListBuffer, ResetWriterIndexDropsTheBytesWrittenSinceTheMark)
{
    ListBuffer b;
    b.Write("head", 4);
    ASSERT_TRUE(b.MarkWriterIndex());
    b.Write("0123456789", 10);
    EXPECT_EQ(b.WritableBytes(), 2048u - 14);
    ASSERT_TRUE(b.ResetWriterIndex());
    EXPECT_FALSE(b.IsWriterMarked());
    EXPECT_EQ(b.WritableBytes(), 2048u - 4);
    EXPECT_EQ(b.ReadableBytes(), 4u);
    b.Write("tail", 4);
    EXPECT_EQ(ReadAll(b), "headtail");
}

// One row per operation that needs a mark. The member pointer lets a single test body run all
// four, and the name goes into the trace so that a failure shows which one it was.
struct NoMarkCase
{
    const char* name;
    bool (ListBuffer::*operation)();
};

const NoMarkCase kNoMarkCases[] = {
    {"ResetReaderIndex", &ListBuffer::ResetReaderIndex},
    {"ResetWriterIndex", &ListBuffer::ResetWriterIndex},
    {"ClearReaderMark", &ListBuffer::ClearReaderMark},
    {"ClearWriterMark", &ListBuffer::ClearWriterMark},
};

TEST(ListBuffer, ResetAndClearWithoutAMarkFailAndChangeNothing)
{
    for (const NoMarkCase& c : kNoMarkCases)
    {
        SCOPED_TRACE(c.name);
        ListBuffer b;
        b.Write("abcdef", 6);
        char out[2];
        // Reading two bytes first moves the reader off the start. An operation that wrongly
        // rewound it would then show 6 readable bytes instead of 4.
        b.Read(out, 2);
        EXPECT_FALSE((b.*c.operation)());
        EXPECT_EQ(b.ReadableBytes(), 4u);
        // Free space is 2048 - 6, not 2048 - 4: the two bytes read are not given back while their
        // block is still in use.
        EXPECT_EQ(b.WritableBytes(), 2042u);
        EXPECT_EQ(ReadAll(b), "cdef");
    }
}

// A tentative read: mark, read ahead to look at the data, then either go back with
// ResetReaderIndex or keep the progress with ClearReaderMark. Moving the index in between leaves
// the mark in place.
TEST(ListBuffer, ReaderMarkTentativeRead)
{
    ListBuffer b;
    b.Write("0123456789", 10);
    ASSERT_TRUE(b.MarkReaderIndex());
    EXPECT_TRUE(b.IsReaderMarked());
    char out[10];
    ASSERT_EQ(b.Read(out, 4), 4u);
    EXPECT_EQ(b.ReaderIndex(), 4);
    EXPECT_EQ(b.ReadableBytes(), 6u);

    // SetReaderIndex(2) counts from the mark: the reader moves back to 2 bytes past it.
    ASSERT_TRUE(b.SetReaderIndex(2));
    EXPECT_EQ(b.ReaderIndex(), 2);
    EXPECT_EQ(b.ReadableBytes(), 8u);
    EXPECT_TRUE(b.IsReaderMarked());

    ASSERT_TRUE(b.ResetReaderIndex());
    EXPECT_FALSE(b.IsReaderMarked());
    EXPECT_EQ(b.ReaderIndex(), 0);
    EXPECT_EQ(b.ReadableBytes(), 10u);
    EXPECT_EQ(ReadAll(b), "0123456789");
}

// ResetReaderIndex removes the mark as well as moving the reader. The later SetReaderIndex(2)
// therefore starts from the reader, which has just returned to the first byte, and skips "01".
TEST(ListBuffer, SetReaderIndexTwoAfterResetLeavesEight)
{
    ListBuffer b;
    b.Write("0123456789", 10);
    b.MarkReaderIndex();
    char out[4];
    b.Read(out, 4);
    ASSERT_TRUE(b.ResetReaderIndex());
    EXPECT_EQ(b.ReadableBytes(), 10u);
    // Without a mark the target counts from the reader.
    ASSERT_TRUE(b.SetReaderIndex(2));
    EXPECT_EQ(b.ReadableBytes(), 8u);
    EXPECT_EQ(ReadAll(b), "23456789");
}

TEST(ListBuffer, ClearReaderMarkKeepsTheProgress)
{
    ListBuffer b;
    b.Write("0123456789", 10);
    b.MarkReaderIndex();
    char out[4];
    b.Read(out, 4);
    ASSERT_TRUE(b.ClearReaderMark());
    EXPECT_FALSE(b.IsReaderMarked());
    // The index drops from 4 to 0 although the reader has not moved, because there is no mark left
    // to measure from. The reset below fails for the same reason.
    EXPECT_EQ(b.ReaderIndex(), 0);
    EXPECT_EQ(b.ReadableBytes(), 6u);
    EXPECT_FALSE(b.ResetReaderIndex());
    EXPECT_EQ(ReadAll(b), "456789");
}

// One move of the reader over a fixed ten-byte stream. The meaning of index depends on markReader:
// a distance from the mark if one is set, otherwise from the current reader position.
struct IndexCase
{
    const char* name;
    bool markReader;
    std::size_t readFirst; // bytes read before the move (after the mark)
    std::size_t index;
    bool ok;
    // Also used to work out the expected content, since the unread bytes are the last
    // readableAfter of the ten.
    std::size_t readableAfter;
};

// 10 bytes written; the result and the bytes readable afterwards. A refused move changes nothing.
const IndexCase kSetReaderIndexCases[] = {
    {"no mark: within the readable bytes", false, 0, 7, true, 3},
    {"no mark: all readable bytes", false, 0, 10, true, 0},
    {"no mark: one past the readable bytes", false, 0, 11, false, 10},
    {"no mark: far past", false, 0, 1000000, false, 10},
    {"no mark: after a read, counts from the reader", false, 4, 6, true, 0},
    {"no mark: after a read, one too many", false, 4, 7, false, 6},
    {"no mark: zero", false, 4, 0, true, 6},
    {"mark: back to the mark", true, 4, 0, true, 10},
    {"mark: where it is", true, 4, 4, true, 6},
    {"mark: forward", true, 4, 9, true, 1},
    {"mark: to the end", true, 4, 10, true, 0},
    {"mark: one past the end", true, 4, 11, false, 6},
};

// Each row gets a fresh buffer. Counts and remaining content are both checked, so a reader that
// lands on the wrong byte with a right-looking count is still caught.
TEST(ListBuffer, SetReaderIndex)
{
    for (const IndexCase& c : kSetReaderIndexCases)
    {
        SCOPED_TRACE(c.name);
        ListBuffer b;
        const std::string bytes = "0123456789";
        b.Write(bytes.data(), bytes.size());
        if (c.markReader)
        {
            b.MarkReaderIndex();
        }
        std::string out(c.readFirst, '\0');
        ASSERT_EQ(b.Read(out.data(), out.size()), c.readFirst);
        // Taken after the preliminary read, so that a refused move can be compared with the
        // position it started from: 4 with a mark, 0 without one.
        const std::int32_t indexBefore = b.ReaderIndex();
        EXPECT_EQ(b.SetReaderIndex(c.index), c.ok);
        EXPECT_EQ(b.ReadableBytes(), c.readableAfter);
        if (!c.ok)
        {
            EXPECT_EQ(b.ReaderIndex(), indexBefore);
        }
        EXPECT_EQ(b.IsReaderMarked(), c.markReader);
        // For the row that moves forward to 9 from the mark, one byte is left and the expected
        // rest is substr(10 - 1), that is "9".
        EXPECT_EQ(ReadAll(b), bytes.substr(bytes.size() - c.readableAfter));
    }
}

// One move of the writer behind the four bytes of "head". Without a mark, moving the writer
// publishes bytes to the reader; with one, the readable count stays at 4 wherever the writer goes.
struct WriterIndexCase
{
    const char* name;
    bool markWriter;
    std::size_t writtenAfterMark; // bytes written through Write after the mark (or at the start)
    std::size_t index;
    bool ok;
    // Stays 0 in the rows without a mark even when the move succeeds, because the index is
    // measured from a mark.
    std::size_t writerIndexAfter;
    std::size_t readableAfter;
    std::size_t writableAfter;
};

// A new buffer with 4 bytes "head" written first; the free space is one block.
const WriterIndexCase kSetWriterIndexCases[] = {
    {"no mark: publish received bytes", false, 0, 100, true, 0, 104, 2048 - 104},
    {"no mark: all the free space", false, 0, 2044, true, 0, 2048, 0},
    {"no mark: one past the free space", false, 0, 2045, false, 0, 4, 2044},
    {"no mark: zero", false, 0, 0, true, 0, 4, 2044},
    {"mark: forward stays unreadable", true, 0, 100, true, 100, 4, 2048 - 104},
    {"mark: back over written bytes", true, 50, 20, true, 20, 4, 2048 - 24},
    {"mark: back to the mark", true, 50, 0, true, 0, 4, 2044},
    {"mark: past the free space", true, 50, 2045, false, 50, 4, 2048 - 54},
};

// A forward move here skips over memory the test has not filled, so the rows compare counts only,
// never content. With a mark the limit counts from the mark too: 2045 is refused after 50 written
// bytes because 4 + 2045 passes the end of the 2048-byte block.
TEST(ListBuffer, SetWriterIndex)
{
    for (const WriterIndexCase& c : kSetWriterIndexCases)
    {
        SCOPED_TRACE(c.name);
        ListBuffer b;
        b.Write("head", 4);
        if (c.markWriter)
        {
            b.MarkWriterIndex();
        }
        const std::string written = Pattern(c.writtenAfterMark);
        b.Write(written.data(), written.size());
        EXPECT_EQ(b.SetWriterIndex(c.index), c.ok);
        EXPECT_EQ(b.WriterIndex(), static_cast<std::int32_t>(c.writerIndexAfter));
        EXPECT_EQ(b.ReadableBytes(), c.readableAfter);
        EXPECT_EQ(b.WritableBytes(), c.writableAfter);
        EXPECT_EQ(b.IsWriterMarked(), c.markWriter);
    }
}

TEST(ListBuffer, ReadingTheWholeFirstBlockReturnsItToThePool)
{
    ListBuffer b;
    const std::string bytes = Pattern(3000);
    b.Write(bytes.data(), bytes.size());
    ASSERT_EQ(b.BlockCount(), 2u);
    // Sampled after the write, so the second block has already been taken and the difference below
    // comes from the read alone.
    const std::size_t idle = PoolIdle();
    std::string out(2048, '\0');
    ASSERT_EQ(b.Read(out.data(), out.size()), 2048u);
    EXPECT_EQ(b.BlockCount(), 1u);
    EXPECT_EQ(PoolIdle(), idle + 1);
    EXPECT_EQ(out, bytes.substr(0, 2048));
    EXPECT_EQ(ReadAll(b), bytes.substr(2048));
}

// A marked reader may still go back, so a block it has finished cannot be handed to the pool: its
// content could be needed again. Clearing the mark gives up that option and releases the passed
// block at once.
TEST(ListBuffer, AReaderMarkHoldsConsumedBlocksUntilCleared)
{
    ListBuffer b;
    const std::string bytes = Pattern(3000);
    b.Write(bytes.data(), bytes.size());
    const std::size_t idle = PoolIdle();
    b.MarkReaderIndex();
    std::string out(2048, '\0');
    ASSERT_EQ(b.Read(out.data(), out.size()), 2048u);
    EXPECT_EQ(b.BlockCount(), 2u);
    EXPECT_EQ(PoolIdle(), idle);
    ASSERT_TRUE(b.ClearReaderMark());
    EXPECT_EQ(b.BlockCount(), 1u);
    EXPECT_EQ(PoolIdle(), idle + 1);
    EXPECT_EQ(ReadAll(b), bytes.substr(2048));
}

TEST(ListBuffer, ReadingEverythingAtABlockEndLeavesNoBlock)
{
    ListBuffer b;
    const std::string bytes = Pattern(2048);
    b.Write(bytes.data(), bytes.size());
    // A full block is not followed by an empty one in advance. The next block is appended when a
    // write or EnsureWritable asks for it.
    EXPECT_EQ(b.WritableBytes(), 0u);
    EXPECT_EQ(ReadAll(b), bytes);
    // The reader and writer stand at the end of the list: no segment either way, no block held.
    EXPECT_EQ(b.BlockCount(), 0u);
    EXPECT_TRUE(b.GetReadableBlocks().empty());
    EXPECT_TRUE(b.GetWritableBlocks().empty());
    EXPECT_EQ(b.WritableBytes(), 0u);
    // The next block appended takes their place.
    b.Write("next", 4);
    EXPECT_EQ(b.BlockCount(), 1u);
    EXPECT_EQ(b.WritableBytes(), 2044u);
    EXPECT_EQ(Lengths(b.GetReadableBlocks()), (Sizes{4}));
    EXPECT_EQ(ReadAll(b), "next");
}

// A caller's own segment, such as a message header, can be put in front of the buffer's segments
// so that both go out in one gather call.
TEST(ListBuffer, LeadingSegment)
{
    ListBuffer b;
    b.Write("body", 4);
    char header[3] = {'h', 'd', 'r'};
    const BufferSegment first{header, sizeof header};
    const std::vector<BufferSegment> readable = b.GetReadableBlocks(&first);
    ASSERT_EQ(readable.size(), 2u);
    EXPECT_EQ(readable[0], first);
    EXPECT_EQ(Concat(readable), "hdrbody");
    const std::vector<BufferSegment> writable = b.GetWritableBlocks(&first);
    ASSERT_EQ(writable.size(), 2u);
    EXPECT_EQ(writable[0], first);
    // The leading segment takes nothing from the buffer's free space: 2048 - 4 is still offered
    // after it.
    EXPECT_EQ(writable[1].length, 2044u);
    // A leading segment alone when the buffer has nothing.
    ListBuffer empty;
    EXPECT_EQ(empty.GetReadableBlocks(&first), (std::vector<BufferSegment>{first}));
    EXPECT_EQ(empty.GetReadableBlocks(nullptr), std::vector<BufferSegment>{});
}

// Positions crossing block boundaries: a reader moved to `offset` within the stream, then a write and reads
// of `size` bytes.
TEST(ListBuffer, PositionsCrossingBlockBoundaries)
{
    // One byte, one short of a block, exactly a block and one over. The offsets use the same
    // edges, so reader and writer meet each boundary from both sides.
    const std::size_t sizes[] = {1, 2047, 2048, 2049};
    const std::size_t offsets[] = {0, 1, 2047, 2048, 2049};
    for (std::size_t offset : offsets)
    {
        for (std::size_t size : sizes)
        {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", size " + std::to_string(size));
            ListBuffer b;
            const std::string prefix = Pattern(offset);
            ASSERT_EQ(b.Write(prefix.data(), prefix.size()), offset == 0 ? 0u : offset);
            std::string skipped(offset, '\0');
            ASSERT_EQ(b.Read(skipped.data(), offset), offset);
            ASSERT_EQ(skipped, prefix);

            // After the prefix is read, the blocks before the reader are gone and only its
            // position within its own block matters. Offset 2048 gives 0, as a fully read block is
            // released, and offset 2049 gives 1.
            const std::size_t inBlock = offset % kBlock;
            const std::string bytes = Pattern(size, offset);
            ASSERT_EQ(b.Write(bytes.data(), bytes.size()), size);
            EXPECT_EQ(b.ReadableBytes(), size);
            // Blocks held run from the reader's block to the end of the last written byte's block.
            const std::size_t blocks = (inBlock + size + kBlock - 1) / kBlock;
            // Offset 2049 and size 2048 give inBlock 1 and (1 + 2048 + 2047) / 2048 = 2 blocks,
            // with 4096 - 1 - 2048 = 2047 bytes free. Offset 2047 and size 2049 also need two
            // blocks but fill them to the last byte.
            EXPECT_EQ(b.BlockCount(), blocks);
            EXPECT_EQ(b.WritableBytes(), blocks * kBlock - inBlock - size);

            const std::vector<BufferSegment> readable = b.GetReadableBlocks();
            ExpectBlockShaped(readable);
            ASSERT_FALSE(readable.empty());
            // The first segment ends at its block's end or at the last byte written, whichever
            // comes first. With offset 2047 and size 2049 it is a single byte.
            EXPECT_EQ(readable.front().length, std::min(size, kBlock - inBlock));
            EXPECT_EQ(Concat(readable), bytes);
            const std::vector<BufferSegment> writable = b.GetWritableBlocks();
            ExpectBlockShaped(writable);

            // Read back in pieces of 1, 2047, 2048 and 2049 bytes in turn.
            std::string back;
            for (std::size_t i = 0; back.size() < size; ++i)
            {
                std::string piece(sizes[i % 4], '\0');
                // Shrinks the piece to what Read delivered, since the last request is often larger
                // than the rest. For size 2049 the reads return 1, 2047 and then 1 of the 2048
                // asked for.
                piece.resize(b.Read(piece.data(), piece.size()));
                // Without this check, a Read that returned 0 while bytes are still due would keep
                // the loop running forever.
                ASSERT_FALSE(piece.empty());
                back += piece;
                EXPECT_EQ(b.ReadableBytes(), size - back.size());
            }
            EXPECT_EQ(back, bytes);
            // Every consumed block went back: only the block under the reader may remain.
            EXPECT_LE(b.BlockCount(), 1u);
        }
    }
}

TEST(ListBuffer, WritesOfBoundarySizesInARow)
{
    ListBuffer b;
    std::string all;
    // The running totals are 1, 2048, 4096, 6145, 6146 and 8194, so writes both end exactly on a
    // boundary and straddle one. The last total needs five blocks, with two bytes in the fifth.
    for (std::size_t size : {1u, 2047u, 2048u, 2049u, 1u, 2048u})
    {
        const std::string bytes = Pattern(size, all.size());
        ASSERT_EQ(b.Write(bytes.data(), bytes.size()), size);
        all += bytes;
        ExpectBlockShaped(b.GetReadableBlocks());
    }
    EXPECT_EQ(b.ReadableBytes(), all.size());
    EXPECT_EQ(Concat(b.GetReadableBlocks()), all);
    EXPECT_EQ(b.BlockCount(), (all.size() + kBlock - 1) / kBlock);
    EXPECT_EQ(ReadAll(b), all);
}

// A completion-port receive: the socket writes straight into the free segments, then SetWriterIndex.
TEST(ListBuffer, ReceiveIntoWritableBlocksThenSetWriterIndex)
{
    ListBuffer b;
    b.Write("xyz", 3);
    // 2045 bytes are free after "xyz". The missing 2955 take two more blocks, which makes the
    // three segments checked below.
    ASSERT_TRUE(b.EnsureWritable(5000));
    const std::vector<BufferSegment> segments = b.GetWritableBlocks();
    EXPECT_EQ(Lengths(segments), (Sizes{2045, 2048, 2048}));
    const std::string received = Pattern(4500);
    FillWritable(b, received);
    // Adding to WriterIndex makes the same call right in both states: it is 0 without a mark and
    // the distance already written with one. Until this call the received bytes lie in the blocks
    // but are not readable.
    ASSERT_TRUE(b.SetWriterIndex(b.WriterIndex() + received.size()));
    EXPECT_EQ(b.ReadableBytes(), 4503u);
    EXPECT_EQ(b.WritableBytes(), 3u * 2048 - 4503);
    EXPECT_EQ(ReadAll(b), "xyz" + received);
}

// The second receive has to continue inside the partly filled block. Of its 1000 bytes, 48
// complete the first block and 952 go into the second.
TEST(ListBuffer, ReceiveInTwoPartsAcrossABlockBoundary)
{
    ListBuffer b;
    ASSERT_TRUE(b.EnsureWritable(4096));
    const std::string first = Pattern(2000);
    FillWritable(b, first);
    ASSERT_TRUE(b.SetWriterIndex(b.WriterIndex() + first.size()));
    const std::string second = Pattern(1000, 2000);
    // The next receive starts 48 bytes before the boundary.
    EXPECT_EQ(Lengths(b.GetWritableBlocks()), (Sizes{48, 2048}));
    FillWritable(b, second);
    ASSERT_TRUE(b.SetWriterIndex(b.WriterIndex() + second.size()));
    EXPECT_EQ(Lengths(b.GetReadableBlocks()), (Sizes{2048, 952}));
    EXPECT_EQ(ReadAll(b), first + second);
}

// Under a mark the target includes what was written since the mark, so a further receive would
// have to pass 3000 plus its own count. The data becomes readable in one step when the mark is
// cleared.
TEST(ListBuffer, ReceiveUnderAWriterMarkPublishesOnClear)
{
    ListBuffer b;
    b.MarkWriterIndex();
    const std::string received = Pattern(3000);
    ASSERT_TRUE(b.EnsureWritable(received.size()));
    FillWritable(b, received);
    ASSERT_TRUE(b.SetWriterIndex(b.WriterIndex() + received.size()));
    EXPECT_EQ(b.WriterIndex(), 3000);
    EXPECT_EQ(b.ReadableBytes(), 0u);
    ASSERT_TRUE(b.ClearWriterMark());
    EXPECT_EQ(ReadAll(b), received);
}

// Unlike Write, SetWriterIndex does not append blocks. It accepts at most the 2046 bytes that
// GetWritableBlocks would have offered, and 2047 leaves both counts as they were.
TEST(ListBuffer, ReceiveLargerThanTheFreeSpaceIsRefused)
{
    ListBuffer b;
    b.Write("ab", 2);
    EXPECT_FALSE(b.SetWriterIndex(2047));
    EXPECT_EQ(b.ReadableBytes(), 2u);
    EXPECT_EQ(b.WritableBytes(), 2046u);
}

// A completion-port send: gather the readable segments, send part of them, then SetReaderIndex.
TEST(ListBuffer, PartialGatherSendThenSetReaderIndex)
{
    ListBuffer b;
    const std::string bytes = Pattern(5000);
    b.Write(bytes.data(), bytes.size());
    const std::size_t idle = PoolIdle();
    const std::vector<BufferSegment> segments = b.GetReadableBlocks();
    // The socket took the first segment and 452 bytes of the second.
    std::string sent(segments[0].data, segments[0].length);
    sent.append(segments[1].data, 452);
    // Moving the index releases passed blocks just as Read does. The first segment's memory goes
    // back to the pool here, so sent takes its bytes before the call, and the older segment list
    // must not be used after it.
    ASSERT_TRUE(b.SetReaderIndex(b.ReaderIndex() + sent.size()));
    EXPECT_EQ(sent, bytes.substr(0, 2500));
    EXPECT_EQ(b.ReadableBytes(), 2500u);
    EXPECT_EQ(b.BlockCount(), 2u);
    EXPECT_EQ(PoolIdle(), idle + 1);
    // The next gather starts where the send stopped.
    const std::vector<BufferSegment> rest = b.GetReadableBlocks();
    // The reader stands 452 bytes into the second block, leaving 2048 - 452 = 1596 there and 904
    // in the third.
    EXPECT_EQ(Lengths(rest), (Sizes{1596, 904}));
    EXPECT_EQ(Concat(rest), bytes.substr(2500));
    ASSERT_TRUE(b.SetReaderIndex(b.ReaderIndex() + 2500));
    EXPECT_EQ(b.ReadableBytes(), 0u);
    // The third block stays although nothing is left to read, because the writer stands in it with
    // 1144 bytes still free.
    EXPECT_EQ(b.BlockCount(), 1u);
}

TEST(ListBuffer, PartialGatherSendUnderAReaderMark)
{
    ListBuffer b;
    const std::string bytes = Pattern(5000);
    b.Write(bytes.data(), bytes.size());
    b.MarkReaderIndex();
    ASSERT_TRUE(b.SetReaderIndex(b.ReaderIndex() + 2100));
    EXPECT_EQ(b.ReaderIndex(), 2100);
    // With a mark set, the count of a later send has to be added to ReaderIndex. Passing 1000
    // alone would move the reader back from 2100 to 1000 and repeat bytes already sent.
    ASSERT_TRUE(b.SetReaderIndex(b.ReaderIndex() + 1000));
    EXPECT_EQ(b.ReaderIndex(), 3100);
    EXPECT_EQ(b.ReadableBytes(), 1900u);
    EXPECT_EQ(b.BlockCount(), 3u);
    EXPECT_FALSE(b.SetReaderIndex(b.ReaderIndex() + 1901));
    EXPECT_EQ(b.ReaderIndex(), 3100);
    ASSERT_TRUE(b.ClearReaderMark());
    // Position 3100 lies in the second block, so clearing the mark releases just the first.
    EXPECT_EQ(b.BlockCount(), 2u);
    EXPECT_EQ(ReadAll(b), bytes.substr(3100));
}

TEST(ListBuffer, ReaderMarkAndResetAcrossBlocks)
{
    ListBuffer b;
    const std::string bytes = Pattern(6000);
    b.Write(bytes.data(), bytes.size());
    char skip[100];
    b.Read(skip, 100);
    b.MarkReaderIndex();
    std::string out(4100, '\0');
    ASSERT_EQ(b.Read(out.data(), out.size()), 4100u);
    EXPECT_EQ(out, bytes.substr(100, 4100));
    EXPECT_EQ(b.ReaderIndex(), 4100);
    // The reader is at 4200, in the third block, yet the mark at 100 keeps the first two.
    // ResetReaderIndex needs them to restore 5900 readable bytes.
    EXPECT_EQ(b.BlockCount(), 3u);
    ASSERT_TRUE(b.ResetReaderIndex());
    EXPECT_EQ(b.ReadableBytes(), 5900u);
    EXPECT_EQ(Lengths(b.GetReadableBlocks()), (Sizes{1948, 2048, 1904}));
    EXPECT_EQ(ReadAll(b), bytes.substr(100));
}

TEST(ListBuffer, WriterMarkAndResetAcrossBlocks)
{
    ListBuffer b;
    b.Write("0123456789", 10);
    b.MarkWriterIndex();
    const std::string message = Pattern(5000);
    b.Write(message.data(), message.size());
    EXPECT_EQ(b.BlockCount(), 3u);
    EXPECT_EQ(b.WriterIndex(), 5000);
    EXPECT_EQ(b.ReadableBytes(), 10u);
    ASSERT_TRUE(b.ResetWriterIndex());
    // The blocks stay as free space.
    EXPECT_EQ(b.BlockCount(), 3u);
    EXPECT_EQ(b.WritableBytes(), 3u * 2048 - 10);
    // The first segment starts right after the ten kept bytes: 2048 - 10 = 2038. The next write of
    // 3000 bytes fits into the first two segments and adds no block.
    EXPECT_EQ(Lengths(b.GetWritableBlocks()), (Sizes{2038, 2048, 2048}));
    const std::string other = Pattern(3000, 77);
    b.Write(other.data(), other.size());
    EXPECT_EQ(b.BlockCount(), 3u);
    EXPECT_EQ(ReadAll(b), "0123456789" + other);
}

// Both marks start from different places, the reader's at 0 and the writer's at 3000. Clearing one
// must not move the other: after ClearWriterMark the reader can still return to the first byte.
TEST(ListBuffer, BothMarksAcrossBlocks)
{
    ListBuffer b;
    const std::string first = Pattern(3000);
    b.Write(first.data(), first.size());
    b.MarkReaderIndex();
    b.MarkWriterIndex();
    const std::string second = Pattern(3000, 3000);
    b.Write(second.data(), second.size());
    // Sized to what the writer mark leaves readable, not to the 5000 requested below. Changing the
    // length of the first write means changing this size too.
    std::string out(3000, '\0');
    ASSERT_EQ(b.Read(out.data(), 5000), 3000u); // stops at the writer mark
    EXPECT_EQ(out, first);
    ASSERT_TRUE(b.ClearWriterMark());
    EXPECT_EQ(b.ReadableBytes(), 3000u);
    ASSERT_TRUE(b.ResetReaderIndex());
    EXPECT_EQ(b.ReadableBytes(), 6000u);
    EXPECT_EQ(ReadAll(b), first + second);
}

// A second MarkWriterIndex moves the mark up to the writer, so "abc" lies before it and becomes
// readable. The later reset goes back to the new mark and drops only "def".
TEST(ListBuffer, ReplacingAWriterMarkPublishesTheBytesOfTheOldOne)
{
    ListBuffer b;
    b.MarkWriterIndex();
    b.Write("abc", 3);
    EXPECT_EQ(b.ReadableBytes(), 0u);
    b.MarkWriterIndex();
    EXPECT_EQ(b.ReadableBytes(), 3u);
    EXPECT_EQ(b.WriterIndex(), 0);
    b.Write("def", 3);
    EXPECT_EQ(b.ReadableBytes(), 3u);
    ASSERT_TRUE(b.ResetWriterIndex());
    EXPECT_EQ(ReadAll(b), "abc");
}

// One starting state and the number of blocks expected after Reset. Capacity is rounded up to
// whole blocks, so 5000 gives 3, 1 gives 1 and 0 gives none.
struct ResetCase
{
    const char* name;
    std::size_t written; // bytes written (and 100 of them read) before Reset
    bool marks;          // both marks set before Reset
    std::size_t capacity;
    std::size_t blocksAfter;
};

// Reset on a buffer that already holds blocks: the content and marks go, the first
// ceil(capacity / 2048) blocks are kept as free space, the others go back to the pool, and blocks are added
// when too few are held, so the buffer ends as a new one reset with this capacity would.
const ResetCase kResetCases[] = {
    {"three blocks down to one", 5000, false, 2048, 1},
    {"three blocks kept for 5000", 5000, false, 5000, 3},
    {"one block grows to three", 100, false, 5000, 3},
    {"marks are cleared", 5000, true, 2048, 1},
    {"zero capacity holds no block", 5000, false, 0, 0},
    {"one byte of capacity holds one block", 5000, false, 1, 1},
};

TEST(ListBuffer, ResetOnABufferThatHoldsBlocks)
{
    for (const ResetCase& c : kResetCases)
    {
        SCOPED_TRACE(c.name);
        // Sampled before the buffer exists, and the inner scope destroys the buffer before the
        // last comparison, so each row also checks that its blocks have gone back.
        const std::size_t idleAtStart = PoolIdle();
        {
            ListBuffer b;
            const std::string bytes = Pattern(c.written);
            b.Write(bytes.data(), bytes.size());
            char out[100];
            b.Read(out, 100);
            if (c.marks)
            {
                b.MarkReaderIndex();
                b.MarkWriterIndex();
                // These four bytes lie behind the writer mark and are not readable. Reset has to
                // drop them as well as the published ones.
                b.Write("more", 4);
            }
            const std::size_t held = b.BlockCount();
            const std::size_t idleBefore = PoolIdle();
            ASSERT_TRUE(b.Reset(c.capacity));
            EXPECT_EQ(b.BlockCount(), c.blocksAfter);
            // Blocks only move between buffer and pool, so idle plus held stays the same. Going
            // from three blocks to one raises idle by 2, and growing from one to three lowers it
            // by 2. Comparing sums avoids a negative difference in unsigned arithmetic.
            EXPECT_EQ(PoolIdle() + c.blocksAfter, idleBefore + held);
            EXPECT_EQ(b.ReadableBytes(), 0u);
            EXPECT_EQ(b.WritableBytes(), c.blocksAfter * kBlock);
            EXPECT_FALSE(b.IsReaderMarked());
            EXPECT_FALSE(b.IsWriterMarked());
            EXPECT_EQ(b.ReaderIndex(), 0);
            EXPECT_EQ(b.WriterIndex(), 0);
            EXPECT_TRUE(b.GetReadableBlocks().empty());
            EXPECT_EQ(Lengths(b.GetWritableBlocks()), Sizes(c.blocksAfter, kBlock));
            // The buffer works as new afterwards.
            const std::string again = Pattern(4000, 9);
            // After a reset to zero capacity there is no block at all, so this write also checks
            // growth from an empty list.
            ASSERT_EQ(b.Write(again.data(), again.size()), 4000u);
            EXPECT_EQ(ReadAll(b), again);
        }
        EXPECT_EQ(PoolIdle(), idleAtStart);
    }
}

TEST(ListBuffer, BlockTrafficWithThePool)
{
    // The expected counts below go down to idle - 3, so the pool must have at least three idle
    // blocks when the test starts. With fewer, the unsigned subtraction would wrap around.
    const std::size_t idle = PoolIdle();
    {
        ListBuffer b;
        EXPECT_EQ(PoolIdle(), idle - 1);
        const std::string bytes = Pattern(5000);
        b.Write(bytes.data(), bytes.size());
        // One block from the constructor and two for the rest of the 5000 bytes.
        EXPECT_EQ(PoolIdle(), idle - 3);
        std::string out(2048, '\0');
        b.Read(out.data(), 2048);
        EXPECT_EQ(PoolIdle(), idle - 2);
        b.Read(out.data(), 2048);
        EXPECT_EQ(PoolIdle(), idle - 1);
        // Writing again reuses a pooled block.
        b.Write(bytes.data(), 2000);
        // The remaining block had 1144 bytes free, so 2000 bytes need exactly one more.
        EXPECT_EQ(PoolIdle(), idle - 2);
        EXPECT_EQ(b.BlockCount(), 2u);
    }
    // The destructor returns every block.
    EXPECT_EQ(PoolIdle(), idle);
}

TEST(ListBuffer, BlocksCycleThroughThePoolWithoutNewAllocations)
{
    // Steady traffic: the pool's idle count only moves within the buffer's needs and comes back.
    const std::size_t idle = PoolIdle();
    ListBuffer b;
    std::string out(3000, '\0');
    for (int i = 0; i < 1000; ++i)
    {
        const std::string bytes = Pattern(3000, static_cast<std::size_t>(i));
        ASSERT_EQ(b.Write(bytes.data(), bytes.size()), 3000u);
        ASSERT_EQ(b.Read(out.data(), out.size()), 3000u);
        ASSERT_EQ(out, bytes);
        // Each round starts where the last one ended within a block: at 0, then 952, then 1904.
        // From 1904 the 3000 bytes end at 4904 and touch three blocks, which is the most a round
        // can need.
        ASSERT_LE(b.BlockCount(), 3u);
        ASSERT_GE(PoolIdle() + 3, idle);
    }
    // A block lost or counted twice in one of the thousand rounds would change this sum.
    EXPECT_EQ(PoolIdle() + b.BlockCount(), idle);
}

// The test takes no lock of its own, so the two threads depend on the buffer's own handling of one
// writer and one reader at the same time.
TEST(ListBuffer, OneWriterThreadAndOneReaderThread)
{
    ListBuffer b;
    const std::size_t total = 1 << 20;
    const std::string bytes = Pattern(total);
    std::thread writer(
        [&]
        {
            std::size_t done = 0;
            std::size_t step = 1;
            while (done < total)
            {
                const std::size_t n = std::min(step, total - done);
                b.Write(bytes.data() + done, n);
                done += n;
                // Gives a fixed, repeatable run of uneven sizes from 1 to 4099: 1, 8, 57, 400 and
                // so on. Writes therefore range from a single byte to more than two blocks and end
                // at shifting places.
                step = step * 7 % 4099 + 1;
            }
        });
    std::string received;
    received.reserve(total);
    std::string piece(3000, '\0');
    while (received.size() < total)
    {
        const std::size_t n = b.Read(piece.data(), piece.size());
        received.append(piece.data(), n);
        // Zero means that the reader has caught up for now, not that the stream has ended. The end
        // is known from the total alone, so the loop gives way to the writer and tries again.
        if (n == 0)
        {
            std::this_thread::yield();
        }
    }
    // The thread uses the buffer and the source string by reference, so it must finish before they
    // go out of scope.
    writer.join();
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of a megabyte each,
    // as EXPECT_EQ would try to do.
    EXPECT_TRUE(received == bytes);
    EXPECT_EQ(b.ReadableBytes(), 0u);
}

} // namespace
} // namespace nolva::net::buffer
