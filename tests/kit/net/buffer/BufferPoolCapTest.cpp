// The block pool after a burst: the blocks of large buffers (a large partial frame on each of several
// connections) go back to the pool only up to its idle limit; the rest are freed.
#include "net/buffer/BufferPool.h"

#include "BufferTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolva::net::buffer
{
namespace
{

TEST(BufferPoolCap, TheBlocksOfClosedLargeBuffersGoBackOnlyUpToTheIdleLimit)
{
    struct Case
    {
        const char* name;
        std::size_t buffers;
        std::size_t bytesEach;
        std::size_t idleAfter;
    };
    const Case cases[] = {
        {"one small buffer", 1, 5000, test::PoolIdle()},
        {"eight 4 MiB partial frames", 8, 4u * 1024u * 1024u, BufferPool::kMaxIdle},
        {"a few blocks more again", 2, 3 * Block::kSize, BufferPool::kMaxIdle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::int64_t inUse = BufferPool::GetInstance().InUse();
        {
            std::vector<std::unique_ptr<ListBuffer>> held;
            const std::string chunk = test::Pattern(64 * 1024);
            for (std::size_t i = 0; i < c.buffers; ++i)
            {
                held.push_back(std::make_unique<ListBuffer>());
                for (std::size_t written = 0; written < c.bytesEach; written += chunk.size())
                {
                    ASSERT_EQ(held.back()->Write(chunk.data(), chunk.size()), chunk.size());
                }
            }
            EXPECT_GT(BufferPool::GetInstance().InUse(), inUse);
        }
        EXPECT_EQ(BufferPool::GetInstance().InUse(), inUse) << "every block was given back";
        EXPECT_EQ(test::PoolIdle(), c.idleAfter);
        EXPECT_LE(test::PoolIdle(), BufferPool::kMaxIdle);
    }
}

} // namespace
} // namespace nolva::net::buffer
