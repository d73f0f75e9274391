// The Pool template (first in, first out, no upper bound, idle elements deleted with the pool), the home of
// a process-wide pool (built and pre-filled on first use, also from a static initialiser; safe at exit after
// its destruction), and the kit's stream pools: the message-channel StreamPool and the reliable-UDP buffer
// pool.
#include "net/util/Pool.h"

#include "net/util/RUDPBufferPool.h"
#include "net/util/StreamPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nolva::net::util
{
namespace
{

// An element that counts how many exist, made and deleted by a counting allocator.
struct Counted
{
    explicit Counted(std::int32_t size) : size(size) {}
    std::int32_t size;
    int tag = 0;
};

// Pools that use the same Id share one set of counters, so each group of tests has its own: 1 for
// the pool reached before main, 2 for the pool used at exit, 3 for the plain Pool tests. Within a
// group the counts carry over from test to test, which is why tests compare with a value read at
// their start.
template <int Id>
struct CountingAllocator
{
    // Constant initialisation sets the counter before any dynamic initialiser runs. Without it,
    // the elements made by the static initialisers below could be counted first and the count then
    // reset to zero. It is atomic because the concurrency test calls Create from eight threads.
    inline static constinit std::atomic<int> live{0};
    inline static constinit std::atomic<int> created{0};
    inline static constinit std::atomic<int> destroyed{0};

    static Counted* Create(std::int32_t elementSize)
    {
        ++live;
        ++created;
        return new Counted(elementSize);
    }
    static void Destroy(Counted* element) noexcept
    {
        --live;
        ++destroyed;
        delete element;
    }
};

// ---- a process-wide pool reached by a static initialiser, and the kit's pools seen before main ----

struct StaticInitTag
{
};
using StaticInitAllocator = CountingAllocator<1>;
using StaticInitHome = ProcessWidePool<StaticInitTag, Counted, StaticInitAllocator, 5, 4>;

// These constants are initialised in order, before main. This first GetInstance builds the pool
// and fills it with 4 elements of size 5, the last two arguments of StaticInitHome, so the created
// count must be read after it. The values are kept in constants because later tests change the
// idle counts.
const std::size_t g_homeIdleSeenByStaticInitialiser = StaticInitHome::GetInstance().IdleCount();
const int g_homeCreatedSeenByStaticInitialiser = StaticInitAllocator::created.load();
// The kit's own pools are read at the same early stage. The StreamPool and RUDPBufferPool tests
// near the end compare these two values with 1 and 16.
const std::size_t g_streamPoolIdleSeenByStaticInitialiser = StreamPool::GetInstance().IdleCount();
const std::size_t g_rudpPoolIdleSeenByStaticInitialiser = ReliableUdpBufferPool::GetInstance().IdleCount();

TEST(ProcessWidePool, IsBuiltAndPreFilledByTheFirstStaticInitialiserThatReachesIt)
{
    EXPECT_EQ(g_homeIdleSeenByStaticInitialiser, 4u);
    EXPECT_EQ(g_homeCreatedSeenByStaticInitialiser, 4);
    EXPECT_EQ(StaticInitHome::GetInstance().ElementSize(), 5);
    EXPECT_FALSE(StaticInitHome::IsDestroyed());
    Counted* c = StaticInitHome::Take();
    EXPECT_EQ(c->size, 5);
    StaticInitHome::Give(c);
    EXPECT_EQ(StaticInitHome::GetInstance().IdleCount(), 4u);
}

TEST(ProcessWidePool, TakeCreatesWhenEmpty)
{
    std::vector<Counted*> taken;
    // Read here instead of assumed to be 4, since the pool lives for the whole process and other
    // tests use it too.
    const std::size_t idle = StaticInitHome::GetInstance().IdleCount();
    // With 4 idle elements this takes 6: the first four empty the pool, and the last two must be
    // created with the pool's element size, 5.
    for (std::size_t i = 0; i < idle + 2; ++i)
    {
        taken.push_back(StaticInitHome::Take());
    }
    EXPECT_EQ(StaticInitHome::GetInstance().IdleCount(), 0u);
    for (Counted* c : taken)
    {
        EXPECT_EQ(c->size, 5);
        StaticInitHome::Give(c);
    }
    // The two created elements join the pool like the others, so it stays larger for the rest of
    // the process, for example 6 instead of 4.
    EXPECT_EQ(StaticInitHome::GetInstance().IdleCount(), idle + 2);
}

// At exit the pool is destroyed like any static; objects destroyed after it (here an exit handler
// registered before the pool was built, so run after its destruction) may still Take and Give.
struct ExitTag
{
};
using ExitAllocator = CountingAllocator<2>;
using ExitHome = ProcessWidePool<ExitTag, Counted, ExitAllocator, 9, 3>;

// Each failed check ends the process with its own code, 10 to 13, so the exit status tells which
// one failed. The handler leaves through _exit because calling std::exit again while the process
// is exiting is undefined. Code 42 also proves that the handler ran, since the normal exit code
// would be 0.
void UseThePoolAfterItsDestruction()
{
    if (!ExitHome::IsDestroyed())
    {
        _exit(10);
    }
    // ~Pool deleted its idle elements.
    if (ExitAllocator::live.load() != 0 || ExitAllocator::destroyed.load() != 4)
    {
        // Four deletions are expected: the 3 elements the pool was filled with and the extra one
        // the test gave it before exit.
        _exit(11);
    }
    Counted* c = ExitHome::Take(); // created, not taken from the dead pool
    if (c == nullptr || c->size != 9 || ExitAllocator::live.load() != 1)
    {
        _exit(12);
    }
    ExitHome::Give(c); // deleted, not released into the dead pool
    if (ExitAllocator::live.load() != 0)
    {
        _exit(13);
    }
    _exit(42);
}

TEST(ProcessWidePoolDeathTest, TakeAndGiveStaySafeAfterThePoolIsDestroyedAtExit)
{
    // The threadsafe style runs the test binary again for the child process, so the statement
    // below starts with its own fresh statics, and the exact counts in the handler hold.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The order inside matters. Exit handlers and static destructors run in reverse order of
    // registration, so the handler must be registered before anything touches ExitHome. Creating
    // the extra element through the allocator does not touch it; the Give that follows does.
    EXPECT_EXIT(
        {
            std::atexit(UseThePoolAfterItsDestruction);
            Counted* extra = ExitAllocator::Create(9);
            ExitHome::Give(extra); // builds the pool (3 elements), then a fourth joins it
            std::exit(0);
        },
        testing::ExitedWithCode(42), "");
}

// ---- the Pool template ----

using TestAllocator = CountingAllocator<3>;
using TestPool = Pool<Counted, TestAllocator>;

TEST(Pool, AcquireOnAnEmptyPoolFailsAndCreatesNothing)
{
    TestPool pool(64);
    const int created = TestAllocator::created.load();
    // A failed Acquire must leave the caller's pointer as it was. Starting from a non-null value
    // tells this apart from an Acquire that sets the pointer to null. The pointer is compared and
    // not dereferenced.
    Counted* out = reinterpret_cast<Counted*>(&pool); // any non-null value
    Counted* const before = out;
    EXPECT_FALSE(pool.Acquire(out));
    EXPECT_EQ(out, before);
    EXPECT_EQ(TestAllocator::created.load(), created);
    EXPECT_EQ(pool.ElementSize(), 64);
    EXPECT_EQ(pool.IdleCount(), 0u);
}

TEST(Pool, FirstInFirstOut)
{
    TestPool pool;
    // The elements belong to these unique_ptrs and not to the pool. The pool deletes what is idle
    // when it is destroyed, so the test has to drain it before it returns, or the elements would
    // be deleted twice.
    std::vector<std::unique_ptr<Counted>> owned;
    for (int i = 0; i < 5; ++i)
    {
        owned.push_back(std::make_unique<Counted>(0));
        owned.back()->tag = i;
        pool.Release(owned.back().get());
    }
    EXPECT_EQ(pool.IdleCount(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        Counted* out = nullptr;
        ASSERT_TRUE(pool.Acquire(out));
        EXPECT_EQ(out->tag, i);
    }
    Counted* out = nullptr;
    EXPECT_FALSE(pool.Acquire(out));
    // A released element goes to the back.
    pool.Release(owned[3].get());
    pool.Release(owned[1].get());
    // Elements 3 and 1 were released in that order and must come out in that order. A last-in
    // first-out pool would give 1 first, and one sorted by age would too.
    ASSERT_TRUE(pool.Acquire(out));
    EXPECT_EQ(out->tag, 3);
    ASSERT_TRUE(pool.Acquire(out));
    EXPECT_EQ(out->tag, 1);
}

TEST(Pool, ReleaseHasNoUpperBoundAndIgnoresNull)
{
    // The pool lives in the inner scope so that its destructor has run before the live count is
    // compared with this value.
    const int liveBefore = TestAllocator::live.load();
    {
        TestPool pool(1);
        for (int i = 0; i < 10000; ++i)
        {
            pool.Release(TestAllocator::Create(1));
        }
        // The count stays at 10000. If null were stored, a later Acquire could succeed and hand
        // out a null element.
        pool.Release(nullptr);
        EXPECT_EQ(pool.IdleCount(), 10000u);
    }
    EXPECT_EQ(TestAllocator::live.load(), liveBefore);
}

TEST(Pool, DestructorDeletesEveryIdleElementButNotThoseInUse)
{
    const int liveBefore = TestAllocator::live.load();
    Counted* inUse = nullptr;
    {
        TestPool pool(8);
        pool.Fill(3);
        EXPECT_EQ(pool.IdleCount(), 3u);
        EXPECT_EQ(TestAllocator::live.load(), liveBefore + 3);
        // One of the three elements leaves the pool, so the destructor finds two to delete and the
        // live count ends one above the start. The element in use belongs to the taker, which is
        // why the test destroys it itself.
        ASSERT_TRUE(pool.Acquire(inUse));
    }
    EXPECT_EQ(TestAllocator::live.load(), liveBefore + 1);
    TestAllocator::Destroy(inUse);
}

TEST(Pool, AcquireOrCreateUsesTheElementSize)
{
    TestPool pool(1280);
    Counted* made = pool.AcquireOrCreate();
    EXPECT_EQ(made->size, 1280);
    pool.Release(made);
    // The released element is the one idle element, so the same pointer comes back and nothing new
    // is created.
    EXPECT_EQ(pool.AcquireOrCreate(), made);
    pool.Release(made);
}

TEST(Pool, DefaultAllocatorPassesTheElementSizeWhenTheTypeTakesOne)
{
    Pool<stream::MemoryStream> streams(300);
    stream::MemoryStream* s = streams.AcquireOrCreate();
    EXPECT_EQ(s->Capacity(), 300u);
    streams.Release(s);

    // An aggregate is default-constructed, not initialised from the element size.
    struct Plain
    {
        int value = 7;
    };
    Pool<Plain> plain(300);
    Plain* p = plain.AcquireOrCreate();
    // Since C++20, Plain(300) is valid aggregate initialisation and would set value to 300. Seeing
    // 7 shows that the allocator does not take an aggregate for a type with a size constructor.
    EXPECT_EQ(p->value, 7);
    plain.Release(p);
}

TEST(Pool, ConcurrentAcquireAndReleaseLoseNothing)
{
    TestPool pool(0);
    pool.Fill(64);
    std::vector<std::thread> threads;
    // Counts what the threads had to make because the pool was empty. It gives the final check its
    // sum: the 64 elements of Fill plus these must all be idle at the end.
    std::atomic<int> extraCreated{0};
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&]
            {
                std::vector<Counted*> held;
                for (int i = 0; i < 2000; ++i)
                {
                    Counted* c = nullptr;
                    if (pool.Acquire(c))
                    {
                        held.push_back(c);
                    }
                    else
                    {
                        held.push_back(TestAllocator::Create(0));
                        ++extraCreated;
                    }
                    // A thread gives one element back on every third pass and whenever it holds
                    // more than 12, so its holding grows by about two in three passes and then
                    // stays near 12. Eight threads can hold about 96 elements together, more than
                    // the 64 in the pool, so both branches above can be reached. The list is not
                    // empty here, as each pass has just added to it.
                    if (held.size() > 12 || i % 3 == 0)
                    {
                        pool.Release(held.back());
                        held.pop_back();
                    }
                }
                // What a thread still holds goes back before it ends, otherwise the final count
                // would come out too low.
                for (Counted* c : held)
                {
                    pool.Release(c);
                }
            });
    }
    // The joins come before the count so that all releases are finished, and before the locals
    // captured by reference go out of scope.
    for (std::thread& t : threads)
    {
        t.join();
    }
    EXPECT_EQ(pool.IdleCount(), 64u + static_cast<std::size_t>(extraCreated.load()));
    // Every idle element is distinct.
    std::set<Counted*> seen;
    // Elements are collected here and released after the loop. Releasing them inside it would
    // refill the pool and the loop would not end.
    std::vector<Counted*> all;
    Counted* c = nullptr;
    while (pool.Acquire(c))
    {
        // The insertion fails if the same pointer comes out twice, which would mean that two
        // takers could have been given one element.
        EXPECT_TRUE(seen.insert(c).second);
        all.push_back(c);
    }
    for (Counted* element : all)
    {
        pool.Release(element);
    }
}

// ---- the message-channel stream pool ----

TEST(StreamPool, HoldsOneStreamOf2048AtStart)
{
    EXPECT_EQ(g_streamPoolIdleSeenByStaticInitialiser, 1u);
    EXPECT_EQ(StreamPool::kInitialCount, 1u);
    EXPECT_EQ(StreamPool::GetInstance().ElementSize(), 2048);
}

TEST(StreamPool, TakeGivesAClearedStreamAndGiveReturnsIt)
{
    stream::MemoryStream* first = StreamPool::Take();
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->Capacity(), 2048u);
    // Writing 7 bytes and reading 3 leaves both the size and the read position above zero. Without
    // this, the checks for a cleared stream below would also pass if nothing were cleared.
    first->Write("message", 7);
    char out[3];
    first->Read(out, 3);
    const std::size_t idle = StreamPool::GetInstance().IdleCount();
    StreamPool::Give(first);
    EXPECT_EQ(StreamPool::GetInstance().IdleCount(), idle + 1);

    // Drain the pool: the stream given back comes out last, cleared.
    std::vector<stream::MemoryStream*> taken;
    // The pool now holds idle + 1 streams, hence the <=. First in, first out puts the stream just
    // given back at the end of the queue.
    for (std::size_t i = 0; i <= idle; ++i)
    {
        taken.push_back(StreamPool::Take());
        EXPECT_EQ(taken.back()->Size(), 0u);
        EXPECT_EQ(taken.back()->ReadPosition(), 0u);
    }
    EXPECT_EQ(taken.back(), first);
    EXPECT_EQ(StreamPool::GetInstance().IdleCount(), 0u);

    // An empty pool: a new MemoryStream(2048).
    stream::MemoryStream* fresh = StreamPool::Take();
    EXPECT_EQ(fresh->Capacity(), 2048u);
    EXPECT_EQ(fresh->Size(), 0u);
    taken.push_back(fresh);
    for (stream::MemoryStream* s : taken)
    {
        StreamPool::Give(s);
    }
    // The idle + 1 streams drained above return together with the new one.
    EXPECT_EQ(StreamPool::GetInstance().IdleCount(), idle + 2);
}

TEST(StreamPool, AcquireAndReleaseDirectly)
{
    StreamPool::PoolType& pool = StreamPool::GetInstance();
    stream::MemoryStream* s = nullptr;
    // On this direct route the caller does by hand what Take does for it: create a stream of the
    // pool's element size when Acquire fails, and clear the stream before use.
    if (!pool.Acquire(s))
    {
        s = new stream::MemoryStream(static_cast<std::size_t>(pool.ElementSize()));
    }
    s->Clear();
    s->Write("x", 1);
    pool.Release(s);
}

// ---- the reliable-UDP buffer pool ----

TEST(RUDPBufferPool, Holds16BuffersOf1280AtStart)
{
    EXPECT_EQ(g_rudpPoolIdleSeenByStaticInitialiser, 16u);
    EXPECT_EQ(ReliableUdpBufferPool::kInitialCount, 16u);
    EXPECT_EQ(ReliableUdpBufferPool::kBufferSize, 1280u);
    EXPECT_EQ(ReliableUdpBufferPool::kBufferCountHint, 32u);
    EXPECT_EQ(ReliableUdpBufferPool::GetInstance().ElementSize(), 1280);
    // Pins the pool's element type and allocator at compile time, so a change of either stops the
    // build.
    static_assert(std::is_same_v<ReliableUdpBufferPool::PoolType,
                                 Pool<stream::FixedSizeMemoryStream, ReliableUdpBufferPool::Allocator>>);
}

TEST(RUDPBufferPool, TheLastSharedPointerGivesTheStreamBack)
{
    const std::size_t idle = ReliableUdpBufferPool::GetInstance().IdleCount();
    std::shared_ptr<stream::FixedSizeMemoryStream> packet = ReliableUdpBufferPool::Take();
    ASSERT_NE(packet, nullptr);
    // The size of a fixed-size stream is that of its whole buffer, so it is 1280 although nothing
    // has been written. The write position tells how much has been.
    EXPECT_EQ(packet->Size(), 1280u);
    EXPECT_EQ(packet->ReadPosition(), 0u);
    EXPECT_EQ(packet->WritePosition(), 0u);
    EXPECT_EQ(ReliableUdpBufferPool::GetInstance().IdleCount(), idle - 1);
    std::shared_ptr<stream::FixedSizeMemoryStream> copy = packet;
    // With a second owner left, dropping the first pointer returns nothing. From 16 idle streams
    // the count goes to 15 at Take, stays at 15 here, and is 16 again once the copy is reset.
    packet.reset();
    EXPECT_EQ(ReliableUdpBufferPool::GetInstance().IdleCount(), idle - 1);
    copy.reset();
    EXPECT_EQ(ReliableUdpBufferPool::GetInstance().IdleCount(), idle);
}

TEST(RUDPBufferPool, ATakenStreamHasBothPositionsAtZero)
{
    std::vector<std::shared_ptr<stream::FixedSizeMemoryStream>> held;
    const std::size_t idle = ReliableUdpBufferPool::GetInstance().IdleCount();
    // Emptying the pool first makes the stream given back later the one idle stream, so the next
    // Take must return it.
    for (std::size_t i = 0; i < idle; ++i)
    {
        held.push_back(ReliableUdpBufferPool::Take());
    }
    // The raw pointer serves to recognise the stream after its shared pointer is gone. It stays
    // valid because the stream goes back to the pool instead of being deleted.
    stream::FixedSizeMemoryStream* used = held.back().get();
    const std::string payload(1300, 'p');
    // Of the 1300 bytes offered, the 1280 that fit are stored and counted. With the read below,
    // both positions are above zero before the stream goes back.
    EXPECT_EQ(used->Write(payload.data(), payload.size()), 1280u);
    char out[10];
    used->Read(out, 10);
    held.pop_back(); // back into the (otherwise empty) pool
    std::shared_ptr<stream::FixedSizeMemoryStream> again = ReliableUdpBufferPool::Take();
    EXPECT_EQ(again.get(), used);
    EXPECT_EQ(again->ReadPosition(), 0u);
    EXPECT_EQ(again->WritePosition(), 0u);
    EXPECT_EQ(again->Available(), 0u);
}

TEST(RUDPBufferPool, AnEmptyPoolCreatesNewStreamsThatThenJoinIt)
{
    const std::size_t idle = ReliableUdpBufferPool::GetInstance().IdleCount();
    std::vector<std::shared_ptr<stream::FixedSizeMemoryStream>> held;
    // With 16 idle streams this takes 21, the last 5 of them newly created. Clearing the vector
    // drops the last owner of each, and all 21 end up in the pool.
    for (std::size_t i = 0; i < idle + 5; ++i)
    {
        held.push_back(ReliableUdpBufferPool::Take());
        EXPECT_EQ(held.back()->Size(), 1280u);
    }
    EXPECT_EQ(ReliableUdpBufferPool::GetInstance().IdleCount(), 0u);
    held.clear();
    EXPECT_EQ(ReliableUdpBufferPool::GetInstance().IdleCount(), idle + 5);
}

} // namespace
} // namespace nolva::net::util
