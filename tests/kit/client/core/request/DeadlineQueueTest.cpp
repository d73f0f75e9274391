// The deadline heap: earliest first, removal of any entry in place, and entries that know whether they
// are queued.
#include "client/core/request/DeadlineQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace nolva::client::core::request
{
namespace
{

// Compares the queue with a sorted reference under random pushes and removals, then checks entries
// it does not hold and the empty case. Each Entry carries the deadline the heap orders by and the
// queueIndex that removal sets back to kNotQueued. The tests keep their own shared pointers to the
// entries they push, so they can still inspect an entry after it has left the queue.
struct Entry
{
    std::int64_t deadline = 0;
    std::size_t queueIndex = DeadlineQueue<Entry>::kNotQueued;
};

std::shared_ptr<Entry> MakeEntry(std::int64_t deadline)
{
    auto entry = std::make_shared<Entry>();
    entry->deadline = deadline;
    return entry;
}

TEST(DeadlineQueueTest, RandomPushesAndRemovalsPopInDeadlineOrder)
{
    // The fixed seed yields the same sequence on each run, so a failing round can be reproduced
    // from its traced number.
    std::mt19937 random(20240611);
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        DeadlineQueue<Entry> queue;
        std::vector<std::shared_ptr<Entry>> kept;
        std::vector<std::shared_ptr<Entry>> all;
        for (int i = 0; i < 60; ++i)
        {
            // Sixty entries share the twenty deadlines 0 to 19, so every round contains ties.
            all.push_back(MakeEntry(static_cast<std::int64_t>(random() % 20)));
            queue.Push(all.back());
        }
        for (const auto& entry : all)
        {
            if (random() % 3 == 0)
            {
                EXPECT_TRUE(queue.Remove(*entry));
                EXPECT_EQ(entry->queueIndex, DeadlineQueue<Entry>::kNotQueued);
                EXPECT_FALSE(queue.Remove(*entry)) << "a second removal finds nothing";
            }
            else
            {
                kept.push_back(entry);
            }
        }
        ASSERT_EQ(queue.Size(), kept.size());
        std::vector<std::int64_t> popped;
        while (!queue.Empty())
        {
            popped.push_back(queue.Pop()->deadline);
        }
        // Deadlines are compared rather than entries, because the order among equal deadlines is
        // left open.
        std::vector<std::int64_t> expected;
        for (const auto& entry : kept)
        {
            expected.push_back(entry->deadline);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(popped, expected);
    }
}

TEST(DeadlineQueueTest, EntryOfAnotherQueueIsNotRemoved)
{
    DeadlineQueue<Entry> first;
    DeadlineQueue<Entry> second;
    const auto a = MakeEntry(1);
    const auto b = MakeEntry(2);
    first.Push(a);
    second.Push(b);
    // b sits at index 0 of the second queue; the first queue holds a there.
    EXPECT_FALSE(first.Remove(*b));
    EXPECT_EQ(first.Top(), a);
    first.Push(a);
    EXPECT_EQ(first.Size(), 1u) << "an entry already queued is not pushed twice";
    EXPECT_EQ(DeadlineQueue<Entry>().Top(), nullptr);
    EXPECT_EQ(DeadlineQueue<Entry>().Pop(), nullptr);
}

} // namespace
} // namespace nolva::client::core::request
