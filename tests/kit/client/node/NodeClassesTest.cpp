// The node service's own classes: the node-room search response on the wire with its two type parameters
// (both ways, every truncation, wrong contents refused), the node error names and sentences with their
// bounds, and the registration that puts both in place, run twice.
#include "client/node/RegisterNodeClasses.h"

#include "client/core/ServerUID.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"
#include "client/node/error/NodeErrorCode.h"
#include "client/node/error/NodeErrorFormatter.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "net/object/MetaClassRegistry.h"
#include "support/RoomTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::node
{
namespace
{

using match::node::model::CustomizableMatchServerNode;
using match::node::model::CustomizableMatchServerNodeRoom;
using message::NodeRoomSearchResponse;
using net::object::MetaClassT;
using namespace nolva::test;

// The class id is written out by hand, so a changed wire name or hash shows up as a byte
// difference.
const std::string kResponseId = "92 15 56 67";
// The two type parameters as the generic header carries them: the node class, then the node-room class.
const std::string kParameters = "92 ce 5c df 5e de d2 fa 8e 6b ef";
// The same id bytes stand in kParameters as integers. This one has its top bit clear and goes as
// unsigned (ce); the room class id below begins with fa, is negative as a 32-bit value, and goes
// as signed (d2).
const std::string kNodeId = "5c df 5e de";
const std::string kRoomId = "fa 8e 6b ef";
// A double zero: the marker cb and eight bytes.
const std::string kZero = "cb 00 00 00 00 00 00 00 00";

// Hex of a list object: a fixed head, the count, then the items as given.
std::string ListHex(const std::vector<std::string>& items)
{
    // The count goes into the one-byte array head, 0x90 plus the size, so this helper serves lists
    // of at most 15 items. Two rooms give 92.
    std::string hex = "d6 11 ff ff ff ee " + ToHex({static_cast<std::uint8_t>(0x90 + items.size())});
    for (const std::string& item : items)
    {
        hex += " " + item;
    }
    return hex;
}

// The uid doubles as the primary key, which is why NodeHex repeats the same byte.
std::shared_ptr<CustomizableMatchServerNode> MakeNode(std::int64_t uid)
{
    auto node = std::make_shared<CustomizableMatchServerNode>();
    node->m_uid = std::make_shared<core::ServerUID>(uid);
    node->m_host = "h";
    node->m_port = 1;
    node->m_protocol = "TCP";
    node->m_primaryKey = uid;
    return node;
}
// The bytes of MakeNode with the same uid. The uid is pasted in as a single byte, which is a valid
// MessagePack integer only up to 127.
std::string NodeHex(std::uint8_t uid)
{
    const std::string u = ToHex({uid});
    // 98 announces eight values. The first uid byte sits inside the ServerUID object, the second
    // is the primary key, and 80 80 are two empty maps.
    return "d6 0f " + kNodeId + " 98 a1 68 01 a3 54 43 50 00 d6 0f ec fb 6f ac 91 " + u + " " + u + " 80 80";
}

// As with the node, the room id is also the primary key; the node's uid is only a reference and
// need not match a node in the response.
std::shared_ptr<CustomizableMatchServerNodeRoom> MakeRoom(std::int64_t roomId, std::int64_t nodeUid)
{
    auto room = std::make_shared<CustomizableMatchServerNodeRoom>();
    room->m_nodeUid = std::make_shared<core::ServerUID>(nodeUid);
    room->m_roomId = roomId;
    room->m_capacity = 4;
    room->m_primaryKey = roomId;
    return room;
}
// The bytes of MakeRoom with the same ids, again one byte each and so at most 127.
std::string RoomHex(std::uint8_t roomId, std::uint8_t nodeUid)
{
    const std::string r = ToHex({roomId});
    // dc 00 13 announces 19 values: nine up to the 00 after the second room id, eight doubles from
    // the loop, then an empty map and an empty string.
    std::string hex = "d6 0f " + kRoomId + " dc 00 13 04 00 d6 0f ec fb 6f ac 91 " + ToHex({nodeUid}) + " " +
                      r + " c2 c2 c0 " + r + " 00";
    for (int i = 0; i < 8; ++i)
    {
        hex += " " + kZero;
    }
    return hex + " 80 a0";
}

// The parameter classes must stand in this order, node before room, to match kParameters.
std::shared_ptr<NodeRoomSearchResponse> MakeResponse(std::int32_t requestId)
{
    auto response = std::make_shared<NodeRoomSearchResponse>();
    response->m_parameterClasses = {MetaClassT<CustomizableMatchServerNode>::GetInstance(),
                                    MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance()};
    response->m_requestId = requestId;
    return response;
}

// A response built on demand and the bytes expected for it.
struct Case
{
    const char* name;
    std::function<std::shared_ptr<NodeRoomSearchResponse>()> make;
    std::string bytes;
};

std::vector<Case> Cases()
{
    // 93 announces three values: request id, rooms, nodes. The second row lists room 9 before room
    // 3, so sorting by id would show, and room 3 names node 2, which isn't among the nodes.
    return {
        {"no rooms: two empty lists", [] { return MakeResponse(7); },
         "d6 15 " + kResponseId + " " + kParameters + " 93 07 " + ListHex({}) + " " + ListHex({})},
        {"rooms before nodes, in result order; a room whose node is missing is kept",
         []
         {
             auto r = MakeResponse(7);
             r->m_nodes.m_value = {MakeNode(1)};
             r->m_nodeRooms.m_value = {MakeRoom(9, 1), MakeRoom(3, 2)};
             return r;
         },
         "d6 15 " + kResponseId + " " + kParameters + " 93 07 " + ListHex({RoomHex(9, 1), RoomHex(3, 2)}) +
             " " + ListHex({NodeHex(1)})},
    };
}

TEST(NodeRoomSearchResponseTest, GoldenBytesBothWays)
{
    // Each test registers for itself, so it also works when run alone through a filter.
    match::RegisterMatchClasses();
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const auto written = c.make();
        const auto read = ExpectBothWays(*written, c.bytes);
        ASSERT_NE(read, nullptr);
        // The reader returns the base type, so the cast also proves which class was made from the
        // id.
        const auto* response = dynamic_cast<const NodeRoomSearchResponse*>(read.get());
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->m_parameterClasses, written->m_parameterClasses);
        EXPECT_EQ(response->m_requestId, 7);
        // Only the sizes are compared here; the contents are covered by writing the response again
        // below.
        ASSERT_EQ(response->m_nodeRooms.m_value.size(), written->m_nodeRooms.m_value.size());
        ASSERT_EQ(response->m_nodes.m_value.size(), written->m_nodes.m_value.size());
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
    }
}

TEST(NodeRoomSearchResponseTest, EveryTruncationFailsCleanly)
{
    match::RegisterMatchClasses();
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

TEST(NodeRoomSearchResponseTest, NewInstanceHasTwoEmptySlots)
{
    match::RegisterMatchClasses();
    // CreateInstance hands over a raw pointer, and the unique_ptr takes ownership so that the
    // instance is destroyed at the end of the test.
    std::unique_ptr<net::object::Object> made(static_cast<net::object::Object*>(
        MetaClassT<NodeRoomSearchResponse>::GetInstance()->CreateInstance()));
    const auto* response = dynamic_cast<const NodeRoomSearchResponse*>(made.get());
    ASSERT_NE(response, nullptr);
    // The two slots exist from the start and hold null until a reader or a caller names the
    // classes.
    EXPECT_EQ(response->m_parameterClasses, (std::vector<const net::object::MetaClass*>{nullptr, nullptr}));
    EXPECT_TRUE(response->m_nodes.m_value.empty());
    EXPECT_TRUE(response->m_nodeRooms.m_value.empty());
}

TEST(NodeRoomSearchResponseTest, WrongContentsFail)
{
    match::RegisterMatchClasses();
    // This part is valid in each row, so a failure comes from the values after it.
    const std::string head = "d6 15 " + kResponseId + " " + kParameters;
    // The rows put an empty string where the number belongs, a bare 05 where a list object
    // belongs, two values where three are needed, and a count of 2147483647 with no bytes behind
    // it, which must be refused from the count and the bytes left.
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text for the request id", head + " 93 a0 " + ListHex({}) + " " + ListHex({})},
        {"a number where the room list goes", head + " 93 07 05 " + ListHex({})},
        {"too few values", head + " 92 07 " + ListHex({})},
        {"a list claiming more rooms than bytes", head + " 93 07 d6 11 ff ff ff ee dd 7f ff ff ff"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Decoded read = Decode(FromHex(c.bytes));
        EXPECT_FALSE(read.ok);
        // A failed read must not hand out a half-filled object.
        EXPECT_EQ(read.object, nullptr);
    }
}

TEST(NodeErrorFormatterTest, EveryCodeAndTheBounds)
{
    const error::NodeErrorFormatter formatter;
    EXPECT_STREQ(formatter.GetErrorCodeName(error::NoNodesAvailable), "NodeErrorCode::NoNodesAvailable");
    // The bare number beside the named code above pins the wire value: renumbering the enum would
    // break one of the two.
    EXPECT_EQ(formatter.GetErrorMessage(4000), "No nodes available");
    EXPECT_STREQ(formatter.GetErrorCodeName(error::NodeAlreadyExists), "NodeErrorCode::NodeAlreadyExists");
    EXPECT_EQ(formatter.GetErrorMessage(4001), "Node already exists");
    // Both direct neighbours of the range, a negated code, zero and the extremes of the type,
    // where a range check based on subtraction could overflow.
    const std::int32_t outside[] = {3999,
                                    4002,
                                    -4000,
                                    0,
                                    std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()};
    for (const std::int32_t code : outside)
    {
        SCOPED_TRACE(code);
        // A single formatter answers null for a foreign code, while the message still names the
        // number, for example "Unknown error: 4002".
        EXPECT_EQ(formatter.GetErrorCodeName(code), nullptr);
        EXPECT_EQ(formatter.GetErrorMessage(code), "Unknown error: " + std::to_string(code));
    }
}

TEST(RegisterNodeClassesTest, TwiceRegistersOnceAndNamesTheCodes)
{
    RegisterNodeClasses();
    // Counted after the first call and compared with itself later, because other tests in the
    // process may already have added formatters.
    const std::size_t formatters = core::error::GetErrorFormatters().size();
    EXPECT_STREQ(core::error::GetErrorCodeName(4000), "NodeErrorCode::NoNodesAvailable");
    EXPECT_STREQ(core::error::GetErrorCodeName(4001), "NodeErrorCode::NodeAlreadyExists");
    // The lookup over the whole list returns a text for an unknown code, where the single
    // formatter returns null.
    EXPECT_STREQ(core::error::GetErrorCodeName(4002), "Unknown error");
    RegisterNodeClasses();
    EXPECT_EQ(core::error::GetErrorFormatters().size(), formatters);
    // The match registration runs the node step again among its own.
    match::RegisterMatchClasses();
    EXPECT_STREQ(core::error::GetErrorCodeName(4000), "NodeErrorCode::NoNodesAvailable");
    // The class is looked up by its id, as a reader needs to, and must still be the one instance
    // after all the repeated registration.
    EXPECT_EQ(net::object::MetaClassRegistry::GetInstance().FindByClassId(
                  MetaClassT<NodeRoomSearchResponse>::GetInstance()->GetClassId()),
              MetaClassT<NodeRoomSearchResponse>::GetInstance());
}

} // namespace
} // namespace nolva::client::node
