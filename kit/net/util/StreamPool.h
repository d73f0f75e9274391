// The message-channel stream pool: idle MemoryStreams of initial capacity 2048, one of them
// created when the pool is first used. The message channel takes a stream to encode a message to send or to
// decode a received frame and gives it back when done. The pool keeps at most kMaxIdle streams, and none that
// grew beyond kMaxPooledCapacity bytes (a large frame's stream is freed when given back): at most 4 MiB idle.
#pragma once

#include "net/stream/MemoryStream.h"
#include "net/util/Pool.h"

namespace nolva::net::util
{

class StreamPool : public ProcessWidePool<StreamPool, stream::MemoryStream,
                                          PoolAllocator<stream::MemoryStream>, 2048, 1, 64>
{
public:
    static constexpr std::size_t kMaxPooledCapacity = 64 * 1024;

    // A cleared stream (size 0, read position 0) from the pool, or a new MemoryStream(2048).
    static stream::MemoryStream* Take()
    {
        stream::MemoryStream* stream = ProcessWidePool::Take();
        stream->Clear();
        return stream;
    }

    // Back to the pool, or freed when it has grown beyond kMaxPooledCapacity or the pool is full.
    static void Give(stream::MemoryStream* stream)
    {
        if (stream != nullptr && stream->Capacity() > kMaxPooledCapacity && !IsDestroyed())
        {
            GetInstance().Discard(stream);
            return;
        }
        ProcessWidePool::Give(stream);
    }
};

// Borrows a pooled stream for the duration of one scope.
class PooledStream
{
public:
    PooledStream() : m_stream(StreamPool::Take()) {}
    ~PooledStream() { StreamPool::Give(m_stream); }
    PooledStream(const PooledStream&) = delete;
    PooledStream& operator=(const PooledStream&) = delete;
    stream::MemoryStream& operator*() const { return *m_stream; }
    stream::MemoryStream* operator->() const { return m_stream; }

private:
    stream::MemoryStream* m_stream;
};

} // namespace nolva::net::util
