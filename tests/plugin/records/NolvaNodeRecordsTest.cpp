/*
 * Checks the default values of the node and room records and what happens to them when they are
 * moved into an array. Records are filled with shared models and property values, moved, and then
 * examined on both sides. The use counts of the shared pointers tell who still owns what: they are
 * read once the temporaries are gone and again after the array is emptied.
 */
#include "Records/NolvaNodeRecords.h"

#include "Records/NolvaRoomRecords.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace
{

using nolva::client::match::node::model::CustomizableMatchServerNode;
using nolva::client::match::node::model::CustomizableMatchServerNodeRoom;
using nolva::net::object::ToObject;
using ObjectPtr = std::shared_ptr<nolva::net::object::Object>;

// A string emptied by a move holds no storage.
bool Released(const FString& s) { return s.IsEmpty() && s.GetCharArray().Max() == 0; }

// A record nobody has filled in reads as an open room without password, models or properties.
TEST(NolvaNodeRecordsTest, DefaultsAreJoinableAndEmpty)
{
    const FNolvaNodeRoomInfo info;
    EXPECT_EQ(info.Node.Id, 0);
    EXPECT_EQ(info.Node.Port, 0);
    EXPECT_EQ(info.Node.Type, 0);
    EXPECT_TRUE(info.Node.Host.IsEmpty());
    EXPECT_TRUE(info.Node.Protocol.IsEmpty());
    EXPECT_TRUE(info.Node.Properties.Get().empty());
    EXPECT_EQ(info.Node.Model, nullptr);
    EXPECT_TRUE(info.NodeRoom.IsJoinable);
    EXPECT_FALSE(info.NodeRoom.IsPasswordProtected);
    EXPECT_EQ(info.NodeRoom.Capacity, 0);
    EXPECT_EQ(info.NodeRoom.Key8, 0.0f);
    EXPECT_TRUE(info.NodeRoom.Properties.Get().empty());
    EXPECT_EQ(info.NodeRoom.Model, nullptr);
    // Node and room each have a map of their own, even while both are empty.
    EXPECT_NE(&info.Node.Properties.Get(), &info.NodeRoom.Properties.Get());
    // The plain room record has to agree with the node room on these defaults.
    const FNolvaRoom room;
    EXPECT_TRUE(room.IsJoinable);
    EXPECT_EQ(room.Capacity, 0);
}

// Each record adds one owner to node and one to room. With properties it adds two owners to value,
// one in each map; without them it leaves value alone.
FNolvaNodeRoomInfo MakeInfo(const std::shared_ptr<CustomizableMatchServerNode>& node,
                            const std::shared_ptr<CustomizableMatchServerNodeRoom>& room,
                            const ObjectPtr& value, bool withProperties)
{
    FNolvaNodeRoomInfo info;
    info.Node.Id = 4;
    info.Node.Host = FString(u"127.0.0.1");
    info.Node.Port = 7000;
    info.Node.Protocol = FString(u"MULTIPORT");
    info.Node.Type = 2;
    info.Node.Model = node;
    info.NodeRoom.Id = 11;
    info.NodeRoom.RoomId = 12;
    info.NodeRoom.IsPasswordProtected = true;
    info.NodeRoom.Name = FString(u"Arena");
    info.NodeRoom.StringKey = FString(u"eu");
    info.NodeRoom.Key2 = 0.5f;
    info.NodeRoom.Model = room;
    if (withProperties)
    {
        info.Node.Properties.Get().emplace("region", value);
        info.NodeRoom.Properties.Get().emplace("mode", value);
    }
    return info;
}

// The facade appends each search result to the delegate's array by moving a temporary and then destroys the
// temporary: every record in the array owns its maps, and the kit models are handed over, not shared.
TEST(NolvaNodeRecordsTest, MovedResultsOwnTheirMapsAndTakeTheModels)
{
    struct Case
    {
        const char* name;
        bool withProperties;
    };
    // The empty maps are a case of their own: moving them must work as well, and value then keeps
    // its single owner.
    const Case cases[] = {{"with properties", true}, {"with empty property maps", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr value = ToObject(std::string("ctf"));
        const auto node = std::make_shared<CustomizableMatchServerNode>();
        const auto room = std::make_shared<CustomizableMatchServerNodeRoom>();
        TArray<FNolvaNodeRoomInfo> results;
        for (int i = 0; i < 3; ++i)
        {
            // Built anew in each pass and destroyed at its end, so whatever the move left in it is
            // released before the counts are read.
            FNolvaNodeRoomInfo temporary = MakeInfo(node, room, value, c.withProperties);
            results.Add(std::move(temporary));
            // Looking at the moved-from record is intended: plain numbers and flags keep their
            // values, while strings and models must have been given up.
            EXPECT_EQ(temporary.Node.Id, 4);
            EXPECT_TRUE(temporary.NodeRoom.IsPasswordProtected);
            // Empty and without capacity, which shows that the storage went to the new record and
            // was not copied.
            EXPECT_TRUE(Released(temporary.Node.Host));
            EXPECT_TRUE(Released(temporary.Node.Protocol));
            EXPECT_TRUE(Released(temporary.NodeRoom.Name));
            EXPECT_TRUE(Released(temporary.NodeRoom.StringKey));
            EXPECT_EQ(temporary.Node.Model, nullptr);
            EXPECT_EQ(temporary.NodeRoom.Model, nullptr);
            // The source keeps a map of its own, freed with it.
            EXPECT_EQ(temporary.Node.Properties.Get().size(), c.withProperties ? 1u : 0u);
        }
        ASSERT_EQ(results.Num(), 3);
        // The local pointer and one for each of the three records. An owner left behind by a
        // temporary would raise the count.
        EXPECT_EQ(node.use_count(), 4);
        EXPECT_EQ(room.use_count(), 4);
        // With properties 1 + 3 * 2 = 7. The entries still held by the moved-from maps are gone by
        // now, as each temporary ended with its pass.
        EXPECT_EQ(value.use_count(), c.withProperties ? 7 : 1); // two maps per record, and ours
        for (int i = 0; i < results.Num(); ++i)
        {
            const FNolvaNodeRoomInfo& r = results[i];
            EXPECT_EQ(r.Node.Protocol, FString(u"MULTIPORT"));
            EXPECT_EQ(r.Node.Port, 7000);
            EXPECT_EQ(r.NodeRoom.Name, FString(u"Arena"));
            EXPECT_EQ(r.NodeRoom.Key2, 0.5f);
            EXPECT_EQ(r.Node.Model, node);
            EXPECT_EQ(r.NodeRoom.Model, room);
            ASSERT_EQ(r.NodeRoom.Properties.Get().size(), c.withProperties ? 1u : 0u);
            // Compares each record with those before it, so all three pairs are covered: 1 with 0,
            // 2 with 0 and 2 with 1. Two records sharing a map would show equal addresses.
            for (int j = 0; j < i; ++j)
            {
                EXPECT_NE(&r.Node.Properties.Get(), &results[j].Node.Properties.Get());
                EXPECT_NE(&r.NodeRoom.Properties.Get(), &results[j].NodeRoom.Properties.Get());
            }
        }
        // Destroys the records, after which only the local pointers may be left. A higher count
        // would mean that a record or map was not released.
        results.Empty();
        EXPECT_EQ(value.use_count(), 1);
        EXPECT_EQ(node.use_count(), 1);
        EXPECT_EQ(room.use_count(), 1);
    }
}

} // namespace
