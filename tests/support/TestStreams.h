// Streams that are not a MemoryStream, so that the coders' piece-by-piece paths run: a plain one over a
// byte vector that may hand out few bytes per read, and one that takes only a budget of bytes.
#pragma once

#include "net/stream/Stream.h"
#include "support/WireBytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace nolva::test
{

// Read hands out at most `chunk` bytes per call; Write appends.
class PlainStream final : public net::stream::Stream
{
public:
    explicit PlainStream(Bytes bytes = {}, std::size_t chunk = SIZE_MAX)
        : m_bytes(std::move(bytes)), m_chunk(chunk)
    {
    }

    std::size_t Available() override { return m_bytes.size() - m_position; }
    std::size_t Write(const char* data, std::size_t length) override
    {
        m_bytes.insert(m_bytes.end(), data, data + length);
        return length;
    }
    std::size_t Read(char* destination, std::size_t length) override
    {
        const std::size_t n = std::min({length, m_chunk, Available()});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position), n, destination);
        m_position += n;
        return n;
    }
    const Bytes& Written() const { return m_bytes; }

private:
    Bytes m_bytes;
    std::size_t m_position = 0;
    std::size_t m_chunk;
};

// Takes `budget` bytes in all, cutting the write that reaches the limit short; has nothing to read.
class LimitedStream final : public net::stream::Stream
{
public:
    explicit LimitedStream(std::size_t budget) : m_budget(budget) {}

    std::size_t Available() override { return 0; }
    std::size_t Write(const char* data, std::size_t length) override
    {
        ++m_writes;
        const std::size_t n = std::min(length, m_budget);
        m_bytes.insert(m_bytes.end(), data, data + n);
        m_budget -= n;
        return n;
    }
    std::size_t Read(char*, std::size_t) override { return 0; }
    // Gives the stream room again, as a pool would after a flush.
    void Refill(std::size_t budget) { m_budget = budget; }
    const Bytes& Written() const { return m_bytes; }
    // Calls of Write, refused ones included.
    std::size_t Writes() const { return m_writes; }

private:
    Bytes m_bytes;
    std::size_t m_writes = 0;
    std::size_t m_budget;
};

} // namespace nolva::test
