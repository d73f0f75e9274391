// Property maps applied to objects: names with and without "m_", the number conversions, the values that
// are written as they are, the values of a wrong type that must be refused, and the warning for each skip.
#include "client/core/util/PropertyMap.h"

#include "support/PropertyTestClasses.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::test
{
namespace
{

using core::util::PropertyMap;
using core::util::PropertyUpdate;
using core::util::SetProperties;
using core::util::SetPropertyByName;
using core::util::UpdatePropertyByName;
using net::object::MetaClassT;
using namespace net::object;

// The start of a warning line from this logger. Counting it tells how many entries were reported.
constexpr const char* kWarning = "(WARN ) [nolva.client.core.util]";

std::shared_ptr<Room> MakeRoom()
{
    // The extra properties have to be registered before a test looks them up by name.
    AddExtraProperties();
    auto room = std::make_shared<Room>();
    // Gives several members recognisable values, so that an unwanted write shows up as a
    // difference in Snapshot.
    room->m_name = "lobby";
    room->m_capacity = 8;
    room->m_level = 3;
    room->m_boxedScore = std::make_shared<Int64Number>(1);
    room->m_label = std::make_shared<StringObject>("old");
    return room;
}

// Every member of a room as text, to show that a refused entry changed nothing.
std::string Snapshot(const Room& room)
{
    std::string text = std::to_string(room.m_capacity) + "|" + std::to_string(room.m_level) + "|" +
                       std::to_string(room.m_ratio) + "|" + std::to_string(room.m_score) + "|" + room.m_name +
                       "|" + std::to_string(room.m_open) + "|" +
                       std::to_string(static_cast<int>(room.m_kind)) + "|" + std::to_string(room.m_untyped) +
                       "|" + room.m_plaque.m_title + "|";
    // Shared members are compared by address: replacing one by an equal object counts as a change,
    // while an edit inside the same object goes unnoticed.
    const auto address = [](const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); };
    text += address(room.m_boxedScore.get()) + "|" + address(room.m_label.get()) + "|" +
            address(room.m_anything.get()) + "|" + address(room.m_badge.get()) + "|" +
            address(room.m_sharedScore.get()) + "|";
    // Containers are represented by their sizes alone, so swapping one element for another would
    // not show.
    text += std::to_string(room.m_members.m_value.size()) + "|" + std::to_string(room.m_guests.size()) + "|" +
            std::to_string(room.m_keys.size());
    return text;
}

// The value is a function and not an object, so each call makes a fresh one and no row passes its
// object on to the next check.
struct EntryCase
{
    const char* name;
    std::string entry;
    std::function<ObjectPtr()> value;
};

struct ApplyCase
{
    const char* name;
    std::string entry;
    std::function<ObjectPtr()> value;
    // Checks the room after the entry was applied; the given value is passed for identity checks.
    std::function<void(const Room&, const ObjectPtr&)> check;
};

TEST(SetPropertiesTest, ValuesThatFit)
{
    // Shared by the last three rows, whose functions return this same object. A shared member must
    // then point to it, while a plain member of the base class receives a copy of the base part,
    // seen in its title.
    const auto gold = std::make_shared<GoldBadge>();
    gold->m_title = "gold";
    gold->m_carats = 24;
    const ApplyCase cases[] = {
        {"7.9 into an int truncates", "capacity", [] { return std::make_shared<DoubleNumber>(7.9); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_capacity, 7); }},
        {"-7.9 into an int truncates toward zero", "capacity",
         [] { return std::make_shared<DoubleNumber>(-7.9); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_capacity, -7); }},
        {"-1 into a uint8 wraps", "level", [] { return std::make_shared<Int32Number>(-1); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_level, 255); }},
        {"300 into a uint8 keeps the low bits", "level", [] { return std::make_shared<Int32Number>(300); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_level, 44); }},
        {"an int into a double", "ratio", [] { return std::make_shared<Int32Number>(3); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_ratio, 3.0); }},
        {"an int8 into an int64", "score",
         [] { return std::make_shared<Int8Number>(static_cast<signed char>(-3)); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_score, -3); }},
        {"the name with its prefix", "m_capacity", [] { return std::make_shared<Int32Number>(5); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_capacity, 5); }},
        {"an int into an enumeration", "kind", [] { return std::make_shared<Int32Number>(2); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_kind, Kind::Arena); }},
        {"an int64 number into a shared int64 number makes a new one", "boxedScore",
         [] { return std::make_shared<Int64Number>(9); },
         [](const Room& r, const ObjectPtr& given)
         {
             // A boxed number is not shared with the caller: the member gets a new box with the
             // same value, so later changes to the given one do not reach the room.
             ASSERT_NE(r.m_boxedScore, nullptr);
             EXPECT_NE(r.m_boxedScore, given);
             EXPECT_EQ(r.m_boxedScore->m_value, 9);
         }},
        {"a double into a shared int64 number", "boxedScore",
         [] { return std::make_shared<DoubleNumber>(-2.5); },
         [](const Room& r, const ObjectPtr&)
         {
             ASSERT_NE(r.m_boxedScore, nullptr);
             // The box has the class the member asks for, not the class of the given number. The
             // double -2.5 is cut to -2 on the way.
             EXPECT_EQ(r.m_boxedScore->GetMetaClass(), MetaClassT<Int64Number>::GetInstance());
             EXPECT_EQ(r.m_boxedScore->m_value, -2);
         }},
        {"a number into a shared plain int64", "sharedScore",
         [] { return std::make_shared<UInt8Number>(12); },
         [](const Room& r, const ObjectPtr&)
         {
             // This member points to a bare int64 without a wrapper class, so the setter has to
             // allocate the number itself.
             ASSERT_NE(r.m_sharedScore, nullptr);
             EXPECT_EQ(*r.m_sharedScore, 12);
         }},
        {"a number into a shared object keeps the number", "anything",
         [] { return std::make_shared<Int32Number>(4); },
         [](const Room& r, const ObjectPtr& given) { EXPECT_EQ(r.m_anything, given); }},
        {"a string wrapper into a string copies the text", "name",
         [] { return std::make_shared<StringObject>("hall"); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_name, "hall"); }},
        {"a string wrapper into a shared string wrapper keeps the object", "label",
         [] { return std::make_shared<StringObject>("new"); },
         [](const Room& r, const ObjectPtr& given) { EXPECT_EQ(r.m_label, given); }},
        {"a bool wrapper into a bool", "open", [] { return std::make_shared<BoolObject>(true); },
         [](const Room& r, const ObjectPtr&) { EXPECT_TRUE(r.m_open); }},
        {"a vector wrapper into a member of its own class", "members",
         [] { return std::make_shared<ObjectVectorObject>(ObjectVector{std::make_shared<Int32Number>(1)}); },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_members.m_value.size(), 1u); }},
        {"a vector wrapper into a plain object vector", "guests",
         [] {
             // The elements are null on purpose: the vector is taken over as it is, and its size
             // is enough to show that.
             return std::make_shared<ObjectVectorObject>(ObjectVector{nullptr, nullptr});
         },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_guests.size(), 2u); }},
        {"an object into a shared pointer to its base", "badge", [gold] { return gold; },
         [](const Room& r, const ObjectPtr& given) { EXPECT_EQ(r.m_badge, given); }},
        {"an object into a shared object", "anything", [gold] { return gold; },
         [](const Room& r, const ObjectPtr& given) { EXPECT_EQ(r.m_anything, given); }},
        {"an object into a member of its base class", "plaque", [gold] { return gold; },
         [](const Room& r, const ObjectPtr&) { EXPECT_EQ(r.m_plaque.m_title, "gold"); }},
    };
    for (const ApplyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ::nolva::test::LogCapture log;
        const auto room = MakeRoom();
        // Made once and kept, because the identity checks compare the room's pointer with the very
        // object that was applied.
        const ObjectPtr value = c.value();
        // Works on a single entry and reports the outcome as a value, so it can be checked apart
        // from the logging that SetProperties adds.
        EXPECT_EQ(UpdatePropertyByName(room, room->GetMetaClass(), c.entry, value), PropertyUpdate::Applied);
        c.check(*room, value);
        // A value that fits must not produce a warning, even when the conversion loses part of the
        // number.
        EXPECT_EQ(log.Count(kWarning), 0u);
    }
}

// Strings are not parsed and a bool does not count as a number, so "5" and true are both refused
// for an int. Each row goes through the three entry points in turn, and none of them may change
// the room.
TEST(SetPropertiesTest, ValuesOfAnotherTypeAreRefusedWithAWarning)
{
    const EntryCase cases[] = {
        {"a string wrapper into an int", "capacity", [] { return std::make_shared<StringObject>("5"); }},
        {"a bool wrapper into an int", "capacity", [] { return std::make_shared<BoolObject>(true); }},
        {"a number into a string", "name", [] { return std::make_shared<Int32Number>(5); }},
        {"a number into a bool", "open", [] { return std::make_shared<Int32Number>(1); }},
        {"a number into a member of a class type", "members",
         [] { return std::make_shared<Int32Number>(1); }},
        {"a number into a shared string wrapper", "label", [] { return std::make_shared<Int32Number>(1); }},
        {"a string wrapper into a shared number", "boxedScore",
         [] { return std::make_shared<StringObject>("1"); }},
        {"a string wrapper into a shared badge", "badge", [] { return std::make_shared<StringObject>("b"); }},
        {"an unrelated object into a shared badge", "badge", [] { return std::make_shared<Unrelated>(); }},
        {"an object into an int", "capacity", [] { return std::make_shared<GoldBadge>(); }},
        {"a list wrapper into a vector wrapper member", "members",
         [] { return std::make_shared<ObjectListObject>(); }},
        {"a vector wrapper into a vector of int64", "keys",
         [] { return std::make_shared<ObjectVectorObject>(); }},
        {"a string wrapper into a member without a type", "untyped",
         [] { return std::make_shared<StringObject>("x"); }},
        {"an object into a member without a type", "untyped", [] { return std::make_shared<Badge>(); }},
    };
    for (const EntryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto room = MakeRoom();
        // Taken before the first attempt and compared after the last, so a write by any of the
        // three calls is caught.
        const std::string before = Snapshot(*room);
        EXPECT_EQ(UpdatePropertyByName(room, room->GetMetaClass(), c.entry, c.value()),
                  PropertyUpdate::Rejected);
        // The result tells whether the name was found, not whether the value was stored. A refused
        // value therefore still gives true, and callers who need the difference have to use
        // UpdatePropertyByName.
        EXPECT_TRUE(SetPropertyByName(room, room->GetMetaClass(), c.entry, c.value()))
            << "the property exists";
        ::nolva::test::LogCapture log;
        // The capture starts just before this call, so the one warning counted below belongs to
        // SetProperties.
        SetProperties(room, {{c.entry, c.value()}});
        EXPECT_EQ(Snapshot(*room), before);
        EXPECT_EQ(log.Count(kWarning), 1u);
        // A refused value is reported in the same words as a missing name. Whoever reads such a
        // line in a log has to consider both causes.
        EXPECT_TRUE(log.Contains("Field \"" + c.entry + "\" not found in test.property.Room"))
            << testing::PrintToString(log.Lines());
    }
}

// The third outcome: the entry is accepted, but the member stays as it was. An empty value does
// not clear a member, not even a shared one, so "label" keeps its old object. A member without a
// type ignores numbers here, whereas strings and objects are refused for it in the test above.
TEST(SetPropertiesTest, EntriesThatAreKeptWithoutAWarning)
{
    const EntryCase cases[] = {
        {"a number for a member without a type", "untyped", [] { return std::make_shared<Int32Number>(3); }},
        {"an empty value", "capacity", [] { return ObjectPtr(); }},
        {"an empty value for a shared member", "label", [] { return ObjectPtr(); }},
    };
    for (const EntryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto room = MakeRoom();
        const std::string before = Snapshot(*room);
        ::nolva::test::LogCapture log;
        // All three calls run under the same capture, because none of them may warn for a kept
        // entry.
        EXPECT_EQ(UpdatePropertyByName(room, room->GetMetaClass(), c.entry, c.value()), PropertyUpdate::Kept);
        EXPECT_TRUE(SetPropertyByName(room, room->GetMetaClass(), c.entry, c.value()));
        SetProperties(room, {{c.entry, c.value()}});
        EXPECT_EQ(Snapshot(*room), before);
        EXPECT_EQ(log.Count(kWarning), 0u);
    }
}

TEST(SetPropertiesTest, AMissingNameIsWarnedAndTheRestStillApplies)
{
    const auto room = MakeRoom();
    ::nolva::test::LogCapture log;
    // A name that exists neither as given nor with "m_" in front gives false, in contrast to the
    // refused and kept values above.
    EXPECT_FALSE(SetPropertyByName(room, room->GetMetaClass(), "nothing", std::make_shared<Int32Number>(1)));
    // The bare prefix is not a property name and must not match anything.
    EXPECT_EQ(UpdatePropertyByName(room, room->GetMetaClass(), "m_", std::make_shared<Int32Number>(1)),
              PropertyUpdate::NotFound);
    EXPECT_EQ(log.Count(kWarning), 0u) << "only SetProperties warns";

    // The keys are visited in byte order, so "capacity" comes between two missing names: the first
    // failure must not end the run. The last entry has an empty value and still warns, because the
    // name is looked up before an empty value can count as kept.
    SetProperties(room, {{"a_missing", std::make_shared<Int32Number>(1)},
                         {"capacity", std::make_shared<Int32Number>(5)},
                         {"zzz", ObjectPtr()}});
    EXPECT_EQ(room->m_capacity, 5);
    EXPECT_EQ(log.Count(kWarning), 2u);
    // The expected text includes the quotes around the whole message, and the inner quotes around
    // the name appear without escaping.
    EXPECT_TRUE(log.Contains("\"Field \"a_missing\" not found in test.property.Room\""))
        << testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Contains("Field \"zzz\" not found in test.property.Room"));
}

TEST(SetPropertiesTest, TheNameAsGivenWinsOverThePrefixedOne)
{
    // Needed here because MakeRoom, which otherwise registers the extra properties, runs only
    // later in this test.
    AddExtraProperties();
    const auto twin = std::make_shared<Twin>();
    // This class has both "capacity" and "m_capacity". The exact name is tried first, so the
    // prefixed member stays 0.
    SetProperties(twin, {{"capacity", std::make_shared<Int32Number>(1)}});
    EXPECT_EQ(twin->capacity, 1);
    EXPECT_EQ(twin->m_capacity, 0);

    // Byte order puts "capacity" before "m_capacity", so on a room both reach m_capacity and the last wins.
    const auto room = MakeRoom();
    // The entries are written in the opposite of key order on purpose. Applied as listed they
    // would leave 1; applied in key order "m_capacity" comes last and leaves 2.
    SetProperties(room, {{"m_capacity", std::make_shared<Int32Number>(2)},
                         {"capacity", std::make_shared<Int32Number>(1)}});
    EXPECT_EQ(room->m_capacity, 2);
}

TEST(SetPropertiesTest, PropertiesOfBasesAreReachedInsideTheObject)
{
    // The four names belong to different parts of one object. For a base that does not start at
    // the object's own address, the pointer has to be adjusted before the write, or the value
    // would land in some other member.
    const auto member = std::make_shared<Member>();
    ::nolva::test::LogCapture log;
    SetProperties(member, {{"nick", std::make_shared<StringObject>("ann")},
                           {"rank", std::make_shared<Int32Number>(4)},
                           {"ready", std::make_shared<BoolObject>(true)},
                           {"tag", std::make_shared<Int32Number>(-2)}});
    EXPECT_EQ(member->m_nick, "ann") << "a property of the base's base";
    EXPECT_EQ(member->m_rank, 4);
    EXPECT_TRUE(member->m_ready);
    EXPECT_EQ(member->m_tag, -2) << "a property of the second base, whose part is not at the start";
    EXPECT_EQ(log.Count(kWarning), 0u);
}

TEST(SetPropertiesTest, NothingToApply)
{
    const auto room = MakeRoom();
    const std::string before = Snapshot(*room);
    ::nolva::test::LogCapture log;
    SetProperties(room, {});
    // A null object is ignored without a warning, although the map holds an entry that could not
    // be applied.
    SetProperties(nullptr, {{"capacity", std::make_shared<Int32Number>(1)}});
    EXPECT_EQ(Snapshot(*room), before);
    // Checks for no log lines of any kind, which is stricter than counting this logger's warnings.
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace nolva::client::test
