// The routing listeners' table: a listener being called stays alive until its call returns whichever way
// the table lets go of it meanwhile (its room unregistered or replaced, the table destroyed), also in
// nested forwards; and the lookup of the last room found follows every change of the table.
#include "client/ingame/network/RoutingTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{
namespace
{

using Log = std::vector<std::string>;

// Records "<name>" when called, runs `during`, then records "<name> returns" from its own member, which
// ASan reports if the listener was destroyed inside `during`.
class Listener
{
public:
    // The log is kept by reference, so it has to outlive the listener; the tests declare it before
    // the table and the listeners.
    Listener(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void Called()
    {
        m_log.push_back(m_name);
        if (during)
        {
            // The copy keeps the running function and its captures alive on the stack even if
            // `during` is destroyed together with the listener. The read of m_name afterwards is
            // then what shows whether the listener itself survived.
            const std::function<void()> call = during;
            call();
        }
        m_log.push_back(m_name + " returns");
    }

    std::function<void()> during;

private:
    Log& m_log;
    std::string m_name;
};

using Table = RoutingTable<Listener>;

// Returns whether a listener was found and called. The table is taken as const, yet the called
// listener may change or destroy it through another reference while the forward is still running.
bool Forward(const Table& table, std::int64_t roomId)
{
    return table.Forward(roomId, "unknown room (", [](Listener& listener) { listener.Called(); });
}

TEST(RoutingTableTest, ACalledListenerLivesUntilItReturnsWhicheverWayTheTableLetsGoOfIt)
{
    struct Case
    {
        const char* name;
        // Takes the owning pointer and not the table, since one of the cases has to destroy the
        // table itself.
        std::function<void(std::unique_ptr<Table>&, Log&)> letGo;
    };
    const Case cases[] = {
        {"its room unregistered", [](std::unique_ptr<Table>& table, Log&) { table->Unregister(3); }},
        {"its room given another listener", [](std::unique_ptr<Table>& table, Log& log)
         { table->Register(3, std::make_shared<Listener>(log, "b")); }},
        {"its room given no listener",
         [](std::unique_ptr<Table>& table, Log&) { table->Register(3, nullptr); }},
        {"the table destroyed", [](std::unique_ptr<Table>& table, Log&) { table.reset(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log log;
        auto table = std::make_unique<Table>();
        auto listener = std::make_shared<Listener>(log, "a");
        const std::weak_ptr<Listener> watch = listener;
        // Starts as true so that a callback that never ran fails the check below just as an early
        // destruction does.
        bool goneInside = true;
        listener->during = [&]
        {
            c.letGo(table, log);
            goneInside = watch.expired();
        };
        table->Register(3, std::move(listener)); // the table holds the only reference
        // The last case empties `table` during the call, so the forward goes through a plain
        // pointer taken beforehand. It must not be used after the forward returns.
        const Table* raw = table.get();
        EXPECT_TRUE(Forward(*raw, 3));
        EXPECT_FALSE(goneInside);
        EXPECT_TRUE(watch.expired()) << "let go once its call returned";
        // The replacement "b" does not appear: the change made during a call does not redirect the
        // call already under way.
        EXPECT_EQ(log, (Log{"a", "a returns"}));
    }
}

// Room 1's listener forwards to room 2, whose listener removes both rooms and then the table. Each
// listener should then live exactly as long as its own call: inner goes when the nested forward
// returns, outer when the first one does.
TEST(RoutingTableTest, NestedForwardsKeepEachCalledListenerUntilItsOwnCallReturns)
{
    Log log;
    auto table = std::make_unique<Table>();
    auto outer = std::make_shared<Listener>(log, "outer");
    auto inner = std::make_shared<Listener>(log, "inner");
    const std::weak_ptr<Listener> watchOuter = outer;
    const std::weak_ptr<Listener> watchInner = inner;
    std::vector<bool> alive;
    inner->during = [&]
    {
        // Both rooms go while both calls run; then the table itself.
        table->Unregister(1);
        table->Unregister(2);
        // Taken with both calls still on the stack and neither listener in the table, so the first
        // two entries are expected to be true.
        alive = {!watchOuter.expired(), !watchInner.expired()};
        table.reset();
    };
    outer->during = [&]
    {
        // The table still exists when this forward starts but is gone when it returns, so nothing
        // after this line may use `table`.
        EXPECT_TRUE(Forward(*table, 2));
        // Adds the third and fourth entries after the inner call has ended: outer is still being
        // called and stays alive, inner has been let go. Together that gives true, true, true,
        // false.
        alive.push_back(!watchOuter.expired());
        alive.push_back(!watchInner.expired());
    };
    table->Register(1, std::move(outer));
    table->Register(2, std::move(inner));
    const Table* raw = table.get();
    EXPECT_TRUE(Forward(*raw, 1));
    EXPECT_EQ(alive, (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(watchOuter.expired());
    EXPECT_EQ(log, (Log{"outer", "inner", "inner returns", "outer returns"}));
}

// Two rooms share one listener, so unregistering the first still leaves a reference in the table.
// Only the second removal takes the last one, and it happens while the call through room 6 is
// running.
TEST(RoutingTableTest, AListenerUnderTwoRoomsThatLosesBothWhileCalledLivesUntilItReturns)
{
    Log log;
    Table table;
    auto listener = std::make_shared<Listener>(log, "both");
    const std::weak_ptr<Listener> watch = listener;
    bool goneInside = true;
    listener->during = [&]
    {
        table.Unregister(5);
        table.Unregister(6);
        goneInside = watch.expired();
    };
    table.Register(5, listener);
    // Moved after the copy for room 5, so the two table entries become the only strong references.
    table.Register(6, std::move(listener));
    EXPECT_TRUE(Forward(table, 6));
    EXPECT_FALSE(goneInside);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(table.Size(), 0u);
}

// Each step changes the table or forwards; the log shows who heard each forward.
TEST(RoutingTableTest, TheLastRoomFoundFollowsEveryChangeOfTheTable)
{
    Log log;
    Table table;
    const auto one = std::make_shared<Listener>(log, "one");
    const auto two = std::make_shared<Listener>(log, "two");
    const auto other = std::make_shared<Listener>(log, "other");
    struct Step
    {
        // Left empty for a step that just forwards, which shows what the previous forwards left
        // behind in the lookup.
        std::function<void()> change;
        std::int64_t roomId;
        bool forwarded;
        const char* heard;
    };
    // The steps share one table and build on each other. Step 3 makes room 1 the last one found,
    // so step 4 fails if its removal leaves the old entry in use. Steps 5 to 7 replace the same
    // room's listener, the last time with null, which counts as no listener. Step 10 misses on
    // room 3, and step 11 checks that the miss did not disturb room 2.
    const Step steps[] = {
        {[&] { table.Register(1, one); }, 1, true, "one"},
        {[&] { table.Register(2, two); }, 1, true, "one"},
        {nullptr, 2, true, "two"},
        {nullptr, 1, true, "one"},
        {[&] { table.Unregister(1); }, 1, false, nullptr},
        {[&] { table.Register(1, other); }, 1, true, "other"},
        {[&] { table.Register(1, one); }, 1, true, "one"},
        {[&] { table.Register(1, nullptr); }, 1, false, nullptr},
        {nullptr, 2, true, "two"},
        {[&] { table.Register(2, other); }, 2, true, "other"},
        {nullptr, 3, false, nullptr},
        {nullptr, 2, true, "other"},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE("step " + std::to_string(index++));
        if (step.change)
        {
            step.change();
        }
        // Cleared between the change and the forward, so the comparison covers this forward alone.
        log.clear();
        EXPECT_EQ(Forward(table, step.roomId), step.forwarded);
        // A listener that was reached leaves two entries, its name and its return; a forward that
        // found none must leave the log empty.
        const Log heard =
            step.heard != nullptr ? Log{step.heard, std::string(step.heard) + " returns"} : Log{};
        EXPECT_EQ(log, heard);
    }
}

} // namespace
} // namespace nolva::client::ingame::network
