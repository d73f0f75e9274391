// The search results of the master-server connection: nodes of a node search keep only the customizable
// match nodes in order; node rooms are paired with their node by uid (the later of equal uids), without a
// node when it is missing, and nothing but an ERROR line comes of wrong or missing type parameters or
// objects of other classes.
#include "client/ingame/network/NodeSearchResults.h"

#include "support/LogCapture.h"

#include "client/core/ServerUID.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/node/model/MatchServerNodeRoom.h"
#include "net/object/MetaClassT.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{
namespace
{

using match::node::model::CustomizableMatchServerNode;
using match::node::model::CustomizableMatchServerNodeRoom;
using net::object::MetaClassT;

// A negative uid stands for a node without one and leaves m_uid null. Zero is still a real uid,
// because the test is for zero or more.
std::shared_ptr<CustomizableMatchServerNode> Node(std::int32_t uid, const std::string& host)
{
    auto node = std::make_shared<CustomizableMatchServerNode>();
    node->m_uid = uid >= 0 ? std::make_shared<core::ServerUID>(uid) : nullptr;
    node->m_host = host;
    return node;
}

// Follows the same convention as Node: Room(10, -1) has the key 10 and a null m_nodeUid, so it can
// be paired with no node. The id goes into m_primaryKey, which Pairs prints to tell the rooms
// apart.
std::shared_ptr<CustomizableMatchServerNodeRoom> Room(std::int64_t id, std::int32_t nodeUid)
{
    auto room = std::make_shared<CustomizableMatchServerNodeRoom>();
    room->m_primaryKey = id;
    room->m_nodeUid = nodeUid >= 0 ? std::make_shared<core::ServerUID>(nodeUid) : nullptr;
    return room;
}

// Holds one response that a test fills and then collects from. The constructor gives it the type
// parameters that are accepted, so a test about pairing need only set the two lists, while the
// test about parameters replaces them case by case.
class NodeSearchResultsTest : public testing::Test
{
protected:
    NodeSearchResultsTest()
    {
        match::RegisterMatchClasses();
        // The order counts: the node class comes first and the room class second. The same two
        // classes swapped are refused, as the case "the other order" shows.
        response.m_parameterClasses = {MetaClassT<CustomizableMatchServerNode>::GetInstance(),
                                       MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance()};
    }
    // "room id@host" per entry, "-" for no node.
    std::vector<std::string> Pairs() const
    {
        std::vector<std::string> out;
        for (const auto& info : CollectNodeRoomInfos(response))
        {
            out.push_back(std::to_string(info->m_nodeRoom->m_primaryKey) + "@" +
                          (info->m_node != nullptr ? info->m_node->m_host : "-"));
        }
        return out;
    }

    nolva::test::LogCapture capture;
    node::message::NodeRoomSearchResponse response;
};

TEST_F(NodeSearchResultsTest, NodeRoomsArePairedWithTheirNodeByUid)
{
    // Expected pairs stand in the order of the rooms, not of the nodes. In the last case Room(99,
    // 1) sits among the nodes and is ignored there, while Node(5, "n") and a plain
    // MatchServerNodeRoom sit among the rooms; of the three room entries just Room(10, 1) is left,
    // giving "10@a".
    const struct Case
    {
        const char* name;
        std::vector<std::shared_ptr<net::object::Object>> nodes, rooms;
        std::vector<std::string> pairs;
    } cases[] = {
        {"two rooms on one node share it",
         {Node(1, "a"), Node(2, "b")},
         {Room(10, 1), Room(11, 2), Room(12, 1)},
         {"10@a", "11@b", "12@a"}},
        {"the later of two equal uids wins",
         {Node(1, "first"), Node(1, "second")},
         {Room(10, 1)},
         {"10@second"}},
        {"no nodes: every room without node", {}, {Room(10, 1), Room(11, 2)}, {"10@-", "11@-"}},
        {"a room without node uid, a node without uid",
         {Node(-1, "x"), Node(2, "b")},
         {Room(10, -1), Room(11, 2)},
         {"10@-", "11@b"}},
        {"null entries are skipped", {nullptr, Node(1, "a")}, {nullptr, Room(10, 1)}, {"10@a"}},
        {"objects of other classes are skipped",
         {Room(99, 1), Node(1, "a")},
         {Node(5, "n"), std::make_shared<match::node::model::MatchServerNodeRoom>(), Room(10, 1)},
         {"10@a"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigning replaces what the case before left in the shared response, so no node or room
        // carries over into this one.
        response.m_nodes.m_value.assign(c.nodes.begin(), c.nodes.end());
        response.m_nodeRooms.m_value.assign(c.rooms.begin(), c.rooms.end());
        EXPECT_EQ(Pairs(), c.pairs);
    }
    const auto infos = CollectNodeRoomInfos(response);
    // The capture is not cleared inside the loop, so this one count covers all the cases: null
    // entries and foreign objects are passed over without the line about type parameters.
    EXPECT_EQ(capture.Count("Expected NodeRoomSearchResponse"), 0u);
}

TEST_F(NodeSearchResultsTest, WrongOrMissingTypeParametersGiveAnErrorLineAndNothing)
{
    // This pair would match under the right parameters, so an empty result below can come only
    // from the parameters.
    response.m_nodes.m_value = {Node(1, "a")};
    response.m_nodeRooms.m_value = {Room(10, 1)};
    const std::string prefix = "Expected NodeRoomSearchResponse<CustomizableMatchServerNode, "
                               "CustomizableMatchServerNodeRoom> but got NodeRoomSearchResponse<";
    // The names are taken from the meta classes instead of being written out, so the expected
    // lines follow whatever names the classes carry.
    const std::string node = MetaClassT<CustomizableMatchServerNode>::GetInstance()->GetName();
    const std::string room = MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance()->GetName();
    // An absent parameter and a null one read the same in the line: an empty list ends in "null,
    // null>", and a node class followed by nullptr ends in the node's name and ", null>". The base
    // class of the room is refused too, so the match is exact and not by inheritance.
    const struct Case
    {
        const char* name;
        std::vector<const net::object::MetaClass*> parameters;
        std::string line;
    } cases[] = {
        {"the other order",
         {MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance(),
          MetaClassT<CustomizableMatchServerNode>::GetInstance()},
         prefix + room + ", " + node + ">"},
        {"a missing second",
         {MetaClassT<CustomizableMatchServerNode>::GetInstance(), nullptr},
         prefix + node + ", null>"},
        {"none at all", {}, prefix + "null, null>"},
        {"a base class",
         {MetaClassT<CustomizableMatchServerNode>::GetInstance(),
          MetaClassT<match::node::model::MatchServerNodeRoom>::GetInstance()},
         prefix + node + ", " +
             MetaClassT<match::node::model::MatchServerNodeRoom>::GetInstance()->GetName() + ">"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the lines of earlier cases would add up and the check for exactly one line
        // would fail from the second case on.
        capture.Clear();
        response.m_parameterClasses = c.parameters;
        EXPECT_TRUE(CollectNodeRoomInfos(response).empty());
        // This has to stop the test on failure, since the next line reads the first entry.
        ASSERT_EQ(capture.Lines().size(), 1u);
        EXPECT_NE(capture.Lines()[0].find(c.line), std::string::npos) << capture.Lines()[0];
    }
}

TEST_F(NodeSearchResultsTest, ANodeSearchKeepsOnlyCustomizableMatchNodesInOrder)
{
    // A response with nothing in it gives an empty list. No type parameters are set here or below,
    // and the nodes are still collected.
    core::message::SearchResponse search;
    EXPECT_TRUE(CollectNodes(search).empty());
    // The null and the room between the two nodes leave no gap: four entries go in, and "a" and
    // "b" come out at indices 0 and 1.
    search.m_modelCollection.m_value = {Node(1, "a"), nullptr, Room(5, 1), Node(2, "b")};
    const auto nodes = CollectNodes(search);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->m_host, "a");
    EXPECT_EQ(nodes[1]->m_host, "b");
}

} // namespace
} // namespace nolva::client::ingame::network
