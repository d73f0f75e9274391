// The id pool: 1 to 256 first, returned ids reused in the order they came back, the counter only when no
// id is free.
#include "client/core/request/RequestIdPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nolva::client::core::request
{
namespace
{

std::vector<std::int32_t> TakeMany(RequestIdPool& pool, int count)
{
    std::vector<std::int32_t> ids;
    for (int i = 0; i < count; ++i)
    {
        ids.push_back(pool.Take());
    }
    return ids;
}

std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last)
{
    std::vector<std::int32_t> ids;
    for (std::int32_t id = first; id <= last; ++id)
    {
        ids.push_back(id);
    }
    return ids;
}

TEST(RequestIdPoolTest, HandsOutOneToTwoHundredFiftySixThenTheCounter)
{
    RequestIdPool pool;
    EXPECT_EQ(TakeMany(pool, 256), Range(1, 256));
    EXPECT_EQ(TakeMany(pool, 2), Range(257, 258));
}

TEST(RequestIdPoolTest, ReturnedIdsComeBackAfterEveryIdFreeBeforeThem)
{
    RequestIdPool pool;
    EXPECT_EQ(TakeMany(pool, 3), Range(1, 3));
    pool.Return(2);
    pool.Return(1);
    std::vector<std::int32_t> expected = Range(4, 256);
    expected.push_back(2);
    expected.push_back(1);
    expected.push_back(257);
    EXPECT_EQ(TakeMany(pool, static_cast<int>(expected.size())), expected);
}

} // namespace
} // namespace nolva::client::core::request
