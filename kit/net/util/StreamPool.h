// The message-channel stream pool: idle MemoryStreams of initial capacity 2048, one of them
// created when the pool is first used. The message channel takes a stream to encode a message to send or to
// decode a received frame and gives it back when done.
#pragma once

#include "net/stream/MemoryStream.h"
#include "net/util/Pool.h"

namespace nolva::net::util
{

class StreamPool
    : public ProcessWidePool<StreamPool, stream::MemoryStream, PoolAllocator<stream::MemoryStream>, 2048, 1>
{
public:
    // A cleared stream (size 0, read position 0) from the pool, or a new MemoryStream(2048).
    static stream::MemoryStream* Take()
    {
        stream::MemoryStream* stream = ProcessWidePool::Take();
        stream->Clear();
        return stream;
    }
};

} // namespace nolva::net::util
