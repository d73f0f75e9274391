// The node and node-room models on the wire: each class's values in property-name order under class ids
// written out by hand, both ways; every cut-short body fails; the plain node and node room, which only
// their subclasses stand for, cannot be made from a stream.
#include "client/match/node/model/CustomizableMatchServerNode.h"

#include "client/core/ServerUID.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"
#include "client/match/node/model/CustomizableNodeInfo.h"
#include "client/match/node/model/MatchServerNode.h"
#include "client/match/node/model/MatchServerNodeRoom.h"
#include "client/node/model/Node.h"
#include "client/node/model/NodeRoom.h"
#include "support/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace nolva::client::match::node::model
{
namespace
{

using client::room::test::Text;
using client::room::test::TextHex;
using namespace nolva::test;

// SuperFastHash of the wire names, by hand, so that a changed name shows here.
const std::string kNode = "1b 81 dd 6a";
// In the cases below, each class id follows the bytes "d6 0f" and stands before the header that
// gives the number of values.
const std::string kMatchServerNode = "76 31 b6 e3";
const std::string kCustomizableMatchServerNode = "5c df 5e de";
const std::string kCustomizableNodeInfo = "41 71 4c cc";
const std::string kNodeRoom = "92 74 b6 86";
const std::string kMatchServerNodeRoom = "25 0c 4d 66";
const std::string kCustomizableMatchServerNodeRoom = "fa 8e 6b ef";
// A whole nested object, with its own prefix, class id and value count, ending in the 3 that
// FillNode and FillRoom set.
const std::string kServerUid = "d6 0f ec fb 6f ac 91 03";
const std::string kAuthUrl = "a7 61 75 74 68 55 72 6c";
// The value 1 << 32 does not fit in 32 bits, so it shows that the primary key keeps its full
// width.
const std::string kTwoTo32 = "cf 00 00 00 01 00 00 00 00";
// The floating-point zero of a key that was never set; such keys are still written.
const std::string kZero = "cb 00 00 00 00 00 00 00 00";

// A template, so that it serves the node classes and CustomizableNodeInfo alike. The members are
// assigned in another order than the wire order, so the bytes cannot depend on the order of
// assignment.
template <class T>
void FillNode(T& node)
{
    node.m_port = 7001;
    node.m_protocol = "UDP";
    node.m_type = 1;
    node.m_uid = std::make_shared<core::ServerUID>(3);
    node.m_host = "h";
}
// host, port, protocol, type, uid as FillNode sets them.
const std::string kNodeValues = "a1 68 cd 1b 59 a3 55 44 50 01 " + kServerUid;

// Picks values at the edges of the encoding: negative numbers, a null name, one flag of each kind
// and a key beyond 32 bits. Callers that want other values must set them afterwards, since this
// overwrites all nine fields.
template <class T>
void FillRoom(T& room)
{
    room.m_state = -1;
    room.m_name = nullptr;
    // The LL matters: shifting a 32-bit int by 32 is undefined.
    room.m_primaryKey = 1LL << 32;
    room.m_isJoinable = true;
    room.m_isPasswordProtected = false;
    room.m_roomId = -5;
    room.m_nodeUid = std::make_shared<core::ServerUID>(3);
    room.m_memberCount = 2;
    room.m_capacity = 4;
}
// capacity, memberCount, nodeUid, roomId, isJoinable, isPasswordProtected, name, primaryKey, state.
const std::string kRoomValues = "04 02 " + kServerUid + " fb c3 c2 c0 " + kTwoTo32 + " ff";

// A named object and the exact bytes it has to produce.
struct Case
{
    const char* name;
    // Left empty in the cases for the plain base classes, which are only read from bytes.
    std::function<std::shared_ptr<net::object::Object>()> make;
    std::string bytes;
};

// The header after the class id holds the number of values, base class values first. A
// MatchServerNode has five node values and a key, giving 96; the customizable node adds two maps,
// giving 98. The customizable room has nine room values and ten of its own, and its nineteen are
// written as "dc 00 13", where hex 13 is 19.
std::vector<Case> Cases()
{
    return {
        {"MatchServerNode: the node values, then the key",
         []
         {
             auto n = std::make_shared<MatchServerNode>();
             FillNode(*n);
             n->m_primaryKey = 9;
             return n;
         },
         "d6 0f " + kMatchServerNode + " 96 " + kNodeValues + " 09"},
        {"CustomizableMatchServerNode: eight values, internal map before properties",
         []
         {
             auto n = std::make_shared<CustomizableMatchServerNode>();
             // Set before the node values yet written last. The internal map is left empty and
             // still takes its place ahead of this one, as 80.
             n->m_properties = {{"authUrl", Text("u")}};
             FillNode(*n);
             n->m_primaryKey = 9;
             return n;
         },
         "d6 0f " + kCustomizableMatchServerNode + " 98 " + kNodeValues + " 09 80 81 " + kAuthUrl + " " +
             TextHex("u")},
        {"CustomizableMatchServerNode with defaults: null uid as nil",
         [] { return std::make_shared<CustomizableMatchServerNode>(); },
         "d6 0f " + kCustomizableMatchServerNode + " 98 a0 00 a0 00 c0 00 80 80"},
        {"CustomizableNodeInfo: node values, then the two maps",
         []
         {
             auto n = std::make_shared<CustomizableNodeInfo>();
             FillNode(*n);
             // An entry with a null value is kept, not dropped: the map counts one entry, and its
             // value is written as c0.
             n->m_internalProperties = {{"authUrl", nullptr}};
             return n;
         },
         "d6 0f " + kCustomizableNodeInfo + " 97 " + kNodeValues + " 81 " + kAuthUrl + " c0 80"},
        {"MatchServerNodeRoom: nine values, a null name as nil, negative room id",
         []
         {
             auto r = std::make_shared<MatchServerNodeRoom>();
             FillRoom(*r);
             return r;
         },
         "d6 0f " + kMatchServerNodeRoom + " 99 " + kRoomValues},
        {"MatchServerNodeRoom with a name and a null node uid",
         []
         {
             auto r = std::make_shared<MatchServerNodeRoom>();
             FillRoom(*r);
             r->m_name = Text("n");
             // The null uid is written as c0 in its usual place, so the count stays at nine.
             r->m_nodeUid = nullptr;
             return r;
         },
         "d6 0f " + kMatchServerNodeRoom + " 99 04 02 c0 fb c3 c2 " + TextHex("n") + " " + kTwoTo32 + " ff"},
        {"CustomizableMatchServerNodeRoom: nineteen values, keys, properties, string key",
         []
         {
             auto r = std::make_shared<CustomizableMatchServerNodeRoom>();
             // The keys are set out of order on purpose of no effect on the bytes: key1 comes
             // first, then six zeros for key2 to key7, key8, the empty properties and the string
             // key.
             r->m_stringKey = "s";
             r->m_key8 = -2.0;
             r->m_key1 = 1.5;
             FillRoom(*r);
             return r;
         },
         "d6 0f " + kCustomizableMatchServerNodeRoom + " dc 00 13 " + kRoomValues +
             " cb 3f f8 00 00 00 00 00 00 " + kZero + " " + kZero + " " + kZero + " " + kZero + " " + kZero +
             " " + kZero + " cb c0 00 00 00 00 00 00 00 80 a1 73"},
    };
}

// Compares by encoding both objects again, which works for any class without listing its fields. A
// member that is not encoded goes unnoticed.
void ExpectSameFields(const net::object::Object& read, const net::object::Object& written)
{
    // Writing what was read gives the same bytes: every field came back.
    EXPECT_EQ(ToHex(Encode(&read)), ToHex(Encode(&written)));
}

TEST(NodeModelsTest, GoldenBytesBothWays)
{
    RegisterMatchClasses();
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const auto written = c.make();
        const auto read = ExpectBothWays(*written, c.bytes);
        // The next call dereferences the object, so a failed read has to end the test here.
        ASSERT_NE(read, nullptr);
        ExpectSameFields(*read, *written);
    }
}

// Reads single fields and getters after a round trip, which the byte comparison does not touch.
TEST(NodeModelsTest, ReadBackKeepsNullsAndNumbers)
{
    RegisterMatchClasses();
    auto room = std::make_shared<CustomizableMatchServerNodeRoom>();
    FillRoom(*room);
    // Has to follow FillRoom, which would otherwise set a uid again.
    room->m_nodeUid = nullptr;
    room->m_key8 = -2.0;
    const Decoded decoded = Decode(Encode(room));
    ASSERT_TRUE(decoded.ok);
    // Decoding gives a general object, so the cast also checks that the class id led to the right
    // class.
    const auto* read = dynamic_cast<const CustomizableMatchServerNodeRoom*>(decoded.object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_name, nullptr);
    EXPECT_EQ(read->m_nodeUid, nullptr);
    EXPECT_EQ(read->GetPrimaryKey(), 1LL << 32);
    EXPECT_EQ(read->GetRoomId(), -5);
    EXPECT_EQ(read->GetState(), -1);
    EXPECT_TRUE(read->IsJoinable());
    EXPECT_FALSE(read->IsPasswordProtected());
    // Exact comparison is fine, because -2.0 has an exact binary form and is written in full.
    EXPECT_EQ(read->m_key8, -2.0);
}

TEST(NodeModelsTest, EveryTruncationFailsCleanly)
{
    RegisterMatchClasses();
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        // Works from the expected bytes alone; no object is built for this test.
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

// Node and NodeRoom only name the families: a stream naming either itself yields no object.
TEST(NodeModelsTest, PlainNodeAndNodeRoomCannotBeMadeFromAStream)
{
    RegisterMatchClasses();
    // The meta class itself exists and can be asked, but it makes no instance.
    EXPECT_EQ(net::object::MetaClassT<client::node::model::Node>::GetInstance()->CreateInstance(), nullptr);
    EXPECT_EQ(net::object::MetaClassT<client::node::model::NodeRoom>::GetInstance()->CreateInstance(),
              nullptr);
    // Both bodies have a matching value count, 95 for five node values and 94 for capacity, member
    // count, uid and room id, so the failure comes from the class and not from a damaged body.
    const Case cases[] = {
        {"Node", nullptr, "d6 0f " + kNode + " 95 " + kNodeValues},
        {"NodeRoom", nullptr, "d6 0f " + kNodeRoom + " 94 04 02 " + kServerUid + " fb"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded read = Decode(FromHex(c.bytes));
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.object, nullptr);
    }
}

// Each row lists only the properties a class adds itself; inherited ones belong to the row of its
// base. Read from base to subclass, the rows give the order of values on the wire: four from
// NodeRoom, then five from MatchServerNodeRoom, make its nine.
TEST(NodeModelsTest, MetaClassesNameTheirBasesAndOrderPropertiesByName)
{
    RegisterMatchClasses();
    struct Row
    {
        const net::object::MetaClass* metaClass;
        const char* wireName;
        const net::object::MetaClass* base;
        // Every name is followed by a space, the last one too, to match the text joined below.
        // Node adds nothing, so its text is empty.
        const char* ownProperties;
    };
    using net::object::MetaClassT;
    const Row rows[] = {
        {MetaClassT<CustomizableMatchServerNode>::GetInstance(),
         "kestrune.nolva.server.match.node.model.CustomizableMatchServerNode",
         MetaClassT<MatchServerNode>::GetInstance(), "m_internalProperties m_properties "},
        {MetaClassT<MatchServerNode>::GetInstance(), "kestrune.nolva.server.match.node.model.MatchServerNode",
         MetaClassT<client::node::model::Node>::GetInstance(), "m_primaryKey "},
        {MetaClassT<client::node::model::Node>::GetInstance(), "kestrune.nolva.server.node.model.Node",
         MetaClassT<core::node::NodeInfo>::GetInstance(), ""},
        {MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance(),
         "kestrune.nolva.server.match.node.model.CustomizableMatchServerNodeRoom",
         MetaClassT<MatchServerNodeRoom>::GetInstance(),
         "m_key1 m_key2 m_key3 m_key4 m_key5 m_key6 m_key7 m_key8 m_properties m_stringKey "},
        {MetaClassT<MatchServerNodeRoom>::GetInstance(),
         "kestrune.nolva.server.match.node.model.MatchServerNodeRoom",
         MetaClassT<client::node::model::NodeRoom>::GetInstance(),
         "m_isJoinable m_isPasswordProtected m_name m_primaryKey m_state "},
        {MetaClassT<client::node::model::NodeRoom>::GetInstance(),
         "kestrune.nolva.server.node.model.NodeRoom", MetaClassT<core::model::Model>::GetInstance(),
         "m_capacity m_memberCount m_nodeUid m_roomId "},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.wireName);
        EXPECT_EQ(row.metaClass->GetName(), row.wireName);
        EXPECT_TRUE(row.metaClass->IsSubclassOf(row.base));
        std::string names;
        for (const auto& property : row.metaClass->GetProperties())
        {
            names += property->GetName() + " ";
        }
        // Comparing one joined text checks the names, their number and their order together.
        EXPECT_EQ(names, row.ownProperties);
    }
}

} // namespace
} // namespace nolva::client::match::node::model
