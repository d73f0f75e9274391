// Records filled from kit models: keys cut to their low 32 bits, absent string objects read as empty text,
// UTF-8 decoded, search keys narrowed to float, every custom property copied whatever its name, and the
// model kept; a null model gives the default record.
#include "Records/NolvaNodeRecords.h"

#include "Records/NolvaRoomRecords.h"
#include "client/ingame/network/data/NodeRoomInfo.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace
{

using nolva::client::match::node::model::CustomizableMatchServerNode;
using nolva::client::match::node::model::CustomizableMatchServerNodeRoom;
using nolva::client::match::room::model::CustomizableMatchRoom;
using nolva::client::match::room::model::CustomizableMatchRoomMember;
using nolva::net::object::StringObject;
using nolva::net::object::ToObject;

// Wraps a C string in a shared string object, as the models' text fields expect. Utf8 must not be
// null, because std::string can't be built from a null pointer; a test that wants an absent text
// leaves the model's field unset instead.
std::shared_ptr<StringObject> Text(const char* Utf8)
{
    return std::make_shared<StringObject>(std::string(Utf8));
}

// One 64-bit key and the 32-bit id that every record has to derive from it.
struct KeyCase
{
    const char* name;
    long long key;
    int32 id;
};
// The expected id is the key modulo 2^32, read as a signed number. 2^32 + 5 loses its top bit and
// leaves 5; 2^31 lands on the sign bit and becomes -2147483648. Ids are therefore not unique: keys
// 5 and 2^32 + 5 give the same one, so code that needs the full key has to take it from the model.
const KeyCase KeyCases[] = {
    {"small", 7, 7},
    {"above 32 bits", (1LL << 32) + 5, 5},
    {"2^31", 1LL << 31, std::numeric_limits<int32>::min()},
    {"2^31 + 1", (1LL << 31) + 1, std::numeric_limits<int32>::min() + 1},
    {"negative", -3, -3},
};

TEST(NolvaRecordFillTest, IdsAreTheLowBitsOfEveryKey)
{
    // The same key goes into every primary key and room id, so a conversion that clamps or rejects
    // large values in just one record type still shows up.
    for (const KeyCase& c : KeyCases)
    {
        SCOPED_TRACE(c.name);
        auto Room = std::make_shared<CustomizableMatchRoom>();
        Room->m_primaryKey = c.key;
        auto Member = std::make_shared<CustomizableMatchRoomMember>();
        Member->m_primaryKey = c.key;
        Member->m_roomId = c.key;
        auto Node = std::make_shared<CustomizableMatchServerNode>();
        Node->m_primaryKey = c.key;
        auto NodeRoom = std::make_shared<CustomizableMatchServerNodeRoom>();
        NodeRoom->m_primaryKey = c.key;
        NodeRoom->m_roomId = c.key;
        EXPECT_EQ(FNolvaRoom(Room).Id, c.id);
        EXPECT_EQ(FNolvaRoomMember(Member).Id, c.id);
        EXPECT_EQ(FNolvaRoomMember(Member).RoomId, c.id);
        EXPECT_EQ(FNolvaNode(Node).Id, c.id);
        EXPECT_EQ(FNolvaNodeRoom(NodeRoom).Id, c.id);
        EXPECT_EQ(FNolvaNodeRoom(NodeRoom).RoomId, c.id);
    }
}

TEST(NolvaRecordFillTest, ARoomCopiesEveryFieldAndKeepsItsModel)
{
    auto Model = std::make_shared<CustomizableMatchRoom>();
    Model->m_capacity = 8;
    Model->m_memberCount = 3;
    Model->m_isJoinable = false;
    Model->m_state = 4;
    // Each escape is one UTF-8 byte: two for the accented letter, four for the last character. The
    // space after \xa9 also ends that escape, which would otherwise swallow a following hex digit.
    Model->m_name = Text("Caf\xc3\xa9 \xf0\x9f\x8e\xb2"); // e-acute, then a character beyond the basic plane
    Model->m_password = Text("pw");
    Model->m_key1 = 0.1;
    Model->m_key8 = -2.5;
    Model->m_stringKey = "eu";
    const auto Value = ToObject(3);
    // One object sits under two names, so the copy is checked for entries and not for distinct
    // values.
    Model->m_properties = {{"properties", Value}, {"name", Value}, {"colour", ToObject(std::string("blue"))}};

    const FNolvaRoom Room(Model);
    EXPECT_EQ(Room.Capacity, 8);
    EXPECT_EQ(Room.MemberCount, 3);
    EXPECT_FALSE(Room.IsJoinable);
    EXPECT_EQ(Room.State, 4);
    EXPECT_EQ(Room.Name, FString(u"Caf\u00e9 \U0001F3B2"));
    // Counted in UTF-16 units: five for the letters and the space, two for the last character.
    EXPECT_EQ(Room.Name.Len(), 7); // the die is a surrogate pair
    EXPECT_EQ(Room.Password, FString(u"pw"));
    // 0.1 has no exact binary form, so the stored float equals 0.1f but not the double 0.1. The
    // expected value needs the f suffix.
    EXPECT_EQ(Room.Key1, 0.1f);
    EXPECT_EQ(Room.Key8, -2.5f);
    EXPECT_EQ(Room.StringKey, FString(u"eu"));
    ASSERT_EQ(Room.Properties.Get().size(), 3u); // reserved-looking names too: nothing is filtered
    // Compares pointers: the record holds the very object the model holds, while the next check
    // shows that the map around it is a separate one.
    EXPECT_EQ(Room.Properties.Get().at("properties"), Value);
    EXPECT_NE(&Room.Properties.Get(), &Model->m_properties);
    EXPECT_EQ(Room.Model, Model);
}

TEST(NolvaRecordFillTest, AbsentTextsAndNullModelsGiveEmptyFields)
{
    auto Model = std::make_shared<CustomizableMatchRoom>();
    // A non-zero capacity proves that absent texts don't stop the other fields from being filled.
    Model->m_capacity = 2;
    const FNolvaRoom Room(Model);
    EXPECT_TRUE(Room.Name.IsEmpty());
    EXPECT_TRUE(Room.Password.IsEmpty());
    EXPECT_EQ(Room.Capacity, 2);

    const FNolvaRoom NoRoom(nullptr);
    // The default for joinable is true, so a record that was merely zeroed would fail here.
    EXPECT_TRUE(NoRoom.IsJoinable);
    EXPECT_EQ(NoRoom.Model, nullptr);
    const FNolvaRoomMember NoMember(nullptr);
    EXPECT_EQ(NoMember.Id, 0);
    EXPECT_TRUE(NoMember.Name.IsEmpty());
    const FNolvaNodeRoom NoNodeRoom(nullptr);
    EXPECT_TRUE(NoNodeRoom.IsJoinable);
    EXPECT_FALSE(NoNodeRoom.IsPasswordProtected);
}

TEST(NolvaRecordFillTest, ASearchResultFillsItsNodeAndItsRoom)
{
    auto Node = std::make_shared<CustomizableMatchServerNode>();
    Node->m_host = "127.0.0.1";
    Node->m_port = 7001;
    Node->m_protocol = "MULTIPORT";
    Node->m_type = 3;
    Node->m_properties = {{"region", ToObject(std::string("eu"))}};
    // Set only so that a copy of these entries into the record would raise the size checked below
    // from 1 to 2.
    Node->m_internalProperties = {{"secret", ToObject(1)}};
    auto NodeRoom = std::make_shared<CustomizableMatchServerNodeRoom>();
    NodeRoom->m_capacity = 4;
    NodeRoom->m_memberCount = 1;
    NodeRoom->m_isPasswordProtected = true;
    NodeRoom->m_isJoinable = true;
    NodeRoom->m_state = 2;
    NodeRoom->m_key3 = 1.5;
    NodeRoom->m_stringKey = "ctf";
    nolva::client::ingame::network::data::NodeRoomInfo Found;
    Found.m_node = Node;
    Found.m_nodeRoom = NodeRoom;

    const FNolvaNodeRoomInfo Info(Found);
    EXPECT_EQ(Info.Node.Host, FString(u"127.0.0.1"));
    EXPECT_EQ(Info.Node.Port, 7001);
    EXPECT_EQ(Info.Node.Protocol, FString(u"MULTIPORT"));
    EXPECT_EQ(Info.Node.Type, 3);
    ASSERT_EQ(Info.Node.Properties.Get().size(), 1u); // the internal properties stay behind
    EXPECT_EQ(Info.Node.Properties.Get().count("region"), 1u);
    EXPECT_EQ(Info.Node.Model, Node);
    EXPECT_EQ(Info.NodeRoom.Capacity, 4);
    EXPECT_EQ(Info.NodeRoom.MemberCount, 1);
    EXPECT_TRUE(Info.NodeRoom.IsPasswordProtected);
    EXPECT_EQ(Info.NodeRoom.State, 2);
    // The room's name was never set on the model, so it reads as empty here too.
    EXPECT_TRUE(Info.NodeRoom.Name.IsEmpty());
    EXPECT_EQ(Info.NodeRoom.Key3, 1.5f);
    EXPECT_EQ(Info.NodeRoom.StringKey, FString(u"ctf"));
    EXPECT_EQ(Info.NodeRoom.Model, NodeRoom);

    // A result whose node was not listed.
    Found.m_node = nullptr;
    // The two halves are filled independently: the missing node gives a default node record, and
    // the room half still gets its model.
    const FNolvaNodeRoomInfo Orphan(Found);
    EXPECT_EQ(Orphan.Node.Model, nullptr);
    EXPECT_TRUE(Orphan.Node.Host.IsEmpty());
    EXPECT_EQ(Orphan.NodeRoom.Model, NodeRoom);
}

TEST(NolvaRecordFillTest, ACopiedRoomGivenANewMapLeavesTheFirstOneAlone)
{
    auto Model = std::make_shared<CustomizableMatchRoom>();
    Model->m_properties = {{"level", ToObject(1)}};
    const FNolvaRoom First(Model);
    FNolvaRoom Copy = First;
    // The map is changed as a value: copy it out, edit the copy, assign it back. Until the
    // assignment, Copy still has its old entries.
    FNolvaPropertyMap Changed = Copy.Properties;
    // Replaces the pointer in this map only. Changing the old object in place would show in First
    // and in the model, since they share it.
    Changed.Get()["level"] = ToObject(2);
    Copy.Properties = Changed;
    EXPECT_EQ(First.Properties.Get().at("level"), Model->m_properties.at("level"));
    EXPECT_NE(Copy.Properties.Get().at("level"), Model->m_properties.at("level"));
    // Copying a record shares the model, unlike the property map, which each record owns.
    EXPECT_EQ(Copy.Model, First.Model);
}

} // namespace
