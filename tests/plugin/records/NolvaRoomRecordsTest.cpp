/*
 * Pins down who owns what after a property map, a room or a member is copied or moved. Maps are
 * compared by address, since each holder must have its own, while property objects and models are
 * counted with use_count, since those are shared. The tests keep one reference themselves, so
 * every expected count includes it. Moved-from records are read on purpose: their emptied state is
 * part of what callers may rely on.
 */
#include "Records/NolvaRoomRecords.h"

#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace
{

using nolva::net::object::ToObject;
using ObjectPtr = std::shared_ptr<nolva::net::object::Object>;

TEST(NolvaPropertyMapTest, CopiesOwnTheirMapAndShareTheObjects)
{
    const ObjectPtr value = ToObject(7);
    FNolvaPropertyMap source;
    source.Get().emplace("level", value);
    {
        // The inner scope ends the copy's life before the count is taken again, so a reference it
        // failed to release would show.
        const FNolvaPropertyMap copy(source);
        EXPECT_NE(&copy.Get(), &source.Get());
        ASSERT_EQ(copy.Get().size(), 1u);
        EXPECT_EQ(copy.Get().at("level"), value);
        // Three holders: the local pointer, the source's entry and the copy's entry.
        EXPECT_EQ(value.use_count(), 3);
        source.Get().emplace("other", value);
        EXPECT_EQ(copy.Get().size(), 1u);
    }
    EXPECT_EQ(value.use_count(), 3); // ours and the source's two entries
    FNolvaPropertyMap assigned;
    assigned = source;
    // Self-assignment must keep both entries; an assignment that cleared its map before copying
    // would leave none.
    assigned = assigned;
    EXPECT_EQ(assigned.Get().size(), 2u);
    EXPECT_NE(&assigned.Get(), &source.Get());
}

TEST(NolvaRoomRecordsTest, AMovedRoomLeavesEmptyStringsAndANullModel)
{
    struct Case
    {
        const char* name;
        bool withProperties;
    };
    // The empty map is a case of its own because a move must leave both records with a usable map
    // even when there is nothing to hand over.
    const Case cases[] = {{"with properties", true}, {"with an empty property map", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto model = std::make_shared<nolva::client::match::room::model::CustomizableMatchRoom>();
        const ObjectPtr value = ToObject(std::string("blue"));
        FNolvaRoom source;
        source.Id = 5;
        source.Capacity = 8;
        source.IsJoinable = true;
        source.Name = FString(u"Lobby");
        source.Password = FString(u"secret");
        source.StringKey = FString(u"eu");
        source.Key3 = 2.5f;
        if (c.withProperties)
        {
            source.Properties.Get().emplace("colour", value);
        }
        source.Model = model;

        // Built on the heap so that reset() below can destroy it mid-test, while the counts can
        // still be read.
        auto moved = std::make_unique<FNolvaRoom>(std::move(source));
        EXPECT_EQ(moved->Id, 5);
        EXPECT_EQ(moved->Capacity, 8);
        EXPECT_TRUE(moved->IsJoinable);
        EXPECT_EQ(moved->Key3, 2.5f);
        EXPECT_EQ(moved->Name, FString(u"Lobby"));
        EXPECT_EQ(moved->Password, FString(u"secret"));
        EXPECT_EQ(moved->StringKey, FString(u"eu"));
        EXPECT_EQ(moved->Model, model);
        EXPECT_EQ(model.use_count(), 2); // taken over, not shared

        // Plain values stay; strings are emptied without storage; the model is gone.
        EXPECT_EQ(source.Id, 5);
        EXPECT_TRUE(source.Name.IsEmpty());
        // Max() is the allocated capacity, so 0 shows that the buffer itself was handed over and
        // not just its length cleared.
        EXPECT_EQ(source.Name.GetCharArray().Max(), 0);
        EXPECT_TRUE(source.Password.IsEmpty());
        EXPECT_EQ(source.Password.GetCharArray().Max(), 0);
        EXPECT_TRUE(source.StringKey.IsEmpty());
        EXPECT_EQ(source.Model, nullptr);

        // Each record owns a map; destroying the source leaves the new record's map intact.
        EXPECT_NE(&moved->Properties.Get(), &source.Properties.Get());
        ASSERT_EQ(moved->Properties.Get().size(), c.withProperties ? 1u : 0u);
        // Replaces whatever the source still held. If the two records shared map storage, the
        // lookup below would find the entry gone.
        source = FNolvaRoom();
        if (c.withProperties)
        {
            EXPECT_EQ(moved->Properties.Get().at("colour"), value);
            // The local pointer and the moved record's entry; the source no longer holds a
            // reference.
            EXPECT_EQ(value.use_count(), 2);
        }
        moved.reset();
        // Back to the local pointer alone, in both cases: without properties the object was never
        // put into a map.
        EXPECT_EQ(value.use_count(), 1);
        EXPECT_EQ(model.use_count(), 1);
    }
}

TEST(NolvaRoomRecordsTest, AMovedMemberLeavesEmptyStringsAndANullModel)
{
    const auto model = std::make_shared<nolva::client::match::room::model::CustomizableMatchRoomMember>();
    FNolvaRoomMember source;
    source.Id = 3;
    source.RoomId = 9;
    source.Name = FString(u"Ada");
    source.Properties.Get().emplace("team", ToObject(1));
    source.Model = model;

    const FNolvaRoomMember moved(std::move(source));
    EXPECT_EQ(moved.Id, 3);
    EXPECT_EQ(moved.RoomId, 9);
    EXPECT_EQ(moved.Name, FString(u"Ada"));
    EXPECT_EQ(moved.Model, model);
    EXPECT_EQ(moved.Properties.Get().size(), 1u);
    EXPECT_TRUE(source.Name.IsEmpty());
    EXPECT_EQ(source.Model, nullptr);
    // The local pointer and the moved member. A move that copied the pointer without clearing the
    // source would give 3.
    EXPECT_EQ(model.use_count(), 2);
}

} // namespace
