// The idle limit of the pools: a pool keeps at most its limit of released elements and deletes the rest,
// counts what its users hold, and the kit's three process-wide pools give a burst's memory back.
#include "net/util/Pool.h"

#include "net/buffer/BufferPool.h"
#include "net/util/RUDPBufferPool.h"
#include "net/util/StreamPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace nolva::net::util
{
namespace
{

struct Counted
{
    int tag = 0;
};

// The pool's source of elements, which counts created minus destroyed. The counter is static and
// so shared by every pool of this type: a case that left elements behind would upset the counts of
// the next one.
struct CountingAllocator
{
    inline static constinit std::atomic<int> live{0};
    static Counted* Create(std::int32_t)
    {
        ++live;
        return new Counted();
    }
    static void Destroy(Counted* element) noexcept
    {
        --live;
        delete element;
    }
};

TEST(PoolCap, ReleasedElementsBeyondTheIdleLimitAreDeleted)
{
    struct Case
    {
        const char* name;
        std::size_t maxIdle;
        std::size_t taken;
        std::size_t idleAfter;
    };
    const Case cases[] = {
        {"below the limit", 8, 5, 5},         {"at the limit", 8, 8, 8},
        {"beyond the limit", 8, 50, 8},       {"a limit of 0 keeps nothing", 0, 3, 0},
        {"no limit", kUnboundedIdle, 50, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            // The inner scope ends the pool's life before the last check of the loop, so its
            // destructor has to delete whatever is still idle.
            Pool<Counted, CountingAllocator> pool(0, c.maxIdle);
            EXPECT_EQ(pool.MaxIdle(), c.maxIdle);
            std::vector<Counted*> held;
            for (std::size_t i = 0; i < c.taken; ++i)
            {
                held.push_back(pool.AcquireOrCreate());
            }
            // In use means handed out and not yet returned, whether the element was new or reused.
            EXPECT_EQ(pool.InUse(), static_cast<std::int64_t>(c.taken));
            for (Counted* element : held)
            {
                pool.Release(element);
            }
            EXPECT_EQ(pool.IdleCount(), c.idleAfter);
            EXPECT_EQ(pool.InUse(), 0);
            // With a limit of 8 and 50 taken, the first 8 returned stay idle and the other 42 are
            // deleted at once, so 8 are left alive.
            EXPECT_EQ(CountingAllocator::live.load(), static_cast<int>(c.idleAfter))
                << "the rest were deleted";
            // What stays idle is served first again, in order.
            Counted* again = pool.AcquireOrCreate();
            if (c.idleAfter > 0)
            {
                // The element returned first comes back first. With a limit of 0 nothing was kept
                // and the pool creates a new one, so there is nothing to compare.
                EXPECT_EQ(again, held.front());
            }
            // Discard ends the element's use without making it idle. The in-use count still has to
            // drop, or it would stay at 1.
            pool.Discard(again);
            EXPECT_EQ(pool.InUse(), 0);
        }
        EXPECT_EQ(CountingAllocator::live.load(), 0);
    }
}

// Each of the kit's pools, driven through its Take and Give.
struct KitPool
{
    const char* name;
    std::size_t maxIdle;
    std::function<std::size_t()> idle;
    std::function<void(std::size_t)> burst; // takes n elements, then gives them all back
};

// Makes a burst function for any pool whose Home type has static Take and Give functions. All n
// elements are held before the first goes back; giving each one back at once would let the pool
// hand out the same element again and never reach its limit.
template <typename Home, typename Element>
std::function<void(std::size_t)> BurstOf()
{
    return [](std::size_t n)
    {
        std::vector<Element*> held;
        for (std::size_t i = 0; i < n; ++i)
        {
            held.push_back(Home::Take());
        }
        for (Element* element : held)
        {
            Home::Give(element);
        }
    };
}

TEST(PoolCap, TheKitsPoolsKeepAtMostTheirCapAfterABurst)
{
    using RudpHome = ReliableUdpBufferPool::Home;
    const KitPool pools[] = {
        {"block pool", buffer::BufferPool::kMaxIdle,
         [] { return buffer::BufferPool::GetInstance().IdleCount(); },
         BurstOf<buffer::BufferPool, buffer::Block>()},
        {"reliable-UDP buffer pool", ReliableUdpBufferPool::kMaxIdle,
         [] { return ReliableUdpBufferPool::GetInstance().IdleCount(); },
         BurstOf<RudpHome, stream::FixedSizeMemoryStream>()},
        {"message-channel stream pool", StreamPool::kMaxIdle,
         [] { return StreamPool::GetInstance().IdleCount(); }, BurstOf<StreamPool, stream::MemoryStream>()},
    };
    // The caps are spelled out as numbers here because the loop below compares against the
    // constants themselves and would pass with any value.
    EXPECT_EQ(buffer::BufferPool::kMaxIdle, 4096u);
    EXPECT_EQ(ReliableUdpBufferPool::kMaxIdle, 1024u);
    EXPECT_EQ(StreamPool::kMaxIdle, 64u);
    for (const KitPool& pool : pools)
    {
        SCOPED_TRACE(pool.name);
        // 500 more than the cap are out at once, so even an empty pool fills to its cap on the way
        // back and the surplus is deleted. The small burst afterwards takes 10 idle elements and
        // returns them, which leaves the count unchanged.
        pool.burst(pool.maxIdle + 500);
        EXPECT_EQ(pool.idle(), pool.maxIdle);
        pool.burst(10);
        EXPECT_EQ(pool.idle(), pool.maxIdle);
    }
}

// The idle limit bounds the number of streams, not their size, so StreamPool also looks at the
// capacity of each returned stream. The limit is inclusive: a stream at exactly kMaxPooledCapacity
// is kept, and one grown by a byte more is freed.
TEST(PoolCap, AStreamThatGrewBeyondThePooledCapacityIsFreedWhenGivenBack)
{
    struct Case
    {
        const char* name;
        std::size_t written;
        bool kept;
    };
    const Case cases[] = {
        {"the initial capacity", 100, true},
        {"grown to the pooled capacity", StreamPool::kMaxPooledCapacity, true},
        {"grown beyond it", StreamPool::kMaxPooledCapacity + 1, false},
        {"a 16 MiB frame", 16u * 1024u * 1024u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empty the pool first, so that the stream given back is the only candidate.
        std::vector<stream::MemoryStream*> others;
        // Taking removes idle streams until none is left. They are held here rather than given
        // back, since that would make them idle again.
        while (StreamPool::GetInstance().IdleCount() != 0)
        {
            others.push_back(StreamPool::Take());
        }
        stream::MemoryStream* grown = StreamPool::Take();
        const std::vector<char> bytes(c.written, 'g');
        grown->Write(bytes.data(), bytes.size());
        // Read after the pool was emptied, so it also counts the streams in others. The check
        // below therefore compares against this value minus one instead of zero.
        const std::int64_t inUse = StreamPool::GetInstance().InUse();
        StreamPool::Give(grown);
        // From Give onwards the stream may already be deleted, so the checks ask the pool and
        // don't touch the pointer. The in-use count falls by one whether the stream was kept or
        // freed.
        EXPECT_EQ(StreamPool::GetInstance().IdleCount(), c.kept ? 1u : 0u);
        EXPECT_EQ(StreamPool::GetInstance().InUse(), inUse - 1);
        // Hands the set-aside streams back, so the shared pool doesn't go on counting them as in
        // use in later cases and tests.
        for (stream::MemoryStream* other : others)
        {
            StreamPool::Give(other);
        }
    }
}

} // namespace
} // namespace nolva::net::util
