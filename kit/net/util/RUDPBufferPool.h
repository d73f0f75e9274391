// The reliable-UDP buffer pool: idle FixedSizeMemoryStreams of BufferSize bytes, 16 of them
// created when the pool is first used, handed out as shared pointers that give the stream back to the pool
// when the last one goes. The kit's pool is ReliableUdpBufferPool = RUDPBufferPool<1280, 32>.
//
// The second template argument has no effect on behaviour: it is kept as kBufferCountHint, the number of
// buffers a reliable-UDP user may expect to hold at once, for its users to size their own tables with.
// The pool keeps at most kMaxIdle (1024) idle buffers, 1.3 MiB; a buffer given back beyond is freed.
#pragma once

#include "net/stream/FixedSizeMemoryStream.h"
#include "net/util/Pool.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nolva::net::util
{

template <std::size_t BufferSize, std::size_t BufferCountHint>
class RUDPBufferPool
{
    static_assert(BufferSize > 0 && BufferSize <= INT32_MAX, "the element size is an int32");

public:
    static constexpr std::size_t kBufferSize = BufferSize;
    static constexpr std::size_t kBufferCountHint = BufferCountHint;

    // The pool's allocator type: a new FixedSizeMemoryStream(BufferSize), deleted with delete.
    struct Allocator
    {
        static stream::FixedSizeMemoryStream* Create(std::int32_t /*elementSize*/)
        {
            return new stream::FixedSizeMemoryStream(BufferSize);
        }
        static void Destroy(stream::FixedSizeMemoryStream* element) noexcept { delete element; }
    };

    using Home = ProcessWidePool<RUDPBufferPool, stream::FixedSizeMemoryStream, Allocator,
                                 static_cast<std::int32_t>(BufferSize), 16, 1024>;
    using PoolType = typename Home::PoolType;
    static constexpr std::size_t kInitialCount = Home::kInitialCount;
    static constexpr std::size_t kMaxIdle = Home::kMaxIdle;

    // The process-wide pool, built and pre-filled on first use.
    static PoolType& GetInstance() { return Home::GetInstance(); }

    // A stream with both positions at 0, from the pool or new; the last shared pointer to go gives it back.
    static std::shared_ptr<stream::FixedSizeMemoryStream> Take()
    {
        stream::FixedSizeMemoryStream* raw = Home::Take();
        raw->ResetPositions();
        // Should the control block not be allocated, shared_ptr gives the stream back itself before throwing.
        return std::shared_ptr<stream::FixedSizeMemoryStream>(raw, &Home::Give);
    }

    // Gives a stream taken with Home::Take or created by Allocator back to the pool.
    static void Give(stream::FixedSizeMemoryStream* element) { Home::Give(element); }
};

using ReliableUdpBufferPool = RUDPBufferPool<1280, 32>;

} // namespace nolva::net::util
