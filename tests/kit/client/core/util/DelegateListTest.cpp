// The event list: ids counting up from 1 and skipping ids in use, calls in id order, and changes made
// while the list is being invoked, which take effect at the next Invoke.
#include "client/core/util/DelegateList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::util
{
namespace
{

TEST(DelegateListTest, CallsEveryHandlerInIdOrderWithTheArguments)
{
    DelegateList<std::int32_t, std::string> list;
    std::vector<std::string> calls;
    const auto first =
        list.Add([&](std::int32_t n, std::string s) { calls.push_back("a" + std::to_string(n) + s); });
    const auto second =
        list.Add([&](std::int32_t n, std::string s) { calls.push_back("b" + std::to_string(n) + s); });
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    list.Invoke(7, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(DelegateListTest, IdsCountUpAndAreNeverReused)
{
    DelegateList<int> list;
    const auto noop = [](int) {};
    EXPECT_EQ(list.Add(noop), 1u);
    EXPECT_EQ(list.Add(noop), 2u);
    EXPECT_EQ(list.Remove(1), 1u);
    // Remove returns how many handlers it erased, so an unknown or already removed id gives 0 and
    // is no error.
    EXPECT_EQ(list.Remove(1), 0u) << "a second removal erases nothing";
    EXPECT_EQ(list.Remove(99), 0u);
    // Id 1 is free again, yet the next id is 3: a stale id kept by an earlier subscriber cannot
    // hit a newer handler here.
    EXPECT_EQ(list.Add(noop), 3u);
    EXPECT_EQ(list.Size(), 2u);
}

TEST(DelegateListTest, ChangesDuringInvokeTakeEffectAtTheNextInvoke)
{
    DelegateList<int> list;
    std::vector<std::string> calls;
    // Captured by reference, because the first handler is added before the second one has an id.
    // It reads the value when it runs.
    DelegateList<int>::HandlerId second = 0;
    std::function<void(int)> added = [&](int) { calls.push_back("added"); };
    list.Add(
        [&](int round)
        {
            calls.push_back("first " + std::to_string(round));
            // Changes the list in the first round alone, or the second round would add yet another
            // handler.
            if (round == 1)
            {
                list.Remove(second);
                list.Add(added);
            }
        });
    second = list.Add([&](int round) { calls.push_back("second " + std::to_string(round)); });
    list.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1"}))
        << "the removed handler still runs this time";
    calls.clear();
    list.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "added"}));
}

TEST(DelegateListTest, AHandlerMayInvokeTheListAgainAndRemoveItself)
{
    DelegateList<int> list;
    std::vector<int> calls;
    // The handler holds its own copy of this pointer. After keep.reset() below, the value 5 lives
    // only as long as the stored handler does.
    auto keep = std::make_shared<int>(5);
    DelegateList<int>::HandlerId self = 0;
    self = list.Add(
        [&, keep](int depth)
        {
            calls.push_back(depth * *keep);
            if (depth == 1)
            {
                list.Remove(self);
                // The nested call refreshes the snapshot that the outer call is walking.
                list.Add([&](int) { calls.push_back(-1); });
                list.Invoke(2);
            }
        });
    keep.reset();
    // The outer call records 1 * 5 = 5, then the handler removes itself. The nested call sees the
    // changed list and records -1. A 10 would mean the removed handler ran again, and a second -1
    // that the outer walk picked up the new handler.
    list.Invoke(1);
    EXPECT_EQ(calls, (std::vector<int>{5, -1}));
}

TEST(DelegateListTest, AStoredEmptyHandlerFailsLikeAnEmptyFunction)
{
    DelegateList<> list;
    // Add accepts the empty function without complaint. The exception comes only when Invoke tries
    // to call it.
    list.Add(nullptr);
    EXPECT_THROW(list.Invoke(), std::bad_function_call);
}

} // namespace
} // namespace nolva::client::core::util
