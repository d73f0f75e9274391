// Sync groups and the property-map functions: the rates of scheduled groups and the boundary of their due
// test on a manual clock, manual marks, the first writer of a key, Apply's result, nulls from the wire on
// either side of a comparison, and the key rule of properties.
#include "client/ingame/sync/SyncGroup.h"

#include "client/ingame/sync/ManualSyncGroup.h"
#include "client/ingame/sync/ScheduledSyncGroup.h"
#include "net/util/ManualClock.h"
#include "support/NetworkObjectTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace nolva::client::ingame::sync
{
namespace
{

using test::Int;
using test::IntOf;
using test::TestSyncProperty;

// Each case takes a fresh clock and group, syncs once to set a stamp, then moves the clock to the
// edge of the interval. The expected interval is 1000 divided by the rate with the fraction
// dropped: 3 gives 333, 7 gives 142, and 2000 gives 0 because it is less than a millisecond. A
// rate of zero or below gives kNeverMs.
TEST(SyncGroupTest, TicksPerSecondGiveTheInterval)
{
    struct Case
    {
        std::int32_t rate;
        std::int64_t interval;
    };
    const Case cases[] = {{1, 1000},
                          {3, 333},
                          {5, 200},
                          {7, 142},
                          {1000, 1},
                          {2000, 0},
                          {0, ScheduledSyncGroup::kNeverMs},
                          {-5, ScheduledSyncGroup::kNeverMs}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        net::util::ManualClock clock;
        ScheduledSyncGroup group(clock.GetClock());
        group.SetTicksPerSecond(c.rate);
        EXPECT_EQ(group.GetIntervalMs(), c.interval);
        PropertyMap map;
        // The interval is counted from the stamp this Sync sets. A group that has not synced yet
        // can be due at once, so without this call the checks for "not due" would start from the
        // wrong state.
        group.Sync(map);
        if (c.interval == ScheduledSyncGroup::kNeverMs)
        {
            // Half of the 64-bit range in nanoseconds is about 146 years, and the group still must
            // not be due. Advancing by the full maximum could overflow the clock if it does not
            // start at zero.
            clock.AdvanceNanoseconds(std::numeric_limits<std::int64_t>::max() / 2);
            EXPECT_FALSE(group.IsDue());
            continue;
        }
        // Due only strictly after the interval.
        clock.AdvanceMilliseconds(c.interval);
        // At rate 3 the group is not due exactly 333 ms after the stamp, and is due 1 ns later. At
        // rate 2000 the interval is 0, so the group is not due at the instant of its own Sync, but
        // is due 1 ns after it.
        EXPECT_FALSE(group.IsDue());
        clock.AdvanceNanoseconds(1);
        EXPECT_TRUE(group.IsDue());
    }
}

// No rate is set at first, so the boundary at 200 ms is that of the default interval, the same as
// 5 ticks per second.
TEST(SyncGroupTest, ScheduledGroupIsDueAtOnceAndAgainAfterItsInterval)
{
    net::util::ManualClock clock;
    ScheduledSyncGroup group(clock.GetClock());
    group.AddProperty(std::make_shared<TestSyncProperty>("x", Int(1)));
    EXPECT_TRUE(group.IsDue());
    EXPECT_TRUE(group.ShouldSync());
    EXPECT_TRUE(group.ShouldApply());
    PropertyMap map;
    group.Sync(map);
    EXPECT_EQ(group.GetLastSyncNanoseconds(), clock.Nanoseconds());
    EXPECT_FALSE(group.IsDue());
    clock.AdvanceMilliseconds(200);
    EXPECT_FALSE(group.IsDue());
    clock.AdvanceNanoseconds(1);
    EXPECT_TRUE(group.IsDue());

    // Never due, but a direct Sync still writes and stamps.
    group.SetTicksPerSecond(0);
    PropertyMap direct;
    clock.AdvanceMilliseconds(5);
    // Sync does not test the due state itself. A caller that wants the rate to hold has to ask
    // ShouldSync first.
    group.Sync(direct);
    EXPECT_EQ(IntOf(direct.at(test::Key("x"))), 1);
    // The stamp moves even at rate 0: it is now 205 ms and 1 ns after the one set by the first
    // Sync.
    EXPECT_EQ(group.GetLastSyncNanoseconds(), clock.Nanoseconds());
    EXPECT_FALSE(group.IsDue());
}

TEST(SyncGroupTest, DueTestSaturatesNearTheClockLimit)
{
    // A clock stamped near the end of its range with an interval that would overflow the sum.
    std::int64_t now = std::numeric_limits<std::int64_t>::max() - 10;
    // The lambda reads now by reference, so assigning to now moves the group's clock. The variable
    // has to stay in scope for as long as the group is used.
    ScheduledSyncGroup group(net::util::Clock{[&] { return now; }, {}});
    PropertyMap map;
    group.Sync(map);
    // One tick per second means 1,000,000,000 ns, but only 10 ns are left above the stamp. Stamp
    // plus interval would pass the limit of the type, and a wrapped negative sum would make the
    // group look due. Even at the maximum only 10 ns have gone by, so the answer stays false.
    group.SetTicksPerSecond(1);
    EXPECT_FALSE(group.IsDue());
    now = std::numeric_limits<std::int64_t>::max();
    EXPECT_FALSE(group.IsDue());
}

// The mark gates sending alone: ShouldSync is false until m_dirty is set, and Sync clears it
// again. ShouldApply is true without a mark, so incoming values are taken in at once.
TEST(SyncGroupTest, ManualGroupSendsOnceWhenMarked)
{
    ManualSyncGroup group;
    group.AddProperty(std::make_shared<TestSyncProperty>("x", Int(3)));
    EXPECT_FALSE(group.ShouldSync());
    EXPECT_TRUE(group.ShouldApply());
    // The mark is a flag and not a count, so two marks before one Sync lead to one send.
    group.m_dirty = true;
    group.m_dirty = true;
    EXPECT_TRUE(group.ShouldSync());
    PropertyMap map;
    group.Sync(map);
    EXPECT_FALSE(group.ShouldSync());
    EXPECT_EQ(map.size(), 1u);
}

TEST(SyncGroupTest, FirstWriterOfAKeyWinsAndApplyFeedsEveryHolder)
{
    ManualSyncGroup group;
    // The names differ but both properties carry the id 9, and a non-zero id goes before the name,
    // so they share one key.
    auto first = std::make_shared<TestSyncProperty>("a", Int(1), 9);
    auto second = std::make_shared<TestSyncProperty>("b", Int(2), 9);
    group.AddProperty(first);
    group.AddProperty(second);
    PropertyMap map{{9, Int(0)}};
    // The group is not marked here, and Sync still works: the mark matters to ShouldSync, not to
    // the writing. With key 9 taken neither property writes. After the clear, the property added
    // first writes 1, and the second finds the key taken, so its 2 is dropped.
    group.Sync(map);
    EXPECT_EQ(IntOf(map.at(9)), 0) << "a key already in the map keeps its value";
    map.clear();
    group.Sync(map);
    EXPECT_EQ(IntOf(map.at(9)), 1);

    // Apply hands the value to both properties that share the key, so the 7 reaches the second one
    // too, although its own value was not sent.
    EXPECT_TRUE(group.Apply({{9, Int(7)}}));
    EXPECT_EQ(IntOf(first->value), 7);
    EXPECT_EQ(IntOf(second->value), 7);
}

TEST(SyncGroupTest, ApplyResultAndNulls)
{
    struct Case
    {
        const char* name;
        PropertyMap map;
        bool found;
        int sets;
    };
    const std::int32_t x = test::Key("x");
    // Apply returns true when a property found a value under its key that is not null. A map that
    // holds the key with a null therefore counts the same as a map without the key.
    const Case cases[] = {
        {"empty map", {}, false, 0},
        {"other keys only", {{x + 1, Int(1)}}, false, 0},
        {"the key", {{x, Int(4)}}, true, 1},
        {"a null under the key is skipped", {{x, nullptr}}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScheduledSyncGroup group;
        auto property = std::make_shared<TestSyncProperty>("x", Int(1));
        group.AddProperty(property);
        EXPECT_EQ(group.Apply(c.map), c.found);
        EXPECT_EQ(property->sets, c.sets);
        // The property starts with Int(1), so in the null case this shows that the wire's null did
        // not replace the held value.
        EXPECT_NE(property->value, nullptr);
    }
    // A group without properties leaves the map as it is and reports nothing found, even though
    // the map is not empty.
    ManualSyncGroup empty;
    PropertyMap map{{1, Int(1)}};
    empty.Sync(map);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_FALSE(empty.Apply(map));
}

TEST(SyncGroupTest, KeyIsTheOwnIdElseTheNameId)
{
    EXPECT_EQ(GetPropertyId(""), 0);
    EXPECT_EQ(GetPropertyId("hp"), net::object::SuperFastHash("hp"));
    // An own id of 0 means that there is none, and the hash of the name is used. With an empty
    // name as well, the key is 0.
    EXPECT_EQ(SyncGroup::KeyOf(TestSyncProperty("hp", nullptr, 0)), GetPropertyId("hp"));
    EXPECT_EQ(SyncGroup::KeyOf(TestSyncProperty("", nullptr, 0)), 0);
    EXPECT_EQ(SyncGroup::KeyOf(TestSyncProperty("hp", nullptr, 42)), 42);

    // A null value travels as nil: it is written under its key.
    ManualSyncGroup group;
    group.AddProperty(std::make_shared<TestSyncProperty>("n", nullptr, 0));
    PropertyMap map;
    group.Sync(map);
    // An entry that holds null differs from a missing entry, so the count is checked before at(),
    // which would throw on a missing key. Apply on the receiving side skips such a null.
    ASSERT_EQ(map.count(GetPropertyId("n")), 1u);
    EXPECT_EQ(map.at(GetPropertyId("n")), nullptr);
}

TEST(PropertyMapTest, SetAndFind)
{
    PropertyMap map;
    // Both setters leave an existing key alone: the second call for key 1 drops its 2, and the
    // second one for "hp" drops its 4.
    SetProperty(map, 1, Int(1));
    SetProperty(map, 1, Int(2));
    SetPropertyByName(map, "hp", Int(3));
    SetPropertyByName(map, "hp", Int(4));
    std::shared_ptr<net::object::Object> out = Int(-1);
    EXPECT_FALSE(FindProperty(map, 2, out));
    EXPECT_EQ(IntOf(out), -1) << "left as it was";
    EXPECT_TRUE(FindProperty(map, 1, out));
    EXPECT_EQ(IntOf(out), 1);
    EXPECT_TRUE(FindPropertyByName(map, "hp", out));
    EXPECT_EQ(IntOf(out), 3);
}

TEST(PropertyMapTest, RemoveUnchangedProperties)
{
    // Keys -20, -18, ..., 38 at values equal to their keys: long enough that a walk along it also
    // jumps ahead, and with keys on both sides of 0.
    PropertyMap longReference;
    for (std::int32_t key = -20; key < 40; key += 2)
    {
        longReference.emplace(key, Int(key));
    }
    struct Case
    {
        const char* name;
        PropertyMap changes;
        PropertyMap reference;
        std::vector<std::int32_t> kept;
    };
    // In the case with keys far apart, -20, 0, 16 and 38 match the reference and go. Key 14 stays
    // because it holds 1 against 14, and -7, 39 and 90 stay because the reference lacks them. The
    // equal values there are separate objects, so they are compared by value and not by pointer.
    const Case cases[] = {
        {"empty reference removes nothing", {{1, Int(1)}, {2, Int(2)}}, {}, {1, 2}},
        {"equal values everywhere empty the map", {{1, Int(1)}, {2, Int(2)}}, {{1, Int(1)}, {2, Int(2)}}, {}},
        {"a differing value stays", {{1, Int(1)}, {2, Int(3)}}, {{1, Int(1)}, {2, Int(2)}}, {2}},
        {"another class stays", {{1, Int(1)}}, {{1, net::object::ToObject(1LL)}}, {1}},
        {"null against null is unchanged", {{1, nullptr}}, {{1, nullptr}}, {}},
        {"null against a value is a change", {{1, nullptr}}, {{1, Int(1)}}, {1}},
        {"a value against null is a change", {{1, Int(1)}}, {{1, nullptr}}, {1}},
        {"far apart in a long reference",
         {{-20, Int(-20)},
          {-7, Int(-7)},
          {0, Int(0)},
          {14, Int(1)},
          {16, Int(16)},
          {38, Int(38)},
          {39, Int(39)},
          {90, Int(90)}},
         longReference,
         {-7, 14, 39, 90}},
        {"every key of a long reference", longReference, longReference, {}},
        {"only keys before and after a long reference",
         {{-99, Int(-99)}, {99, Int(99)}},
         longReference,
         {-99, 99}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The function removes entries from the map it is given, so it works on a copy of the
        // constant case.
        PropertyMap changes = c.changes;
        RemoveUnchangedProperties(changes, c.reference);
        std::vector<std::int32_t> kept;
        for (const auto& entry : changes)
        {
            kept.push_back(entry.first);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
} // namespace nolva::client::ingame::sync
