// A randomized differential test of ListBuffer against a plain model: a std::deque<char> holding the bytes
// from the oldest position still reachable (the reader mark, else the reader) up to the writer, with absolute
// positions. Mixed writes, reads, marks, resets, clears, index moves (receives written straight into the
// free segments, partial gather sends), EnsureWritable and Reset, with fixed seeds; after every step every
// counter, index, flag, the block count, the pool's block total and every readable byte are compared.
#include "net/buffer/ListBuffer.h"

#include "BufferTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace nolva::net::buffer
{
namespace
{

using test::Concat;
using test::ExpectBlockShaped;
using test::kBlock;
using test::PoolIdle;

class Model
{
public:
    Model() { Reset(kBlock); }

    void Reset(std::size_t capacity)
    {
        m_bytes.clear();
        m_base = m_reader = m_writer = m_readerMark = m_writerMark = 0;
        m_readerMarked = m_writerMarked = false;
        m_firstBlock = 0;
        m_end = (capacity + kBlock - 1) / kBlock * kBlock;
    }

    std::uint64_t Limit() const { return m_writerMarked ? m_writerMark : m_writer; }
    std::size_t Readable() const { return static_cast<std::size_t>(Limit() - m_reader); }
    std::size_t Writable() const { return static_cast<std::size_t>(m_end - m_writer); }
    std::int32_t ReaderIndex() const
    {
        return m_readerMarked ? static_cast<std::int32_t>(m_reader - m_readerMark) : 0;
    }
    std::int32_t WriterIndex() const
    {
        return m_writerMarked ? static_cast<std::int32_t>(m_writer - m_writerMark) : 0;
    }
    bool ReaderMarked() const { return m_readerMarked; }
    bool WriterMarked() const { return m_writerMarked; }
    std::size_t Blocks() const { return static_cast<std::size_t>((m_end - m_firstBlock) / kBlock); }

    std::string ReadableBytes() const
    {
        const auto from = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_reader - m_base);
        return std::string(from, from + static_cast<std::ptrdiff_t>(Readable()));
    }

    void EnsureWritable(std::size_t n)
    {
        if (Writable() < n)
        {
            m_end += (n - Writable() + kBlock - 1) / kBlock * kBlock;
        }
    }

    std::size_t Write(const std::string& bytes)
    {
        if (bytes.empty())
        {
            return 0;
        }
        EnsureWritable(bytes.size());
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        m_writer += bytes.size();
        return bytes.size();
    }

    std::string Read(std::size_t n)
    {
        const std::size_t count = std::min(n, Readable());
        std::string out = ReadableBytes().substr(0, count);
        m_reader += count;
        Consume();
        return out;
    }

    bool SetReaderIndex(std::size_t n)
    {
        const std::uint64_t target = (m_readerMarked ? m_readerMark : m_reader) + n;
        if (target > Limit())
        {
            return false;
        }
        m_reader = target;
        Consume();
        return true;
    }

    // `received` holds the bytes a socket wrote into the free space first.
    bool SetWriterIndex(std::size_t n, const std::string& received)
    {
        const std::uint64_t target = (m_writerMarked ? m_writerMark : m_writer) + n;
        if (target > m_end)
        {
            return false;
        }
        if (target < m_writer)
        {
            Truncate(target);
        }
        else
        {
            m_bytes.insert(m_bytes.end(), received.begin(),
                           received.begin() + static_cast<std::ptrdiff_t>(target - m_writer));
        }
        m_writer = target;
        return true;
    }

    void MarkReader()
    {
        m_readerMark = m_reader;
        m_readerMarked = true;
    }
    void MarkWriter()
    {
        m_writerMark = m_writer;
        m_writerMarked = true;
    }
    bool ResetReader()
    {
        if (!m_readerMarked)
        {
            return false;
        }
        m_reader = m_readerMark;
        m_readerMarked = false;
        Consume();
        return true;
    }
    bool ResetWriter()
    {
        if (!m_writerMarked)
        {
            return false;
        }
        Truncate(m_writerMark);
        m_writer = m_writerMark;
        m_writerMarked = false;
        return true;
    }
    bool ClearReader()
    {
        if (!m_readerMarked)
        {
            return false;
        }
        m_readerMarked = false;
        Consume();
        return true;
    }
    bool ClearWriter()
    {
        if (!m_writerMarked)
        {
            return false;
        }
        m_writerMarked = false;
        return true;
    }

private:
    // Without a reader mark, bytes and whole blocks before the reader are gone.
    void Consume()
    {
        if (m_readerMarked)
        {
            return;
        }
        while (m_base < m_reader)
        {
            m_bytes.pop_front();
            ++m_base;
        }
        m_firstBlock = m_reader / kBlock * kBlock;
    }
    void Truncate(std::uint64_t writer) { m_bytes.resize(static_cast<std::size_t>(writer - m_base)); }

    std::deque<char> m_bytes; // [m_base, m_writer)
    std::uint64_t m_base = 0;
    std::uint64_t m_reader = 0;
    std::uint64_t m_writer = 0;
    std::uint64_t m_readerMark = 0;
    std::uint64_t m_writerMark = 0;
    bool m_readerMarked = false;
    bool m_writerMarked = false;
    std::uint64_t m_firstBlock = 0; // start of the first block held
    std::uint64_t m_end = 0;        // end of the last block held
};

class Driver
{
public:
    explicit Driver(std::uint32_t seed) : m_random(seed), m_blocksTotal(PoolIdle() + m_buffer.BlockCount()) {}

    std::size_t Size()
    {
        // Sizes around the block boundaries are the interesting ones.
        static const std::size_t kSizes[] = {0, 1, 2, 7, 100, 2047, 2048, 2049, 4095, 4096, 4097};
        const int pick = Uniform(0, 3);
        if (pick == 0)
        {
            return kSizes[static_cast<std::size_t>(Uniform(0, 10))];
        }
        return static_cast<std::size_t>(Uniform(0, pick == 1 ? 64 : 5000));
    }

    std::string Bytes(std::size_t n)
    {
        std::string s(n, '\0');
        for (char& c : s)
        {
            c = static_cast<char>(Uniform(0, 255));
        }
        return s;
    }

    void Step()
    {
        // Keep the buffer from growing without bound: read more when it holds a lot.
        const int op = m_model.Readable() > 20000 ? 1 : Uniform(0, 17);
        switch (op)
        {
        case 0:
        {
            const std::string bytes = Bytes(Size());
            EXPECT_EQ(m_buffer.Write(bytes.data(), bytes.size()), m_model.Write(bytes));
            break;
        }
        case 1:
        {
            const std::size_t n = Size();
            std::string out(n, '\0');
            out.resize(m_buffer.Read(out.data(), n));
            EXPECT_EQ(out, m_model.Read(n));
            break;
        }
        case 2:
            EXPECT_TRUE(m_buffer.MarkReaderIndex());
            m_model.MarkReader();
            break;
        case 3:
            EXPECT_TRUE(m_buffer.MarkWriterIndex());
            m_model.MarkWriter();
            break;
        case 4: EXPECT_EQ(m_buffer.ResetReaderIndex(), m_model.ResetReader()); break;
        case 5: EXPECT_EQ(m_buffer.ResetWriterIndex(), m_model.ResetWriter()); break;
        case 6: EXPECT_EQ(m_buffer.ClearReaderMark(), m_model.ClearReader()); break;
        case 7: EXPECT_EQ(m_buffer.ClearWriterMark(), m_model.ClearWriter()); break;
        case 8:
        case 9:
        {
            // A gather send of part of the readable bytes (sometimes a little more than readable).
            const std::vector<BufferSegment> segments = m_buffer.GetReadableBlocks();
            const std::size_t readable = Concat(segments).size();
            const std::size_t sent = static_cast<std::size_t>(Uniform(0, static_cast<int>(readable) + 3));
            const std::size_t index = static_cast<std::size_t>(m_buffer.ReaderIndex()) + sent;
            EXPECT_EQ(m_buffer.SetReaderIndex(index), m_model.SetReaderIndex(index));
            break;
        }
        case 10:
        {
            // A move of the reader relative to its mark, forward or back.
            const std::size_t index = Size();
            EXPECT_EQ(m_buffer.SetReaderIndex(index), m_model.SetReaderIndex(index));
            break;
        }
        case 11:
        case 12:
        {
            // A receive straight into the free segments, sometimes after making room.
            if (Uniform(0, 1) == 0)
            {
                const std::size_t n = Size();
                EXPECT_TRUE(m_buffer.EnsureWritable(n));
                m_model.EnsureWritable(n);
            }
            const std::size_t writable = m_buffer.WritableBytes();
            const std::size_t received = static_cast<std::size_t>(Uniform(0, static_cast<int>(writable)));
            const std::string bytes = Bytes(received);
            test::FillWritable(m_buffer, bytes);
            const std::size_t index = static_cast<std::size_t>(m_buffer.WriterIndex()) + received;
            EXPECT_EQ(m_buffer.SetWriterIndex(index), m_model.SetWriterIndex(index, bytes));
            break;
        }
        case 13:
        {
            // A move of the writer relative to its mark (back, or forward over stale free space that a
            // receive refills first), or past the free space.
            const std::size_t index = Size();
            const std::size_t base = static_cast<std::size_t>(m_buffer.WriterIndex());
            std::string bytes;
            if (index > base && index - base <= m_buffer.WritableBytes())
            {
                bytes = Bytes(index - base);
                test::FillWritable(m_buffer, bytes);
            }
            EXPECT_EQ(m_buffer.SetWriterIndex(index), m_model.SetWriterIndex(index, bytes));
            break;
        }
        case 14:
        {
            const std::size_t n = Size();
            EXPECT_TRUE(m_buffer.EnsureWritable(n));
            m_model.EnsureWritable(n);
            break;
        }
        case 15:
            if (Uniform(0, 9) == 0)
            {
                const std::size_t capacity = Size();
                EXPECT_TRUE(m_buffer.Reset(capacity));
                m_model.Reset(capacity);
            }
            break;
        default:
        {
            // Read through whatever is readable, a little at a time.
            const std::size_t n = static_cast<std::size_t>(Uniform(1, 3000));
            std::string out(n, '\0');
            out.resize(m_buffer.Read(out.data(), n));
            EXPECT_EQ(out, m_model.Read(n));
            break;
        }
        }
    }

    void Check()
    {
        ASSERT_EQ(m_buffer.ReadableBytes(), m_model.Readable());
        ASSERT_EQ(m_buffer.WritableBytes(), m_model.Writable());
        ASSERT_EQ(m_buffer.ReaderIndex(), m_model.ReaderIndex());
        ASSERT_EQ(m_buffer.WriterIndex(), m_model.WriterIndex());
        ASSERT_EQ(m_buffer.IsReaderMarked(), m_model.ReaderMarked());
        ASSERT_EQ(m_buffer.IsWriterMarked(), m_model.WriterMarked());
        ASSERT_EQ(m_buffer.BlockCount(), m_model.Blocks());
        // Every block is either held by the buffer or idle in the pool.
        ASSERT_EQ(PoolIdle() + m_buffer.BlockCount(), m_blocksTotal);
        const std::vector<BufferSegment> readable = m_buffer.GetReadableBlocks();
        ExpectBlockShaped(readable);
        ASSERT_TRUE(Concat(readable) == m_model.ReadableBytes()) << "readable bytes differ";
        const std::vector<BufferSegment> writable = m_buffer.GetWritableBlocks();
        ExpectBlockShaped(writable);
        std::size_t free = 0;
        for (const BufferSegment& seg : writable)
        {
            free += seg.length;
        }
        ASSERT_EQ(free, m_model.Writable());
    }

private:
    int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    std::mt19937 m_random;
    ListBuffer m_buffer;
    Model m_model;
    std::size_t m_blocksTotal;
};

TEST(ListBufferDifferential, MatchesTheDequeModel)
{
    for (std::uint32_t seed : {20240611u, 7u, 1234567u})
    {
        Driver driver(seed);
        for (int step = 0; step < 6000; ++step)
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step));
            driver.Step();
            driver.Check();
            if (testing::Test::HasFailure())
            {
                return;
            }
        }
    }
}

} // namespace
} // namespace nolva::net::buffer
