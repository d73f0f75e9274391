// The map a create, join or set request carries: reserved names stay model fields, every other entry goes
// into "properties" keyed by a string object of its name, and the value objects are shared, never copied.
#include "Records/NolvaPropertyMap.h"

#include "NolvaSDKTables.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using namespace nolva::net::object;
using nolva::client::core::util::PropertyMap;
using ObjectPtr = std::shared_ptr<Object>;

// One request: the names put in, the reserved set applied, and where each name must end up.
struct Case
{
    const char* name;
    std::vector<std::string> entries;
    // Points at one of the static tables, which the case doesn't own.
    const std::set<std::string>* reserved;
    // Names kept as fields of the result, besides "properties".
    std::vector<std::string> fields;
    // Names that go into "properties", in its key order.
    std::vector<std::string> custom;
};

TEST(ToKitPropertyMapTest, ReservedNamesStayFieldsAndTheRestBecomeCustomProperties)
{
    const auto* Room = &NolvaSDKTables::ReservedRoomPropertyNames;
    const auto* Member = &NolvaSDKTables::ReservedRoomMemberPropertyNames;
    const Case Cases[] = {
        {"an empty map still carries an empty object map", {}, Room, {}, {}},
        {"room fields and custom properties",
         {"capacity", "name", "password", "stringKey", "key8", "level", "mode"},
         Room,
         {"capacity", "key8", "name", "password", "stringKey"},
         {"level", "mode"}},
        {"the sets are case-sensitive", {"Name", "Capacity"}, Room, {}, {"Capacity", "Name"}},
        {"a Blueprint entry named properties is a custom property", {"properties"}, Room, {}, {"properties"}},
        {"the empty name is a custom property", {""}, Room, {}, {""}},
        {"a member lifts only its name",
         {"name", "capacity", "team"},
         Member,
         {"name"},
         {"capacity", "team"}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.name);
        PropertyMap Entries;
        // Gives every entry a number object of its own, so a value filed under the wrong name is
        // noticed.
        int32 Next = 0;
        for (const std::string& Name : C.entries)
            Entries[Name] = std::make_shared<Int32Number>(Next++);
        const FNolvaPropertyMap Handle(Entries);

        const PropertyMap Kit = ToKitPropertyMap(Handle, *C.reserved);
        // The extra one is "properties", present even when no entry is custom. Seven room entries
        // of which five are reserved give 5 + 1 = 6 fields.
        ASSERT_EQ(Kit.size(), C.fields.size() + 1);
        for (const std::string& Field : C.fields)
        {
            SCOPED_TRACE(Field);
            ASSERT_TRUE(Kit.contains(Field));
            // Pointer equality: the field must be the handle's own object, not an equal one.
            EXPECT_EQ(Kit.at(Field), Entries.at(Field));
        }
        ASSERT_TRUE(Kit.contains("properties"));
        // Values are held by their base type, so the cast also checks that "properties" is an
        // object map. An entry itself named "properties" sits one level down, as a key inside this
        // map, and doesn't replace it.
        const auto* Custom = dynamic_cast<const ObjectMapObject*>(Kit.at("properties").get());
        ASSERT_NE(Custom, nullptr);
        std::vector<std::string> Keys;
        for (const auto& [Key, Value] : Custom->m_value)
        {
            const auto* Name = dynamic_cast<const StringObject*>(Key.get());
            ASSERT_NE(Name, nullptr);
            Keys.push_back(Name->m_value);
            EXPECT_EQ(Value, Entries.at(Name->m_value));
        }
        // Keys are compared in iteration order, so "Name" and "Capacity" must come back as
        // "Capacity", "Name". The comparison also catches custom entries that were dropped, or
        // reserved ones that were filed here as well.
        EXPECT_EQ(Keys, C.custom);
    }
}

TEST(ToKitPropertyMapTest, TheHandleIsLeftAsItWas)
{
    PropertyMap Entries;
    Entries["name"] = std::make_shared<StringObject>("room");
    Entries["level"] = std::make_shared<Int32Number>(3);
    const FNolvaPropertyMap Handle(Entries);
    const PropertyMap Kit = ToKitPropertyMap(Handle, NolvaSDKTables::ReservedRoomPropertyNames);
    // Map equality compares the value pointers too, so swapping an entry for an equal object would
    // fail as well as removing one.
    EXPECT_EQ(Handle.Get(), Entries);
    // "level" isn't reserved, so it may appear only inside "properties", never at the top level.
    EXPECT_FALSE(Kit.contains("level"));
}

} // namespace
