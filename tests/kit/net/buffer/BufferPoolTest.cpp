// The block pool: built and pre-filled with 2048 blocks on first use (here by a static initialiser, before
// main), and growing past 2048 when more blocks than that are in use at once.
#include "net/buffer/BufferPool.h"

#include "BufferTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolva::net::buffer
{
namespace
{

using test::PoolIdle;

// Static initialisers that reach the pool before main: no other code of this program uses it earlier, so
// this one builds it.
const std::size_t g_idleSeenByStaticInitialiser = BufferPool::GetInstance().IdleCount();
ListBuffer g_staticBuffer;

TEST(BufferPool, IsBuiltAndPreFilledOnFirstUseFromAStaticInitialiser)
{
    EXPECT_EQ(g_idleSeenByStaticInitialiser, 2048u);
    EXPECT_EQ(BufferPool::kInitialCount, 2048u);
    EXPECT_EQ(BufferPool::GetInstance().ElementSize(), 0);
    EXPECT_FALSE(BufferPool::IsDestroyed());
    // The buffer built before main works and holds its one block.
    EXPECT_EQ(g_staticBuffer.BlockCount(), 1u);
    g_staticBuffer.Write("static", 6);
    EXPECT_EQ(test::ReadAll(g_staticBuffer), "static");
}

TEST(BufferPool, TakeAndGiveCycleBlocks)
{
    const std::size_t idle = PoolIdle();
    Block* block = BufferPool::Take();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->Data(), nullptr);
    EXPECT_EQ(PoolIdle(), idle - 1);
    block->Data()[0] = 'x';
    block->Data()[Block::kSize - 1] = 'y';
    BufferPool::Give(block);
    EXPECT_EQ(PoolIdle(), idle);
    BufferPool::Give(nullptr);
    EXPECT_EQ(PoolIdle(), idle);
}

TEST(BufferPool, BeyondTheIdleBlocksNewOnesAreAllocatedAndThenJoinThePool)
{
    const std::size_t idle = PoolIdle();
    // At least the 2048 blocks of the start, less the one the static buffer holds.
    ASSERT_GE(idle + g_staticBuffer.BlockCount(), 2048u);
    {
        ListBuffer b;
        ASSERT_EQ(PoolIdle(), idle - 1);
        // Ask for every idle block and 10 more.
        ASSERT_TRUE(b.EnsureWritable(b.WritableBytes() + (idle + 9) * Block::kSize));
        EXPECT_EQ(b.BlockCount(), idle + 10);
        EXPECT_EQ(PoolIdle(), 0u);
        // The fresh blocks work like pooled ones.
        const std::string bytes = test::Pattern(b.WritableBytes());
        ASSERT_EQ(b.Write(bytes.data(), bytes.size()), bytes.size());
        EXPECT_TRUE(test::ReadAll(b) == bytes);
        // Reading everything gave every block back, the fresh ones too.
        EXPECT_EQ(b.BlockCount(), 0u);
        EXPECT_EQ(PoolIdle(), idle + 10);
    }
    EXPECT_EQ(PoolIdle(), idle + 10);
    EXPECT_GT(PoolIdle(), 2048u);

    // Taking from an empty pool creates a new block.
    std::vector<Block*> taken;
    while (BufferPool::GetInstance().IdleCount() != 0)
    {
        taken.push_back(BufferPool::Take());
    }
    Block* fresh = BufferPool::Take();
    ASSERT_NE(fresh, nullptr);
    taken.push_back(fresh);
    for (Block* block : taken)
    {
        BufferPool::Give(block);
    }
    EXPECT_EQ(PoolIdle(), idle + 11);
}

} // namespace
} // namespace nolva::net::buffer
