// The master's directory in memory: the room listeners listed as nodes, rooms kept in step as node rooms,
// node and node-room searches and counts through the store's selection, node records changed only by a
// node administrator, and the fault hooks. Every answer passes through the object stream first, so the
// tests read what a client would.
#include "devserver/directory/DirectoryService.h"

#include "client/core/ServerUID.h"
#include "client/core/UserUID.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteByResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/model/manager/filter/Value.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/node/CustomizableMatchNodeClient.h"
#include "client/match/node/model/MatchServerNode.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/node/error/NodeErrorCode.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "devserver/DevServerConfig.h"
#include "devserver/store/RecordCopy.h"
#include "devserver/wire/RelayWire.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace filter = client::core::model::manager::filter;
using client::core::model::manager::filter::builder::ConditionBuilder;
using client::core::util::PropertyMap;
using client::match::node::model::MatchServerNode;
using client::match::room::model::CustomizableMatchRoom;
using client::node::error::NodeErrorCode;
using client::node::message::NodeRoomSearchResponse;
using net::object::MetaClassT;
using net::object::Object;
using net::object::ToObject;
using NodeModel = DirectoryService::NodeModel;
using NodeRoomModel = DirectoryService::NodeRoomModel;

const net::object::MetaClass* NodeClass() { return MetaClassT<NodeModel>::GetInstance(); }
const net::object::MetaClass* NodeRoomClass() { return MetaClassT<NodeRoomModel>::GetInstance(); }

std::shared_ptr<filter::Condition> FieldEquals(const std::string& field, std::shared_ptr<Object> value)
{
    return std::make_shared<filter::Equals>(std::make_shared<filter::Field>(field),
                                            std::make_shared<filter::Value>(std::move(value)));
}

// The joinable condition exactly as the match node client builds it.
std::shared_ptr<filter::Condition> Joinable()
{
    return std::make_shared<client::match::CustomizableMatchNodeClient>()->GetJoinableCondition();
}

std::shared_ptr<Object> At(const net::object::ObjectList& list, std::size_t index)
{
    return index < list.size() ? *std::next(list.begin(), static_cast<std::ptrdiff_t>(index)) : nullptr;
}

std::int32_t CodeOf(const std::shared_ptr<Object>& answer)
{
    const auto* failure = dynamic_cast<const core_message::FailureMessage*>(answer.get());
    return failure != nullptr ? failure->GetErrorCode() : 0;
}

class DirectoryServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client::match::RegisterMatchClasses();
        Reset({});
    }

    void Reset(DirectoryServiceConfig config)
    {
        m_directory = std::make_unique<DirectoryService>(std::move(config));
        ASSERT_TRUE(m_directory->AddOwnNode(Transport::kRoomTcp, "127.0.0.1", 7001));
        ASSERT_TRUE(m_directory->AddOwnNode(Transport::kRoomReliableUdp, "127.0.0.1", 7001));
        ASSERT_TRUE(m_directory->AddOwnNode(Transport::kRoomMultiPort, "127.0.0.1", 7002));
        m_user.SetUid(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>(16, 1)));
        m_admin.SetUid(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>(16, 2)));
        m_admin.SetNodeAdmin(true);
    }

    // Through the object stream, as a client reads it.
    template <class T>
    static std::shared_ptr<T> Read(const std::shared_ptr<Object>& answer)
    {
        EXPECT_NE(answer, nullptr);
        return answer != nullptr ? std::dynamic_pointer_cast<T>(store::CopyRecord(*answer)) : nullptr;
    }

    std::shared_ptr<Object> SearchNodes(Connection& connection,
                                        std::shared_ptr<filter::Condition> condition = {},
                                        std::int32_t limit = 0)
    {
        core_message::SearchMessage request(NodeClass());
        request.m_requestId = 5;
        request.m_condition = std::move(condition);
        request.m_limit = limit;
        return m_directory->SearchNodes(connection, request);
    }
    std::vector<std::shared_ptr<NodeModel>> Nodes(std::shared_ptr<filter::Condition> condition = {})
    {
        std::vector<std::shared_ptr<NodeModel>> nodes;
        const auto response = Read<core_message::SearchResponse>(SearchNodes(m_user, std::move(condition)));
        for (const auto& model :
             response != nullptr ? response->m_modelCollection.m_value : net::object::ObjectList{})
        {
            nodes.push_back(std::dynamic_pointer_cast<NodeModel>(model));
        }
        return nodes;
    }
    std::shared_ptr<Object> SearchRooms(std::shared_ptr<filter::Condition> condition, std::int32_t limit = 50,
                                        std::shared_ptr<filter::Order> order = {})
    {
        core_message::SearchMessage request(NodeRoomClass());
        request.m_requestId = 6;
        request.m_condition = std::move(condition);
        request.m_limit = limit;
        request.m_order = std::move(order);
        return m_directory->SearchNodeRooms(m_user, request);
    }
    long long Count(const net::object::MetaClass* modelClass, std::shared_ptr<filter::Condition> condition)
    {
        core_message::GetCountMessage request(modelClass);
        request.m_condition = std::move(condition);
        const auto answer = modelClass == NodeClass() ? m_directory->CountNodes(m_user, request)
                                                      : m_directory->CountNodeRooms(m_user, request);
        const auto response = Read<core_message::GetCountResponse>(answer);
        return response != nullptr ? response->m_count : -1;
    }

    // A room as the room service stores it.
    static CustomizableMatchRoom Room(long long id, std::int32_t capacity, std::int32_t members,
                                      bool joinable = true)
    {
        CustomizableMatchRoom room;
        room.m_primaryKey = id;
        room.m_capacity = capacity;
        room.m_memberCount = members;
        room.m_isJoinable = joinable;
        room.m_name = std::make_shared<net::object::StringObject>("room " + std::to_string(id));
        room.m_key3 = static_cast<double>(id) / 2;
        room.m_stringKey = "key-" + std::to_string(id);
        room.m_properties["mode"] = ToObject("ranked");
        return room;
    }

    std::shared_ptr<Object> CreateNode(Connection& connection, PropertyMap properties)
    {
        core_message::CreateMessage request(NodeClass());
        request.m_requestId = 7;
        request.m_properties = std::move(properties);
        return m_directory->CreateNode(connection, request);
    }
    static PropertyMap NewNode(long long uid, const char* host = "10.0.0.9")
    {
        return {{"uid", std::make_shared<client::core::ServerUID>(uid)},
                {"host", ToObject(host)},
                {"port", ToObject(9000)},
                {"protocol", ToObject("UDP")}};
    }
    long long CreatedKey(const std::shared_ptr<Object>& answer)
    {
        const auto response = Read<core_message::CreateResponse>(answer);
        const auto* node =
            response != nullptr ? dynamic_cast<const NodeModel*>(response->m_model.get()) : nullptr;
        return node != nullptr ? node->m_primaryKey : -1;
    }
    long long OwnKey(Transport transport) { return m_directory->GetOwnNode(transport)->m_primaryKey; }

    std::unique_ptr<DirectoryService> m_directory;
    Connection m_user{1, Transport::kMasterTcp, nullptr};
    Connection m_admin{2, Transport::kMasterTcp, nullptr};
};

TEST_F(DirectoryServiceTest, ListsEachRoomListenerAsItsOwnNode)
{
    DirectoryServiceConfig config;
    config.m_authUrl = "http://127.0.0.1:8080/auth";
    Reset(config);
    const auto nodes = Nodes();
    ASSERT_EQ(nodes.size(), 3U);
    struct Case
    {
        const char* protocol;
        std::int32_t port;
    };
    const Case cases[] = {{"TCP", 7001}, {"UDP", 7001}, {"MULTIPORT", 7002}};
    std::set<long long> uids;
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(cases[i].protocol);
        ASSERT_NE(nodes[i], nullptr);
        EXPECT_EQ(nodes[i]->m_protocol, cases[i].protocol);
        EXPECT_EQ(nodes[i]->m_host, "127.0.0.1");
        EXPECT_EQ(nodes[i]->m_port, cases[i].port);
        EXPECT_GE(nodes[i]->m_primaryKey, DirectoryService::kFirstNodeKey);
        const auto* uid = dynamic_cast<const client::core::ServerUID*>(nodes[i]->m_uid.get());
        ASSERT_NE(uid, nullptr);
        uids.insert(uid->m_id);
        const auto* url =
            dynamic_cast<const net::object::StringObject*>(nodes[i]->m_properties["authUrl"].get());
        ASSERT_NE(url, nullptr);
        EXPECT_EQ(url->m_value, "http://127.0.0.1:8080/auth");
    }
    EXPECT_EQ(uids.size(), 3U) << "every node has a uid of its own";
    // Without a URL the property is absent, not empty; an advertised host replaces the bound one.
    config.m_authUrl.clear();
    config.m_advertisedHost = "game.example";
    Reset(config);
    for (const auto& node : Nodes())
    {
        EXPECT_TRUE(node->m_properties.empty());
        EXPECT_EQ(node->m_host, "game.example");
    }
    // The master is no node, and a listener is listed once.
    EXPECT_FALSE(m_directory->AddOwnNode(Transport::kMasterTcp, "127.0.0.1", 1));
    EXPECT_FALSE(m_directory->AddOwnNode(Transport::kRoomTcp, "127.0.0.1", 1));
    EXPECT_EQ(m_directory->GetNodeCount(), 3U);
}

TEST_F(DirectoryServiceTest, NodeConditionsCompileAgainstTheNodeClass)
{
    // The node class is no Model: the store's selection runs over it all the same.
    const auto udp = Nodes(FieldEquals("protocol", ToObject("UDP")));
    ASSERT_EQ(udp.size(), 1U);
    EXPECT_EQ(udp[0]->m_protocol, "UDP");
    EXPECT_EQ(Count(NodeClass(), FieldEquals("port", ToObject(7001))), 2);
    EXPECT_EQ(Count(NodeClass(), nullptr), 3);
    EXPECT_EQ(CodeOf(SearchNodes(m_user, FieldEquals("nosuch", ToObject(1)))), codes::NoSuchProperty);
    EXPECT_EQ(CodeOf(SearchNodes(m_user, FieldEquals("port", ToObject("text")))),
              codes::InvalidPropertySetting);
    // A limit pages in key order.
    const auto paged = Read<core_message::SearchResponse>(SearchNodes(m_user, nullptr, 2));
    ASSERT_NE(paged, nullptr);
    EXPECT_EQ(paged->m_modelCollection.m_value.size(), 2U);
}

TEST_F(DirectoryServiceTest, NodeRoomSearchPairsRoomsWithTheirNodesOnce)
{
    m_directory->OnRoomChanged(Transport::kRoomTcp, Room(1, 4, 1), false);
    m_directory->OnRoomChanged(Transport::kRoomReliableUdp, Room(2, 4, 2), true);
    m_directory->OnRoomChanged(Transport::kRoomTcp, Room(3, 4, 3), false);
    const auto response = Read<NodeRoomSearchResponse>(SearchRooms(Joinable()));
    ASSERT_NE(response, nullptr);
    ASSERT_EQ(response->m_parameterClasses.size(), 2U);
    EXPECT_EQ(response->m_parameterClasses[0], NodeClass());
    EXPECT_EQ(response->m_parameterClasses[1], NodeRoomClass());
    EXPECT_EQ(response->m_requestId, 6);
    ASSERT_EQ(response->m_nodeRooms.m_value.size(), 3U);
    // Two nodes named, each once, in the order the rooms first name them.
    ASSERT_EQ(response->m_nodes.m_value.size(), 2U);
    const auto tcp = std::dynamic_pointer_cast<NodeModel>(response->m_nodes.m_value.front());
    const auto udp = std::dynamic_pointer_cast<NodeModel>(response->m_nodes.m_value.back());
    ASSERT_NE(tcp, nullptr);
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(tcp->m_protocol, "TCP");
    EXPECT_EQ(udp->m_protocol, "UDP");
    const long long roomIds[] = {1, 2, 3};
    const NodeModel* hosts[] = {tcp.get(), udp.get(), tcp.get()};
    std::set<long long> keys;
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto room = std::dynamic_pointer_cast<NodeRoomModel>(At(response->m_nodeRooms.m_value, i));
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->m_roomId, roomIds[i]);
        ASSERT_NE(room->m_nodeUid, nullptr);
        EXPECT_EQ(room->m_nodeUid->Compare(*hosts[i]->m_uid), 0);
        EXPECT_GE(room->m_primaryKey, DirectoryService::kFirstNodeRoomKey);
        EXPECT_NE(room->m_primaryKey, room->m_roomId);
        keys.insert(room->m_primaryKey);
        EXPECT_EQ(room->m_isPasswordProtected, i == 1);
        ASSERT_NE(room->m_name, nullptr);
        EXPECT_EQ(room->m_name->m_value, "room " + std::to_string(roomIds[i]));
        EXPECT_EQ(room->m_key3, static_cast<double>(roomIds[i]) / 2);
        EXPECT_EQ(room->m_stringKey, "key-" + std::to_string(roomIds[i]));
        EXPECT_EQ(room->m_properties.count("mode"), 1U);
    }
    EXPECT_EQ(keys.size(), 3U);
    // An order the store knows runs too: descending member count puts room 3 first.
    auto order = std::make_shared<filter::Order>();
    order->m_fieldName = "memberCount";
    order->m_orderType = filter::OrderType::Descending;
    const auto ordered = Read<NodeRoomSearchResponse>(SearchRooms(nullptr, 2, order));
    ASSERT_NE(ordered, nullptr);
    ASSERT_EQ(ordered->m_nodeRooms.m_value.size(), 2U);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeRoomModel>(At(ordered->m_nodeRooms.m_value, 0))->m_roomId, 3);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeRoomModel>(At(ordered->m_nodeRooms.m_value, 1))->m_roomId, 2);
}

TEST_F(DirectoryServiceTest, NodeRoomsFollowEveryRoomChange)
{
    struct Case
    {
        const char* name;
        CustomizableMatchRoom room;
        bool remove;
        long long joinable;
        long long all;
    };
    const Case cases[] = {
        {"made", Room(10, 2, 1), false, 1, 1},       {"full", Room(10, 2, 2), false, 0, 1},
        {"left again", Room(10, 2, 1), false, 1, 1}, {"closed to joins", Room(10, 2, 1, false), false, 0, 1},
        {"opened", Room(10, 2, 1), false, 1, 1},     {"removed", Room(10, 2, 1), true, 0, 0},
        {"made anew", Room(11, 3, 1), false, 1, 1},
    };
    long long key = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.remove)
        {
            m_directory->OnRoomRemoved(Transport::kRoomTcp, c.room.m_primaryKey);
        }
        else
        {
            m_directory->OnRoomChanged(Transport::kRoomTcp, c.room, false);
        }
        EXPECT_EQ(Count(NodeRoomClass(), Joinable()), c.joinable);
        EXPECT_EQ(Count(NodeRoomClass(), nullptr), c.all);
        const auto response = Read<NodeRoomSearchResponse>(SearchRooms(nullptr));
        ASSERT_NE(response, nullptr);
        if (!response->m_nodeRooms.m_value.empty())
        {
            const auto room = std::dynamic_pointer_cast<NodeRoomModel>(At(response->m_nodeRooms.m_value, 0));
            EXPECT_EQ(room->m_memberCount, c.room.m_memberCount);
            // A room keeps its key through its changes; a new room gets a new one.
            if (key != 0 && room->m_roomId == 10)
            {
                EXPECT_EQ(room->m_primaryKey, key);
            }
            if (room->m_roomId == 11)
            {
                EXPECT_NE(room->m_primaryKey, key);
            }
            key = room->m_primaryKey;
        }
    }
    // A room listener without a node lists nothing, and an unknown room's end changes nothing.
    DirectoryService bare({});
    bare.OnRoomChanged(Transport::kRoomTcp, Room(1, 2, 1), false);
    EXPECT_EQ(bare.GetNodeRoomCount(), 0U);
    m_directory->OnRoomRemoved(Transport::kRoomReliableUdp, 11);
    EXPECT_EQ(m_directory->GetNodeRoomCount(), 1U);
}

TEST_F(DirectoryServiceTest, ReadsNeedTheMasterListener)
{
    Connection room(3, Transport::kRoomTcp, nullptr);
    room.SetUid(m_user.GetUid());
    room.SetNodeAdmin(true);
    core_message::GetCountMessage count(NodeClass());
    core_message::GetMessage_ get(NodeClass());
    get.m_primaryKey = OwnKey(Transport::kRoomTcp);
    core_message::SearchMessage rooms(NodeRoomClass());
    EXPECT_EQ(CodeOf(SearchNodes(room)), codes::IncorrectMessageType);
    EXPECT_EQ(CodeOf(m_directory->CountNodes(room, count)), codes::IncorrectMessageType);
    EXPECT_EQ(CodeOf(m_directory->SearchNodeRooms(room, rooms)), codes::IncorrectMessageType);
    EXPECT_EQ(CodeOf(m_directory->GetNode(room, get)), codes::IncorrectMessageType);
    EXPECT_EQ(CodeOf(CreateNode(room, NewNode(50))), codes::IncorrectMessageType);
    // On the master a get finds the own node, and an unknown key is 10.
    const auto got = Read<core_message::GetResponse>(m_directory->GetNode(m_user, get));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeModel>(got->m_model)->m_protocol, "TCP");
    get.m_primaryKey = 1;
    EXPECT_EQ(CodeOf(m_directory->GetNode(m_user, get)), codes::ModelNotFound);
}

TEST_F(DirectoryServiceTest, NodeAdministratorCreatesChangesAndDeletesNodes)
{
    const long long key = CreatedKey(CreateNode(m_admin, NewNode(50)));
    ASSERT_GT(key, 0);
    EXPECT_EQ(Count(NodeClass(), nullptr), 4);
    const auto listed = Nodes(FieldEquals("host", ToObject("10.0.0.9")));
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0]->m_primaryKey, key);
    EXPECT_EQ(listed[0]->m_port, 9000);

    core_message::SetMessage set(NodeClass());
    set.m_primaryKey = key;
    net::object::ObjectMap map;
    map[ToObject("authUrl")] = ToObject("http://10.0.0.9/auth");
    set.m_properties = {{"port", ToObject(9100)},
                        {"properties", std::make_shared<net::object::ObjectMapObject>(map)}};
    const auto changed = Read<core_message::SetResponse>(m_directory->SetNode(m_admin, set));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->m_primaryKey, key);
    const auto after = Nodes(FieldEquals("port", ToObject(9100)));
    ASSERT_EQ(after.size(), 1U);
    EXPECT_EQ(after[0]->m_properties.count("authUrl"), 1U);

    core_message::SetByMessage setBy(NodeClass());
    setBy.m_filter = FieldEquals("protocol", ToObject("UDP"));
    setBy.m_properties = {{"type", ToObject(3)}};
    // The selection holds the own UDP node too: nothing changes.
    EXPECT_EQ(CodeOf(m_directory->SetNodesBy(m_admin, setBy)), codes::PermissionDenied);
    EXPECT_EQ(Nodes(FieldEquals("type", ToObject(3))).size(), 0U);
    setBy.m_filter = FieldEquals("host", ToObject("10.0.0.9"));
    const auto setByResponse = Read<core_message::SetByResponse>(m_directory->SetNodesBy(m_admin, setBy));
    ASSERT_NE(setByResponse, nullptr);
    ASSERT_EQ(setByResponse->m_models.m_value.size(), 1U);
    EXPECT_EQ(std::dynamic_pointer_cast<NodeModel>(setByResponse->m_models.m_value[0])->m_type, 3);

    const long long second = CreatedKey(CreateNode(m_admin, NewNode(51, "10.0.0.10")));
    ASSERT_GT(second, key);
    core_message::DeleteMessage remove(NodeClass());
    remove.m_primaryKey = key;
    const auto removed = Read<core_message::DeleteResponse>(m_directory->DeleteNode(m_admin, remove));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->m_primaryKey, key);
    EXPECT_EQ(CodeOf(m_directory->DeleteNode(m_admin, remove)), codes::ModelNotFound);
    core_message::DeleteByMessage removeBy(NodeClass());
    removeBy.m_condition = FieldEquals("host", ToObject("10.0.0.10"));
    const auto removedBy =
        Read<core_message::DeleteByResponse>(m_directory->DeleteNodesBy(m_admin, removeBy));
    ASSERT_NE(removedBy, nullptr);
    EXPECT_EQ(removedBy->m_primaryKeys, std::vector<long long>{second});
    EXPECT_EQ(Count(NodeClass(), nullptr), 3);
    // The uid of a deleted node may be listed again.
    EXPECT_GT(CreatedKey(CreateNode(m_admin, NewNode(50))), second);
}

TEST_F(DirectoryServiceTest, NodeChangesAreRefused)
{
    const long long key = CreatedKey(CreateNode(m_admin, NewNode(50)));
    ASSERT_GT(key, 0);
    const long long own = OwnKey(Transport::kRoomReliableUdp);
    const auto set = [&](Connection& connection, long long target, PropertyMap properties)
    {
        core_message::SetMessage request(NodeClass());
        request.m_primaryKey = target;
        request.m_properties = std::move(properties);
        return CodeOf(m_directory->SetNode(connection, request));
    };
    const auto remove = [&](Connection& connection, long long target)
    {
        core_message::DeleteMessage request(NodeClass());
        request.m_primaryKey = target;
        return CodeOf(m_directory->DeleteNode(connection, request));
    };
    const auto removeBy = [&](Connection& connection, std::shared_ptr<filter::Condition> condition)
    {
        core_message::DeleteByMessage request(NodeClass());
        request.m_condition = std::move(condition);
        return CodeOf(m_directory->DeleteNodesBy(connection, request));
    };
    PropertyMap noUid = NewNode(0);
    noUid.erase("uid");
    PropertyMap withKey = NewNode(60);
    withKey["primaryKey"] = ToObject(5LL);
    PropertyMap unknown = NewNode(61);
    unknown["colour"] = ToObject("red");
    PropertyMap wrongType = NewNode(62);
    wrongType["port"] = ToObject("many");
    PropertyMap userUid = NewNode(63);
    userUid["uid"] = ToObject("not a uid");
    PropertyMap badMap = NewNode(64);
    badMap["properties"] = ToObject(1);
    struct Case
    {
        const char* name;
        std::int32_t got;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"create without node admin", CodeOf(CreateNode(m_user, NewNode(70))), codes::PermissionDenied},
        {"set without node admin", set(m_user, key, {{"port", ToObject(1)}}), codes::PermissionDenied},
        {"delete without node admin", remove(m_user, key), codes::PermissionDenied},
        {"delete-by without node admin", removeBy(m_user, nullptr), codes::PermissionDenied},
        {"create of a listed uid", CodeOf(CreateNode(m_admin, NewNode(50))),
         NodeErrorCode::NodeAlreadyExists},
        {"create of an own node's uid", CodeOf(CreateNode(m_admin, NewNode(1))),
         NodeErrorCode::NodeAlreadyExists},
        {"set to another node's uid",
         set(m_admin, key, {{"uid", std::make_shared<client::core::ServerUID>(2)}}),
         NodeErrorCode::NodeAlreadyExists},
        {"set of an own node", set(m_admin, own, {{"port", ToObject(1)}}), codes::PermissionDenied},
        {"delete of an own node", remove(m_admin, own), codes::PermissionDenied},
        {"delete-by of every node", removeBy(m_admin, nullptr), codes::PermissionDenied},
        {"set of an unknown key", set(m_admin, 12345, {{"port", ToObject(1)}}), codes::ModelNotFound},
        {"a node room key as node key", set(m_admin, DirectoryService::kFirstNodeRoomKey, {}),
         codes::ModelNotFound},
        {"create without uid", CodeOf(CreateNode(m_admin, noUid)), codes::InvalidPropertySetting},
        {"set uid to nil", set(m_admin, key, {{"uid", nullptr}}), codes::InvalidPropertySetting},
        {"the key is the server's", CodeOf(CreateNode(m_admin, withKey)), codes::InvalidPropertySetting},
        {"unknown property", CodeOf(CreateNode(m_admin, unknown)), codes::NoSuchProperty},
        {"wrong value type", CodeOf(CreateNode(m_admin, wrongType)), codes::InvalidPropertySetting},
        {"a uid that is no uid", CodeOf(CreateNode(m_admin, userUid)), codes::InvalidPropertySetting},
        {"a map that is no map", CodeOf(CreateNode(m_admin, badMap)), codes::InvalidPropertySetting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
    // Nothing of it changed the directory.
    EXPECT_EQ(Count(NodeClass(), nullptr), 4);
    EXPECT_EQ(Nodes(FieldEquals("port", ToObject(1))).size(), 0U);
}

TEST_F(DirectoryServiceTest, NodeAdministratorFlagBelongsToItsLogin)
{
    Connection connection(4, Transport::kMasterTcp, nullptr);
    connection.SetNodeAdmin(true);
    EXPECT_FALSE(connection.IsNodeAdmin()) << "no login, no administrator";
    connection.SetUid(m_user.GetUid());
    connection.SetNodeAdmin(true);
    EXPECT_TRUE(connection.IsNodeAdmin());
    connection.SetUid(m_admin.GetUid());
    EXPECT_FALSE(connection.IsNodeAdmin()) << "another user, as a session restore makes, drops the flag";
    EXPECT_EQ(CodeOf(CreateNode(connection, NewNode(80))), codes::PermissionDenied);
}

TEST_F(DirectoryServiceTest, BoundsOfWhatAnAdministratorCanList)
{
    DirectoryServiceConfig config;
    config.m_maxNodes = 5;
    config.m_maxPropertyEntries = 2;
    Reset(config);
    net::object::ObjectMap two;
    two[ToObject("a")] = ToObject(1);
    two[ToObject("b")] = ToObject(2);
    net::object::ObjectMap three = two;
    three[ToObject("c")] = ToObject(3);
    PropertyMap atBound = NewNode(90);
    atBound["internalProperties"] = std::make_shared<net::object::ObjectMapObject>(two);
    PropertyMap aboveBound = NewNode(91);
    aboveBound["internalProperties"] = std::make_shared<net::object::ObjectMapObject>(three);
    EXPECT_EQ(CodeOf(CreateNode(m_admin, aboveBound)), codes::InvalidPropertySetting);
    EXPECT_GT(CreatedKey(CreateNode(m_admin, atBound)), 0);
    EXPECT_GT(CreatedKey(CreateNode(m_admin, NewNode(92))), 0);
    // Five nodes with the own three: the sixth is refused until one goes.
    EXPECT_EQ(CodeOf(CreateNode(m_admin, NewNode(93))), codes::InternalError);
    EXPECT_EQ(m_directory->GetNodeCount(), 5U);
}

TEST_F(DirectoryServiceTest, NodeRoomSearchesRunUnderTheSearchBounds)
{
    nolva::test::LogCapture log;
    const auto answerBytes = [](const std::shared_ptr<Object>& answer)
    {
        std::vector<char> bytes;
        EXPECT_TRUE(EncodePayload(answer.get(), bytes));
        return bytes.size();
    };
    // Ten rooms with names of 1 000 bytes on two nodes; the answer bound holds about four of them.
    constexpr std::size_t kRooms = 10;
    const auto roomOf = [](long long id)
    {
        CustomizableMatchRoom room = Room(id, 4, 1);
        room.m_name = std::make_shared<net::object::StringObject>(std::string(1000, 'a'));
        return room;
    };
    for (std::size_t i = 1; i <= kRooms; ++i)
    {
        m_directory->OnRoomChanged(i % 2 == 0 ? Transport::kRoomTcp : Transport::kRoomReliableUdp,
                                   roomOf(static_cast<long long>(i)), false);
    }
    const std::size_t whole = answerBytes(SearchRooms(nullptr));
    DirectoryServiceConfig config;
    config.m_search.m_maxAnswerBytes = whole / 2;
    Reset(config);
    for (std::size_t i = 1; i <= kRooms; ++i)
    {
        m_directory->OnRoomChanged(i % 2 == 0 ? Transport::kRoomTcp : Transport::kRoomReliableUdp,
                                   roomOf(static_cast<long long>(i)), false);
    }
    const std::shared_ptr<Object> cut = SearchRooms(nullptr);
    const auto response = Read<NodeRoomSearchResponse>(cut);
    ASSERT_NE(response, nullptr);
    const std::size_t found = response->m_nodeRooms.m_value.size();
    EXPECT_GT(found, 2U);
    EXPECT_LT(found, kRooms / 2 + 1);
    // Both nodes are named by the rooms kept, each once.
    EXPECT_EQ(response->m_nodes.m_value.size(), 2U);
    EXPECT_LE(answerBytes(cut), whole / 2);
    EXPECT_TRUE(
        log.Contains("node-room search id 6 answered with " + std::to_string(found) + " of 10 records"));

    // The condition's bounds, the same for the search and the count.
    auto tooMany = std::make_shared<filter::Or>();
    for (std::size_t i = 0; i < config.m_search.m_maxConditions; ++i)
    {
        tooMany->m_conditions.push_back(FieldEquals("capacity", ToObject(static_cast<int>(i))));
    }
    auto atBound = std::make_shared<filter::Or>(tooMany->m_conditions);
    atBound->m_conditions.pop_back();
    struct Case
    {
        const char* name;
        std::shared_ptr<filter::Condition> condition;
        std::int32_t code;
    };
    const std::string longest(config.m_search.m_maxPatternBytes - 3, 'a');
    const Case cases[] = {
        {"conditions at the bound", atBound, 0},
        {"conditions one past", tooMany, codes::InvalidPropertySetting},
        {"pattern at the bound", ConditionBuilder::Create()->Where("name")->Contains(longest)->Build(), 0},
        {"pattern one past", ConditionBuilder::Create()->Where("name")->Contains(longest + "a")->Build(),
         codes::InvalidPropertySetting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CodeOf(SearchRooms(c.condition)), c.code);
        EXPECT_EQ(Count(NodeRoomClass(), c.condition) < 0 ? codes::InvalidPropertySetting : 0, c.code);
    }
}

TEST_F(DirectoryServiceTest, FaultHooksBendTheAnswers)
{
    m_directory->OnRoomChanged(Transport::kRoomTcp, Room(1, 4, 1), false);
    DirectoryService::Faults faults;
    faults.m_nodesOfAnotherClass = true;
    m_directory->SetFaults(faults);
    const auto plain = Read<core_message::SearchResponse>(SearchNodes(m_user));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->m_modelCollection.m_value.size(), 3U);
    for (const auto& model : plain->m_modelCollection.m_value)
    {
        EXPECT_EQ(model->GetMetaClass(), MetaClassT<MatchServerNode>::GetInstance());
        EXPECT_FALSE(std::dynamic_pointer_cast<MatchServerNode>(model)->m_protocol.empty());
    }
    faults = {};
    faults.m_roomsWithoutNodes = true;
    m_directory->SetFaults(faults);
    const auto orphans = Read<NodeRoomSearchResponse>(SearchRooms(nullptr));
    ASSERT_NE(orphans, nullptr);
    EXPECT_EQ(orphans->m_nodeRooms.m_value.size(), 1U);
    EXPECT_TRUE(orphans->m_nodes.m_value.empty());
    faults = {};
    faults.m_swappedParameterClasses = true;
    m_directory->SetFaults(faults);
    const auto swapped = Read<NodeRoomSearchResponse>(SearchRooms(nullptr));
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->m_parameterClasses,
              (std::vector<const net::object::MetaClass*>{NodeRoomClass(), NodeClass()}));
    m_directory->SetFaults({});
    const auto normal = Read<NodeRoomSearchResponse>(SearchRooms(nullptr));
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->m_nodes.m_value.size(), 1U);
}

} // namespace
} // namespace nolva::devserver::test
