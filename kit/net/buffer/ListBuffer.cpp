// The chained byte buffer: positions over a list of pooled blocks.
#include "net/buffer/ListBuffer.h"

#include "net/buffer/BufferPool.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace nolva::net::buffer
{

namespace
{
constexpr std::size_t kBlockSize = Block::kSize;

// Rounds up without adding first, so a size near the top of the range cannot wrap: 0 gives 0, 2048
// gives 1, 2049 gives 2.
std::size_t BlocksFor(std::size_t bytes) { return bytes / kBlockSize + (bytes % kBlockSize != 0 ? 1 : 0); }
} // namespace

ListBuffer::ListBuffer()
{
    // The list's end node is a valid place for every position while no block exists; Reset then
    // appends the first block, which moves reader and writer onto it.
    m_reader.node = m_blocks.end();
    m_writer.node = m_blocks.end();
    m_readerMark.node = m_blocks.end();
    m_writerMark.node = m_blocks.end();
    m_end.node = m_blocks.end();
    ListBuffer::Reset(kBlockSize);
}

ListBuffer::~ListBuffer()
{
    for (Block* block : m_blocks)
    {
        BufferPool::Give(block);
    }
}

void ListBuffer::Advance(Position& p, std::size_t n)
{
    while (n != 0)
    {
        // The caller must keep n within the bytes up to the end, since nothing here stops the node
        // from running past it. Filling a block exactly moves on: from offset 2000, n = 48 lands
        // at offset 0 of the next node, and n = 100 at offset 52.
        const std::size_t room = kBlockSize - p.offset;
        if (n < room)
        {
            p.offset += n;
            return;
        }
        n -= room;
        ++p.node;
        p.offset = 0;
        ++p.number;
    }
}

bool ListBuffer::Reset(std::size_t capacity)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::size_t keep = BlocksFor(capacity);
        while (m_blocks.size() > keep)
        {
            BufferPool::Give(m_blocks.back());
            m_blocks.pop_back();
        }
        // On an empty list begin() is the end node, so the positions stand there until the first
        // append. The mark flags are cleared along with them, and an append then leaves the unset
        // marks alone.
        const Position start{m_blocks.begin(), 0, 0};
        m_reader = start;
        m_writer = start;
        m_readerMark = start;
        m_writerMark = start;
        m_marks = 0;
        m_end = Position{m_blocks.end(), 0, static_cast<std::int32_t>(m_blocks.size())};
        // Relaxed order is enough for both counters: every store happens under the mutex, and
        // ReadableBytes and WritableBytes only take a snapshot of one number.
        m_readable.store(0, std::memory_order_relaxed);
        m_writable.store(m_blocks.size() * kBlockSize, std::memory_order_relaxed);
    }
    // Called after the inner scope has released the mutex, because EnsureWritable locks it again
    // and std::mutex is not recursive.
    return EnsureWritable(capacity);
}

bool ListBuffer::EnsureWritable(std::size_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return EnsureWritableLocked(n);
}

bool ListBuffer::EnsureWritableLocked(std::size_t n)
{
    const std::size_t writable = m_writable.load(std::memory_order_relaxed);
    if (writable >= n)
    {
        return true;
    }
    // Only the shortfall is appended: with 100 bytes writable and n = 5000, 4900 are missing,
    // which takes 3 blocks.
    const std::size_t needed = BlocksFor(n - writable);
    // The block count never passes kMaxBlocks, so this subtraction cannot wrap, while adding
    // needed to the count could.
    if (needed > kMaxBlocks - m_blocks.size())
    {
        return false;
    }
    // Each append leaves positions and counters consistent, so if a later one throws, the blocks
    // already added simply remain as free space.
    for (std::size_t i = 0; i < needed; ++i)
    {
        AppendBlockLocked();
    }
    return true;
}

void ListBuffer::AppendBlockLocked()
{
    Block* block = BufferPool::Take();
    try
    {
        // push_back allocates a list node and can throw; the block is in no list at that moment
        // and would be lost without the handler.
        m_blocks.push_back(block);
    }
    catch (...)
    {
        BufferPool::Give(block);
        throw;
    }
    const Node node = std::prev(m_blocks.end());
    // Positions standing on the list's end node move onto the new block; their numbers already name it.
    for (Position* p : {&m_reader, &m_writer})
    {
        if (p->node == m_blocks.end())
        {
            p->node = node;
        }
    }
    // A set mark can stand on the end node too, when it was made with the buffer full up to its
    // last byte. Left there, a later rewind would put the position behind the new block.
    if ((m_marks & kReaderMark) != 0 && m_readerMark.node == m_blocks.end())
    {
        m_readerMark.node = node;
    }
    if ((m_marks & kWriterMark) != 0 && m_writerMark.node == m_blocks.end())
    {
        m_writerMark.node = node;
    }
    ++m_end.number;
    m_writable.store(m_writable.load(std::memory_order_relaxed) + kBlockSize, std::memory_order_relaxed);
}

void ListBuffer::ReturnConsumedBlocksLocked()
{
    // A reader mark may still rewind the reader, so its blocks must stay; whoever clears the mark
    // calls this again.
    if ((m_marks & kReaderMark) != 0)
    {
        return;
    }
    std::int32_t returned = 0;
    // Stops at the reader's own block, even if partly read. A reader on the end node empties the
    // list. With reader, writer and end numbered 2, 3 and 4, two blocks go back and the numbers
    // become 0, 1 and 2.
    while (m_blocks.begin() != m_reader.node)
    {
        BufferPool::Give(m_blocks.front());
        m_blocks.pop_front();
        ++returned;
    }
    if (returned == 0)
    {
        return;
    }
    // Every returned block lay before all positions, so lowering all numbers keeps every distance.
    for (Position* p : {&m_reader, &m_writer, &m_end})
    {
        p->number -= returned;
    }
    // An unset mark is never read; keep it on a live node all the same.
    m_readerMark = m_reader;
    // A set writer mark is the limit, which the reader cannot pass, so its block was not among
    // those returned.
    if ((m_marks & kWriterMark) != 0)
    {
        m_writerMark.number -= returned;
    }
    else
    {
        m_writerMark = m_writer;
    }
}

std::size_t ListBuffer::Read(char* destination, std::size_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t readable = m_readable.load(std::memory_order_relaxed);
    // Clamping to the readable count keeps the loop off the end node, which holds no block, and
    // off bytes still hidden behind a writer mark.
    const std::size_t count = std::min(n, readable);
    std::size_t left = count;
    while (left != 0)
    {
        const std::size_t step = std::min(left, kBlockSize - m_reader.offset);
        std::memcpy(destination, (*m_reader.node)->Data() + m_reader.offset, step);
        destination += step;
        left -= step;
        Advance(m_reader, step);
    }
    m_readable.store(readable - count, std::memory_order_relaxed);
    ReturnConsumedBlocksLocked();
    return count;
}

std::size_t ListBuffer::Write(const char* source, std::size_t n)
{
    if (n == 0 || !EnsureWritable(n))
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another writer may have used the space between the two locks.
    if (!EnsureWritableLocked(n))
    {
        return 0;
    }
    std::size_t left = n;
    while (left != 0)
    {
        // One copy per block: at offset 2000 with n = 100, 48 bytes fill this block and 52 open
        // the next.
        const std::size_t step = std::min(left, kBlockSize - m_writer.offset);
        std::memcpy((*m_writer.node)->Data() + m_writer.offset, source, step);
        source += step;
        left -= step;
        Advance(m_writer, step);
    }
    m_writable.store(m_writable.load(std::memory_order_relaxed) - n, std::memory_order_relaxed);
    // Under a writer mark the limit stays at the mark, so the new bytes use up free space but do
    // not count as readable yet.
    if ((m_marks & kWriterMark) == 0)
    {
        m_readable.store(m_readable.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    }
    return n;
}

// Call with the mutex held and a length that fits the blocks from this position on. A length of 0
// never touches the node, which may then be the end node. From offset 2000, a length of 3000 gives
// segments of 48, 2048 and 904 bytes.
void ListBuffer::AppendSegments(const Position& from, std::size_t length,
                                std::vector<BufferSegment>& out) const
{
    Node node = from.node;
    std::size_t offset = from.offset;
    while (length != 0)
    {
        const std::size_t step = std::min(length, kBlockSize - offset);
        out.push_back(BufferSegment{(*node)->Data() + offset, step});
        length -= step;
        ++node;
        offset = 0;
    }
}

std::vector<BufferSegment> ListBuffer::GetReadableBlocks(const BufferSegment* first)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t readable = m_readable.load(std::memory_order_relaxed);
    std::vector<BufferSegment> segments;
    // Counting from the start of the reader's block covers its partial first segment: offset 2000
    // plus 3000 bytes makes 3 blocks.
    segments.reserve((first != nullptr ? 1 : 0) + BlocksFor(m_reader.offset + readable));
    if (first != nullptr)
    {
        segments.push_back(*first);
    }
    AppendSegments(m_reader, readable, segments);
    return segments;
}

std::vector<BufferSegment> ListBuffer::GetReadableBlocks() { return GetReadableBlocks(nullptr); }

std::vector<BufferSegment> ListBuffer::GetWritableBlocks(const BufferSegment* first)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t writable = m_writable.load(std::memory_order_relaxed);
    std::vector<BufferSegment> segments;
    segments.reserve((first != nullptr ? 1 : 0) + BlocksFor(m_writer.offset + writable));
    if (first != nullptr)
    {
        segments.push_back(*first);
    }
    AppendSegments(m_writer, writable, segments);
    return segments;
}

std::vector<BufferSegment> ListBuffer::GetWritableBlocks() { return GetWritableBlocks(nullptr); }

std::int32_t ListBuffer::ReaderIndex()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // SetReaderIndex also counts from the reader itself when no mark is set, so ReaderIndex() +
    // sent works in both cases.
    if ((m_marks & kReaderMark) == 0)
    {
        return 0;
    }
    return static_cast<std::int32_t>(Distance(m_readerMark, m_reader));
}

bool ListBuffer::SetReaderIndex(std::size_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool marked = (m_marks & kReaderMark) != 0;
    const std::size_t behind = marked ? Distance(m_readerMark, m_reader) : 0;
    // Going back is possible only down to the mark: with the mark at 100 and the reader at 400, n
    // = 50 puts the reader at 150. No blocks are returned, as the mark still holds them.
    if (n < behind)
    {
        m_reader = m_readerMark;
        Advance(m_reader, n);
        m_readable.store(Distance(m_reader, Limit()), std::memory_order_relaxed);
        return true;
    }
    // n is at least behind here, so this cannot wrap; in the same example n = 500 moves the reader
    // 200 further.
    const std::size_t forward = n - behind;
    const std::size_t readable = m_readable.load(std::memory_order_relaxed);
    if (forward > readable)
    {
        return false;
    }
    Advance(m_reader, forward);
    m_readable.store(readable - forward, std::memory_order_relaxed);
    ReturnConsumedBlocksLocked();
    return true;
}

std::int32_t ListBuffer::WriterIndex()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_marks & kWriterMark) == 0)
    {
        return 0;
    }
    return static_cast<std::int32_t>(Distance(m_writerMark, m_writer));
}

bool ListBuffer::SetWriterIndex(std::size_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool marked = (m_marks & kWriterMark) != 0;
    const std::size_t behind = marked ? Distance(m_writerMark, m_writer) : 0;
    if (n < behind)
    {
        // Only possible with a mark: the limit is the mark, so nothing readable changes.
        m_writer = m_writerMark;
        Advance(m_writer, n);
        m_writable.store(Distance(m_writer, m_end), std::memory_order_relaxed);
        return true;
    }
    const std::size_t forward = n - behind;
    const std::size_t writable = m_writable.load(std::memory_order_relaxed);
    if (forward > writable)
    {
        return false;
    }
    Advance(m_writer, forward);
    m_writable.store(writable - forward, std::memory_order_relaxed);
    // Without a mark the limit moves with the writer, so the bytes a socket has filled in become
    // readable here.
    if (!marked)
    {
        m_readable.store(m_readable.load(std::memory_order_relaxed) + forward, std::memory_order_relaxed);
    }
    return true;
}

bool ListBuffer::IsReaderMarked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return (m_marks & kReaderMark) != 0;
}

bool ListBuffer::IsWriterMarked()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return (m_marks & kWriterMark) != 0;
}

bool ListBuffer::MarkReaderIndex()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replacing a mark returns nothing by itself: blocks before the new mark stay until the mark
    // is cleared or reset.
    m_readerMark = m_reader;
    m_marks |= kReaderMark;
    return true;
}

bool ListBuffer::MarkWriterIndex()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writerMark = m_writer;
    m_marks |= kWriterMark;
    // The limit is now the writer; when a mark is replaced, the bytes written under the old one are
    // published.
    m_readable.store(Distance(m_reader, m_writer), std::memory_order_relaxed);
    return true;
}

bool ListBuffer::ResetReaderIndex()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_marks & kReaderMark) == 0)
    {
        return false;
    }
    m_reader = m_readerMark;
    // The flag must drop before ReturnConsumedBlocksLocked, which does nothing while it is set.
    // Blocks can be due even after the rewind, if this mark had replaced an earlier one.
    m_marks &= ~kReaderMark;
    m_readable.store(Distance(m_reader, Limit()), std::memory_order_relaxed);
    ReturnConsumedBlocksLocked();
    return true;
}

bool ListBuffer::ResetWriterIndex()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_marks & kWriterMark) == 0)
    {
        return false;
    }
    m_writer = m_writerMark;
    m_marks &= ~kWriterMark;
    // Only the free space changes: the limit was the mark and is now the writer, which stands at
    // the same place.
    m_writable.store(Distance(m_writer, m_end), std::memory_order_relaxed);
    return true;
}

bool ListBuffer::ClearReaderMark()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_marks & kReaderMark) == 0)
    {
        return false;
    }
    m_marks &= ~kReaderMark;
    ReturnConsumedBlocksLocked();
    return true;
}

bool ListBuffer::ClearWriterMark()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if ((m_marks & kWriterMark) == 0)
    {
        return false;
    }
    m_marks &= ~kWriterMark;
    // The limit jumps from the mark to the writer: 300 readable bytes and 200 written under the
    // mark become 500.
    m_readable.store(Distance(m_reader, m_writer), std::memory_order_relaxed);
    return true;
}

std::size_t ListBuffer::BlockCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}

} // namespace nolva::net::buffer
