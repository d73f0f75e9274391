// Helpers of the ListBuffer tests: byte patterns, reading segments back, and checking segment shapes.
#pragma once

#include "net/buffer/BufferPool.h"
#include "net/buffer/BufferSegment.h"
#include "net/buffer/ListBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace nolva::net::buffer::test
{

constexpr std::size_t kBlock = Block::kSize;

// n bytes that differ from their neighbours, starting at stream offset `from`.
inline std::string Pattern(std::size_t n, std::size_t from = 0)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t k = from + i;
        s[i] = static_cast<char>(k * 131 + k / 251 + 7);
    }
    return s;
}

inline std::string Concat(const std::vector<BufferSegment>& segments)
{
    std::string s;
    for (const BufferSegment& seg : segments)
    {
        s.append(seg.data, seg.length);
    }
    return s;
}

inline std::vector<std::size_t> Lengths(const std::vector<BufferSegment>& segments)
{
    std::vector<std::size_t> lengths;
    for (const BufferSegment& seg : segments)
    {
        lengths.push_back(seg.length);
    }
    return lengths;
}

inline std::string ReadAll(ListBuffer& buffer)
{
    std::string s(buffer.ReadableBytes(), '\0');
    const std::size_t n = buffer.Read(s.data(), s.size());
    s.resize(n);
    return s;
}

// Writes `bytes` straight into the free space, as a socket receive does (the caller then calls
// SetWriterIndex).
inline void FillWritable(ListBuffer& buffer, const std::string& bytes)
{
    std::size_t done = 0;
    for (const BufferSegment& seg : buffer.GetWritableBlocks())
    {
        if (done == bytes.size())
        {
            break;
        }
        const std::size_t n = std::min(seg.length, bytes.size() - done);
        std::copy_n(bytes.data() + done, n, seg.data);
        done += n;
    }
    ASSERT_EQ(done, bytes.size()) << "not enough free space";
}

// Segments never cross a block boundary: all but the first start at a block start and all but the last run
// to the end of their block, so every inner segment is a whole block. None is empty or longer than a block.
inline void ExpectBlockShaped(const std::vector<BufferSegment>& segments)
{
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        EXPECT_GT(segments[i].length, 0u) << "segment " << i;
        EXPECT_LE(segments[i].length, kBlock) << "segment " << i;
        if (i > 0 && i + 1 < segments.size())
        {
            EXPECT_EQ(segments[i].length, kBlock) << "inner segment " << i;
        }
    }
}

inline std::size_t PoolIdle() { return BufferPool::GetInstance().IdleCount(); }

} // namespace nolva::net::buffer::test
