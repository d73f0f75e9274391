// The master's directory end to end: a client on the master (TCP) finds the room listeners (TCP, reliable
// UDP, multi-port) as nodes through the match node client, picks one with the random selection strategy
// and logs in there; rooms made on two nodes show at once in the joinable node-room search, paired with
// their node, and follow joins, leaves and deletes; node records change only for the node administrator.
#include "support/E2eSupport.h"

#include "client/core/ServerUID.h"
#include "client/core/auth/message/PermissionDeniedMessage.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/ingame/network/node/RandomNodeSelectionStrategy.h"
#include "client/match/node/CustomizableMatchNodeClient.h"
#include "client/match/node/model/MatchServerNodeRoom.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/node/error/NodeErrorCode.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace room_message = client::room::message;
using client::core::util::PropertyMap;
using client::match::CustomizableMatchNodeClient;
using client::match::node::model::CustomizableMatchServerNode;
using client::match::node::model::CustomizableMatchServerNodeRoom;
using client::match::room::model::CustomizableMatchRoom;
using client::node::message::NodeRoomSearchResponse;
using net::object::MetaClassT;
using net::object::ToObject;

// Runs the master's directory against real connections and compares what clients see with what the
// server holds. The fixture starts a server with a node administrator id, logs a client in on the
// master and binds the node client to that connection. Its helpers send one request, pump until
// the answer is in, and return 0 or an error code, or the model found, so that a test reads as a
// list of steps. Rooms are made and changed through room listeners, while searches go to the
// master. The last fixtures vary the enabled listeners and capture the log.
const std::string kAdminId = "e2e-node-admin-id-41d2";
// The tests only compare this text with the authUrl property of the listed nodes and do not post
// to it.
constexpr const char* kAuthUrl = "http://127.0.0.1:1/nolva-auth";

const net::object::MetaClass* RoomClass() { return MetaClassT<CustomizableMatchRoom>::GetInstance(); }
const net::object::MetaClass* NodeClass() { return MetaClassT<CustomizableMatchServerNode>::GetInstance(); }

// The reverse of TextOfProtocol, used to turn a node record found in a search into a protocol that
// Connect understands. A text other than UDP or MULTIPORT counts as TCP.
std::int32_t ProtocolOfText(const std::string& protocol)
{
    if (protocol == "UDP")
    {
        return net::message::kProtocolReliableUdp;
    }
    return protocol == "MULTIPORT" ? net::message::kProtocolMultiPort : net::message::kProtocolTcp;
}

const char* TextOfProtocol(std::int32_t protocol)
{
    switch (protocol)
    {
    case net::message::kProtocolReliableUdp: return "UDP";
    case net::message::kProtocolMultiPort: return "MULTIPORT";
    default: return "TCP";
    }
}

class DirectoryTest : public E2eTest
{
protected:
    // The administrator id and the auth URL must be in the configuration before StartServer, which
    // takes it over. The node client is bound after the login, because the directory refuses a
    // connection that has not logged in. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        auto config = DefaultConfig();
        config.m_nodeAdminApplicationId = kAdminId;
        config.m_directory.m_authUrl = kAuthUrl;
        StartServer(std::move(config));
        m_master = &Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
        ASSERT_NE(Login(*m_master, MakeLogin(kApplicationId)).response, nullptr);
        m_nodes->Initialize(m_master->channel, m_master->requests);
    }

    // Gives an empty list after a failed search, with the failure already recorded. A model of
    // another class becomes a null entry instead of being dropped, so the size still counts it and
    // callers check for null before use.
    std::vector<std::shared_ptr<CustomizableMatchServerNode>> SearchNodes()
    {
        auto outcome = std::make_shared<Outcome<core_message::SearchResponse>>();
        m_nodes->Search(nullptr, nullptr, 10, 0, outcome->OnSuccess(), outcome->OnFailure(), {});
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        std::vector<std::shared_ptr<CustomizableMatchServerNode>> nodes;
        EXPECT_NE(outcome->response, nullptr) << "code " << outcome->code;
        if (outcome->response != nullptr)
        {
            for (const auto& model : outcome->response->m_modelCollection.m_value)
            {
                nodes.push_back(std::dynamic_pointer_cast<CustomizableMatchServerNode>(model));
            }
        }
        return nodes;
    }
    // May return null after recording the failure, so callers assert on the result before they
    // read it.
    std::shared_ptr<NodeRoomSearchResponse> SearchJoinable()
    {
        auto outcome = std::make_shared<Outcome<NodeRoomSearchResponse>>();
        m_nodes->SearchJoinableNodeRooms(50, 0, outcome->OnSuccess(), outcome->OnFailure(), {});
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        EXPECT_NE(outcome->response, nullptr) << "code " << outcome->code;
        return outcome->response;
    }
    long long CountJoinable()
    {
        auto outcome = std::make_shared<Outcome<core_message::GetCountResponse>>();
        m_nodes->GetJoinableNodeRoomCount(outcome->OnSuccess(), outcome->OnFailure(), {});
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        // No test expects -1 as a count, so a failed request cannot pass for an empty directory.
        return outcome->response != nullptr ? outcome->response->m_count : -1;
    }

    // A logged-in client of the room listener of that protocol.
    ClientConnection& RoomClient(std::int32_t protocol)
    {
        ClientConnection& client = ConnectRoom(protocol);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The
        // reference is handed out even when the login failed, and the requests that follow then
        // fail too.
        EXPECT_NE(Login(client, MakeLogin(kApplicationId)).response, nullptr);
        return client;
    }
    // Returns the primary key of the new room, which the other helpers take as the room id, or -1
    // when there was no answer or its model is of another class.
    long long CreateRoom(ClientConnection& client, std::int32_t capacity)
    {
        auto request = std::make_shared<room_message::RoomCreateMessage>(RoomClass());
        request->m_properties = {{"capacity", ToObject(capacity)}, {"name", ToObject("directory room")}};
        const auto created = Request<room_message::RoomCreateResponse>(client, request);
        const auto* room = created.response != nullptr
                               ? dynamic_cast<const CustomizableMatchRoom*>(created.response->m_model.get())
                               : nullptr;
        EXPECT_NE(room, nullptr) << "code " << created.code;
        return room != nullptr ? room->m_primaryKey : -1;
    }
    // Turns the answer into one number: 0 for a response, otherwise the error code of the failure.
    // Leave, DeleteRoom and SetJoinable do the same, so the steps of a test can be compared with 0
    // in one place.
    std::int32_t Join(ClientConnection& client, long long roomId)
    {
        auto request = std::make_shared<client::match::room::message::MatchRoomJoinMessage>(RoomClass());
        request->m_primaryKey = roomId;
        const auto joined = Request<room_message::RoomJoinResponse>(client, request);
        return joined.response != nullptr ? 0 : joined.code;
    }
    std::int32_t Leave(ClientConnection& client, long long roomId)
    {
        auto request = std::make_shared<room_message::RoomLeaveMessage>(RoomClass());
        request->m_primaryKey = roomId;
        const auto left = Request<room_message::RoomLeaveResponse>(client, request);
        return left.response != nullptr ? 0 : left.code;
    }
    std::int32_t DeleteRoom(ClientConnection& client, long long roomId)
    {
        auto request = std::make_shared<core_message::DeleteMessage>(RoomClass());
        request->m_primaryKey = roomId;
        const auto deleted = Request<core_message::DeleteResponse>(client, request);
        return deleted.response != nullptr ? 0 : deleted.code;
    }

    // Sends the one changed property, so the name and capacity given at creation are not part of
    // the request.
    std::int32_t SetJoinable(ClientConnection& client, long long roomId, bool joinable)
    {
        auto request = std::make_shared<core_message::SetMessage>(RoomClass());
        request->m_primaryKey = roomId;
        request->m_properties = {{"isJoinable", ToObject(joinable)}};
        const auto set = Request<core_message::SetResponse>(client, request);
        return set.response != nullptr ? 0 : set.code;
    }
    // 0 once the server has seen the close.
    std::int32_t CloseChannel(ClientConnection& client)
    {
        // The count is taken before the close, so that the drop can be seen. Waiting for it
        // matters: a search sent before the server has noticed the close could still find the room
        // full. A wait that runs out gives -1.
        const std::size_t before = m_server->GetConnectionCount();
        client.channel->Close();
        return PumpUntil([&] { return m_server->GetConnectionCount() < before; }) ? 0 : -1;
    }

    // Points to the connection made in SetUp and does not own it. It is null until then.
    ClientConnection* m_master = nullptr;
    std::shared_ptr<CustomizableMatchNodeClient> m_nodes = std::make_shared<CustomizableMatchNodeClient>();
};

TEST_F(DirectoryTest, NodeSearchListsEveryRoomListenerWithItsAddress)
{
    const auto nodes = SearchNodes();
    // One node for each of the three room listeners. The master's own listener is not in the list.
    ASSERT_EQ(nodes.size(), 3U);
    for (const ProtocolCase& protocol : kProtocols)
    {
        SCOPED_TRACE(protocol.name);
        // Looks the node up by its protocol instead of its position, so this test does not depend
        // on the order of the list. The null check covers the entries SearchNodes leaves for other
        // classes.
        const auto found =
            std::find_if(nodes.begin(), nodes.end(),
                         [&](const auto& node) {
                             return node != nullptr && node->m_protocol == TextOfProtocol(protocol.protocol);
                         });
        ASSERT_NE(found, nodes.end());
        EXPECT_EQ((*found)->m_host, "127.0.0.1");
        EXPECT_EQ((*found)->m_port, m_server->GetRoomPort(protocol.protocol));
        // The uid is held through a base type, so the cast proves that the concrete class survived
        // the way over the wire.
        EXPECT_NE(dynamic_cast<const client::core::ServerUID*>((*found)->m_uid.get()), nullptr);
        const auto* url =
            dynamic_cast<const net::object::StringObject*>((*found)->m_properties["authUrl"].get());
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->m_value, kAuthUrl);
    }
    // The count is a request of its own and must agree with the list.
    auto count = std::make_shared<Outcome<core_message::GetCountResponse>>();
    m_nodes->GetCount(std::make_shared<core_message::GetCountMessage>(NodeClass()), count->OnSuccess(),
                      count->OnFailure(), {});
    ASSERT_TRUE(PumpUntil([&] { return count->done; }));
    ASSERT_NE(count->response, nullptr);
    EXPECT_EQ(count->response->m_count, 3);
}

TEST_F(DirectoryTest, TheDirectoryNeedsALogin)
{
    // Connected to the master but not logged in, which is the one difference from m_master.
    ClientConnection& stranger = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    const auto denied = Request<core_message::SearchResponse>(
        stranger, std::make_shared<core_message::SearchMessage>(NodeClass()));
    EXPECT_EQ(denied.code, codes::PermissionDenied);
    // The failure must also arrive as its own message class, not just as a code in a general
    // failure.
    EXPECT_NE(std::dynamic_pointer_cast<client::core::auth::message::PermissionDeniedMessage>(denied.failure),
              nullptr);
    // And a room listener keeps none.
    ClientConnection& room = RoomClient(net::message::kProtocolTcp);
    const auto elsewhere = Request<core_message::SearchResponse>(
        room, std::make_shared<core_message::SearchMessage>(NodeClass()));
    EXPECT_EQ(elsewhere.code, codes::IncorrectMessageType);
}

// Node rooms are derived by the server from the rooms on its listeners. Clients must not create,
// change or delete them through the general record messages, and a refused request must leave
// nothing in the store.
TEST_F(DirectoryTest, TheRecordStoreKeepsNoDirectoryRecords)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<net::object::Object> request;
    };
    // Two model classes are tried, the customizable one and the plain one, so that the refusal
    // does not hang on a single class.
    const auto* nodeRoom = MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance();
    const auto* plainNodeRoom = MetaClassT<client::match::node::model::MatchServerNodeRoom>::GetInstance();
    const Case cases[] = {
        {"create a node room", std::make_shared<core_message::CreateMessage>(nodeRoom)},
        {"set a node room", std::make_shared<core_message::SetMessage>(nodeRoom)},
        {"delete a node room", std::make_shared<core_message::DeleteMessage>(nodeRoom)},
        {"create a match node room", std::make_shared<core_message::CreateMessage>(plainNodeRoom)},
        {"search match node rooms", std::make_shared<core_message::SearchMessage>(plainNodeRoom)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases are read as a create answer, although some are set, delete or search requests.
        // That is enough here, since a refusal is expected and only its code is compared.
        EXPECT_EQ(Request<core_message::CreateResponse>(*m_master, c.request).code,
                  codes::IncorrectMessageType);
    }
    // Looks into the store directly, because an error code alone would not show that nothing was
    // written.
    EXPECT_EQ(m_server->GetStore().Count(plainNodeRoom), 0U);
    EXPECT_EQ(m_server->GetStore().Count(nodeRoom), 0U);
}

class DirectorySelectionTest : public DirectoryTest, public ::testing::WithParamInterface<ProtocolCase>
{
};

TEST_P(DirectorySelectionTest, SelectedNodeTakesAConnectionAndALogin)
{
    // The draw picks the node of this protocol among the three, listed in key order TCP, UDP, MULTIPORT.
    std::uint64_t index = 0;
    // The loop has no end check of its own. It relies on the parameter coming from kProtocols, so
    // a match is always found.
    while (kProtocols[index].protocol != GetParam().protocol)
    {
        ++index;
    }
    client::ingame::network::node::NodeSelectionRandomness randomness;
    // Replaces the random source with a fixed draw just past the start of the wanted third of the
    // 32-bit range. 2^32 / 3 is 1431655765 in whole numbers, so index 0 draws 1, index 1 draws
    // 1431655766 and index 2 draws 2863311531. The added 1 makes up for the rounding down: 3 times
    // 1431655766 is just above 2^32, while 3 times 1431655765 is just below it.
    randomness.makeDraws = [index](std::uint32_t)
    { return [index] { return static_cast<std::uint32_t>(index * (0x1'0000'0000ULL / 3) + 1); }; };
    const auto strategy =
        std::make_shared<client::ingame::network::node::RandomNodeSelectionStrategy>(randomness);
    std::shared_ptr<CustomizableMatchServerNode> chosen;
    bool selected = false;
    strategy->SearchAndSelect(
        m_nodes,
        [&](std::shared_ptr<CustomizableMatchServerNode> node)
        {
            // The flag is kept apart from the node, so an answer without a node ends the wait and
            // then fails on its own assertion. A failed search leaves the flag false, and the wait
            // below runs out.
            selected = true;
            chosen = std::move(node);
        },
        [&](client::ingame::network::RequestFailedEventArgs args)
        { ADD_FAILURE() << "search failed with " << args.m_errorCode; });
    ASSERT_TRUE(PumpUntil([&] { return selected; }));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->m_protocol, TextOfProtocol(GetParam().protocol));
    // Connects with nothing but the protocol and port of the record, which proves that a client
    // can act on what the directory says.
    ClientConnection& there =
        Connect(ProtocolOfText(chosen->m_protocol), static_cast<std::uint16_t>(chosen->m_port));
    const auto login = Login(there, MakeLogin(kApplicationId));
    ASSERT_NE(login.response, nullptr) << "code " << login.code;
    // It is the room listener: a room can be made there.
    EXPECT_GT(CreateRoom(there, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Protocols, DirectorySelectionTest, ::testing::ValuesIn(kProtocols), ProtocolName);

// Follows the joinable search through a chain of changes on two nodes. The list and the count are
// checked after each step, with no extra wait for the master to catch up.
TEST_F(DirectoryTest, RoomsOnTwoNodesAppearAtOnceAndFollowTheirChanges)
{
    ClientConnection& tcpOwner = RoomClient(net::message::kProtocolTcp);
    ClientConnection& udpOwner = RoomClient(net::message::kProtocolReliableUdp);
    ClientConnection& udpGuest = RoomClient(net::message::kProtocolReliableUdp);
    const long long tcpRoom = CreateRoom(tcpOwner, 4);
    // With a capacity of 2 and the creator as a member, a single guest fills this room. The TCP
    // room has space left during the whole test, so the changes in the count can be traced to one
    // room at a time.
    const long long udpRoom = CreateRoom(udpOwner, 2);
    // No pass beyond the create answers: the master already has both.
    const auto both = SearchJoinable();
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->m_nodeRooms.m_value.size(), 2U);
    ASSERT_EQ(both->m_nodes.m_value.size(), 2U);
    // The answer names its model classes in a fixed order, the node first and the node room
    // second.
    EXPECT_EQ(both->m_parameterClasses,
              (std::vector<const net::object::MetaClass*>{
                  NodeClass(), MetaClassT<CustomizableMatchServerNodeRoom>::GetInstance()}));
    // The rooms are expected in the order they were created, so both arrays are read with the same
    // index as the list.
    const long long expectedRooms[] = {tcpRoom, udpRoom};
    const char* expectedProtocols[] = {"TCP", "UDP"};
    std::size_t i = 0;
    for (const auto& model : both->m_nodeRooms.m_value)
    {
        SCOPED_TRACE(i);
        const auto room = std::dynamic_pointer_cast<CustomizableMatchServerNodeRoom>(model);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->m_roomId, expectedRooms[i]);
        // The directory gives each listed room a key of its own. The end of this test shows that
        // the two numbers must not be mixed up.
        EXPECT_NE(room->m_primaryKey, room->m_roomId);
        ASSERT_NE(room->m_name, nullptr);
        EXPECT_EQ(room->m_name->m_value, "directory room");
        // Nodes and rooms come as two separate lists. A room names its host by uid, so the pairing
        // goes through Compare and not through the position in the list.
        const auto host = std::find_if(both->m_nodes.m_value.begin(), both->m_nodes.m_value.end(),
                                       [&](const auto& node)
                                       {
                                           const auto* typed =
                                               dynamic_cast<const CustomizableMatchServerNode*>(node.get());
                                           return typed != nullptr && room->m_nodeUid != nullptr &&
                                                  typed->m_uid->Compare(*room->m_nodeUid) == 0;
                                       });
        ASSERT_NE(host, both->m_nodes.m_value.end());
        EXPECT_EQ(dynamic_cast<const CustomizableMatchServerNode&>(**host).m_protocol, expectedProtocols[i]);
        ++i;
    }
    EXPECT_EQ(CountJoinable(), 2);

    // One change and the number of joinable rooms expected after it. The action returns 0 on
    // success.
    struct Step
    {
        const char* name;
        std::function<std::int32_t()> act;
        long long joinable;
    };
    // A client of its own, because a later step closes its channel and it cannot be used after
    // that.
    ClientConnection& udpSecond = RoomClient(net::message::kProtocolReliableUdp);
    // The steps build on each other and must stay in this order. Starting from 2, the count drops
    // to 1 when the UDP room is full and returns to 2 when a seat becomes free, whether by a leave
    // or by a lost channel. Closing the TCP room to joins hides it without deleting it. After its
    // deletion the UDP room is left, and that goes when its last member leaves, which gives 0.
    const Step steps[] = {
        {"the UDP room fills", [&] { return Join(udpGuest, udpRoom); }, 1},
        {"a member leaves it", [&] { return Leave(udpGuest, udpRoom); }, 2},
        {"it fills again", [&] { return Join(udpSecond, udpRoom); }, 1},
        {"that member's channel closes", [&] { return CloseChannel(udpSecond); }, 2},
        {"the TCP owner closes its room to joins", [&] { return SetJoinable(tcpOwner, tcpRoom, false); }, 1},
        {"and opens it again", [&] { return SetJoinable(tcpOwner, tcpRoom, true); }, 2},
        {"the TCP room is deleted", [&] { return DeleteRoom(tcpOwner, tcpRoom); }, 1},
        {"the last member leaves the UDP room", [&] { return Leave(udpOwner, udpRoom); }, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Fatal, because the later counts mean nothing once a step has failed.
        ASSERT_EQ(step.act(), 0);
        const auto found = SearchJoinable();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(static_cast<long long>(found->m_nodeRooms.m_value.size()), step.joinable);
        // The server still has three nodes, but the answer carries just those that host a listed
        // room, so both lists have the same length here.
        EXPECT_EQ(found->m_nodes.m_value.size(), found->m_nodeRooms.m_value.size());
        EXPECT_EQ(CountJoinable(), step.joinable);
    }
    // A directory key is no room id.
    ClientConnection& other = RoomClient(net::message::kProtocolTcp);
    // Made after the steps have emptied the directory, so the single entry found below must be
    // this room.
    const long long room = CreateRoom(other, 3);
    const auto listed = SearchJoinable();
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->m_nodeRooms.m_value.size(), 1U);
    const long long key =
        std::dynamic_pointer_cast<CustomizableMatchServerNodeRoom>(listed->m_nodeRooms.m_value.front())
            ->m_primaryKey;
    // Joining with the directory key must fail, and joining the same room with its id must work.
    // The second join proves that the first one failed because of the number and not because of
    // the client or the room.
    EXPECT_EQ(Join(tcpOwner, key), client::room::error::RoomErrorCode::RoomNotFound);
    EXPECT_EQ(Join(tcpOwner, room), 0);
}

TEST_F(DirectoryTest, OnlyTheNodeAdministratorChangesNodeRecords)
{
    // The same properties are sent in each create below, so the second one from the administrator
    // repeats the uid 77.
    PropertyMap node = {{"uid", std::make_shared<client::core::ServerUID>(77)},
                        {"host", ToObject("10.1.2.3")},
                        {"port", ToObject(9300)},
                        {"protocol", ToObject("TCP")}};
    const auto create = [&](ClientConnection& client)
    {
        auto request = std::make_shared<core_message::CreateMessage>(NodeClass());
        request->m_properties = node;
        auto outcome = std::make_shared<Outcome<core_message::CreateResponse>>();
        // Uses a node client of its own for each call, since m_nodes is bound to the ordinary
        // login and this must send over the connection it is given.
        auto nodes = std::make_shared<CustomizableMatchNodeClient>();
        nodes->Initialize(client.channel, client.requests);
        nodes->CreateNode(request, outcome->OnSuccess(), outcome->OnFailure(), {});
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        return *outcome;
    };
    // Tried first with the ordinary login. Had this request left a record behind, the
    // administrator's first create would meet a uid already in use.
    EXPECT_EQ(create(*m_master).code, codes::PermissionDenied);

    ClientConnection& admin = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    ASSERT_NE(Login(admin, MakeLogin(kAdminId)).response, nullptr);
    const auto created = create(admin);
    ASSERT_NE(created.response, nullptr) << "code " << created.code;
    EXPECT_EQ(create(admin).code, client::node::error::NodeErrorCode::NodeAlreadyExists);
    // Three listeners plus the one record added. The denied and the repeated create have left
    // nothing.
    EXPECT_EQ(SearchNodes().size(), 4U);

    // The first entry is taken as the node of one of the server's own listeners, since the added
    // record is expected behind them. Not even the administrator may change or delete such a node.
    const auto own = SearchNodes().front();
    ASSERT_NE(own, nullptr);
    auto set = std::make_shared<core_message::SetMessage>(NodeClass());
    set->m_primaryKey = own->m_primaryKey;
    set->m_properties = {{"port", ToObject(1)}};
    EXPECT_EQ(Request<core_message::SetResponse>(admin, set).code, codes::PermissionDenied);
    auto remove = std::make_shared<core_message::DeleteMessage>(NodeClass());
    remove->m_primaryKey = own->m_primaryKey;
    EXPECT_EQ(Request<core_message::DeleteResponse>(admin, remove).code, codes::PermissionDenied);
    // The same delete message is aimed at the added record. The ordinary login has to try first,
    // because once the administrator has succeeded there is nothing left to be denied.
    remove->m_primaryKey =
        dynamic_cast<const CustomizableMatchServerNode&>(*created.response->m_model).m_primaryKey;
    EXPECT_EQ(Request<core_message::DeleteResponse>(*m_master, remove).code, codes::PermissionDenied);
    EXPECT_NE(Request<core_message::DeleteResponse>(admin, remove).response, nullptr);
    EXPECT_EQ(SearchNodes().size(), 3U);
}

// Builds on E2eTest and not on DirectoryTest, whose SetUp would already start a server with all
// listeners and log a client in.
class DirectoryListenersTest : public E2eTest
{
};

TEST_F(DirectoryListenersTest, TheEnabledRoomListenersAreTheNodes)
{
    using devserver::Transport;
    struct Case
    {
        const char* name;
        bool tcp;
        bool rudp;
        bool multiPort;
    };
    const Case cases[] = {
        {"tcp only", true, false, false},
        {"rudp and multi-port", false, true, true},
        {"none", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto config = DefaultConfig();
        config.m_roomTcp.m_enabled = c.tcp;
        config.m_roomReliableUdp.m_enabled = c.rudp;
        config.m_multiPortEnabled = c.multiPort;
        StartServer(config);
        auto& directory = m_server->GetDirectory();
        // Adds the flags as 0 or 1, so "rudp and multi-port" gives 0 + 1 + 1 = 2 nodes and "none"
        // gives 0.
        EXPECT_EQ(directory.GetNodeCount(), static_cast<std::size_t>(c.tcp + c.rudp + c.multiPort));
        const std::pair<Transport, bool> listeners[] = {{Transport::kRoomTcp, c.tcp},
                                                        {Transport::kRoomReliableUdp, c.rudp},
                                                        {Transport::kRoomMultiPort, c.multiPort}};
        for (const auto& [transport, enabled] : listeners)
        {
            const auto node = directory.GetOwnNode(transport);
            // Checks both directions: an enabled listener must have a node, and a disabled one
            // must have none.
            ASSERT_EQ(node != nullptr, enabled);
            if (node != nullptr)
            {
                // A multi-port listener has a TCP and a UDP side, and its node record carries the
                // TCP port.
                EXPECT_EQ(node->m_port, transport == Transport::kRoomTcp ? m_server->GetRoomTcpPort()
                                        : transport == Transport::kRoomReliableUdp
                                            ? m_server->GetRoomReliableUdpPort()
                                            : m_server->GetMultiPortTcpPort());
            }
        }
        // The server is stopped, the loop is pumped for a while, and only then is the server
        // released, so the next case starts a fresh one with its own listeners.
        m_server->Stop();
        PumpFor(20);
        m_server.reset();
    }
}

// Captures from before the server starts, at every level.
class DirectoryLogTest : public DirectoryTest
{
protected:
    // A member of the fixture is constructed before SetUp runs, which is why the startup lines are
    // captured as well.
    nolva::test::LogCapture m_log;
};

TEST_F(DirectoryLogTest, TheNodeAdministratorIdIsNeverLogged)
{
    ClientConnection& admin = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    ASSERT_NE(Login(admin, MakeLogin(kAdminId)).response, nullptr);
    auto request = std::make_shared<core_message::CreateMessage>(NodeClass());
    // Only the uid is given, and the record is still accepted. The create matters because it is an
    // action that needs the administrator login.
    request->m_properties = {{"uid", std::make_shared<client::core::ServerUID>(78)}};
    ASSERT_NE(Request<core_message::CreateResponse>(admin, request).response, nullptr);
    // Shows that the capture works. Without it, the count of 0 below would also hold for an empty
    // log.
    EXPECT_TRUE(m_log.Contains("node ")) << "the listing is logged";
    EXPECT_EQ(m_log.Count(kAdminId), 0U);
}

} // namespace
} // namespace nolva::e2e::test
