/*
 * Answers client requests about nodes and node rooms from two in-memory maps, each keyed by
 * numbers the directory hands out itself. RegisterHandlers routes requests to the methods here and
 * binds the refusals they answer with, so it has to run before a request is served. AddOwnNode
 * fills the node map, and the room callbacks rewrite or erase node-room records; a transport must
 * be listed before its rooms are reported, or those reports are dropped. A search passes
 * admission, selection, then ordering and paging, and copies the chosen records into the answer
 * until its byte budget is spent. A count stops after selection.
 */
#include "devserver/directory/DirectoryService.h"

#include "client/core/ServerUID.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/match/node/model/CustomizableNodeInfo.h"
#include "client/match/node/model/MatchServerNode.h"
#include "client/match/node/model/MatchServerNodeRoom.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "devserver/Answers.h"
#include "devserver/DevServerLog.h"
#include "devserver/directory/DirectoryClasses.h"
#include "devserver/store/RecordCopy.h"
#include "devserver/wire/AnswerBytes.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <algorithm>

namespace nolva::devserver
{

namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace node_model = client::match::node::model;
using directory::NodeClass;
using directory::NodeRoomClass;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;
using NodeModel = DirectoryService::NodeModel;
using NodeRoomModel = DirectoryService::NodeRoomModel;
using store::Fail;
using store::StoreError;

// Null doubles as the sign that a transport is no room listener; AddOwnNode relies on it to refuse
// the master transport.
const char* ProtocolName(Transport transport)
{
    switch (transport)
    {
    case Transport::kRoomTcp: return "TCP";
    case Transport::kRoomReliableUdp: return "UDP";
    case Transport::kRoomMultiPort: return "MULTIPORT";
    // Listed by name instead of under a default label, so that a compiler which warns about
    // unhandled enumerators can point out a new transport here.
    case Transport::kMasterTcp: break;
    }
    return nullptr;
}

// The own nodes' uids: one per room listener, fixed so that a client can tell them apart across restarts.
std::int64_t OwnUidOf(Transport transport) { return static_cast<std::int64_t>(transport); }

// What a search over the class answers with: admitted, then selected, ordered and paged as the store does.
StoreError SelectPage(const Connection& connection, const core_message::SearchMessage& request,
                      const MetaClass* modelClass, const store::ModelStore::Records& records,
                      const store::SearchBounds& bounds, store::ModelStore::Selection& selection)
{
    // Admission comes first, so a refused connection costs no scan of the records. Each later step
    // runs only if the one before succeeded, and the first failure is the one returned.
    StoreError failure = DirectoryAdmission(connection, false);
    if (!failure.Failed())
    {
        failure = store::ModelStore::Select(modelClass, request.m_condition, records, selection, &bounds);
    }
    if (!failure.Failed())
    {
        // Ordering has to precede the cut to offset and limit, and both work on the selection in
        // place: on return it holds just the page, no longer all the matches.
        failure = store::ModelStore::OrderAndPage(modelClass, request.m_order.get(), request.m_offset,
                                                  request.m_limit, selection);
    }
    return failure;
}

// Counts all the matches, because the selection is never ordered or paged here: where ten records
// match, a search with limit 3 answers with three of them and the count is still 10. Admission and
// the bounds on the condition apply as in a search.
std::shared_ptr<Object> CountOf(const Refusals& refusals, const Connection& connection,
                                const core_message::GetCountMessage& request, const MetaClass* modelClass,
                                const store::ModelStore::Records& records, const store::SearchBounds& bounds)
{
    store::ModelStore::Selection selection;
    StoreError failure = DirectoryAdmission(connection, false);
    if (!failure.Failed())
    {
        failure = store::ModelStore::Select(modelClass, request.m_condition, records, selection, &bounds);
    }
    if (failure.Failed())
    {
        return refusals.Refuse(request, failure);
    }
    auto response = AnswerTo<core_message::GetCountResponse>(request);
    response->m_count = static_cast<long long>(selection.size());
    return response;
}

} // namespace

DirectoryService::DirectoryService(DirectoryServiceConfig config) : m_config(std::move(config)) {}

// The handlers capture this object by pointer, so it must stay alive and in place for as long as
// the table can call them. A false result means at least one registration failed; the others were
// still attempted and are not undone.
bool DirectoryService::RegisterHandlers(HandlerTable& table)
{
    using core_message::CreateMessage;
    using core_message::DeleteByMessage;
    using core_message::DeleteMessage;
    using core_message::GetCountMessage;
    using core_message::GetMessage_;
    using core_message::SearchMessage;
    using core_message::SetByMessage;
    using core_message::SetMessage;
    constexpr Access kLogin = Access::kNeedsLogin;
    // Must be bound before RefuseEvery is called on it further down, and before any handler runs,
    // since the handlers build their refusals through it.
    m_refusals = Refusals(table);
    bool registered = true;
    // The table call is evaluated as the argument, before this body runs, so one failed
    // registration does not stop the following ones; the flag only remembers that a failure
    // happened.
    const auto add = [&](bool added) { registered = added && registered; };
    const MetaClass* node = NodeClass();
    const MetaClass* nodeRoom = NodeRoomClass();
    add(table.Add<SearchMessage, core_message::SearchFailedResponse>(
        node, kLogin, [this](Connection& c, const SearchMessage& r) { return SearchNodes(c, r); }));
    add(table.Add<SearchMessage, core_message::SearchFailedResponse>(
        nodeRoom, kLogin, [this](Connection& c, const SearchMessage& r) { return SearchNodeRooms(c, r); }));
    add(table.Add<GetCountMessage, core_message::DefaultFailureMessage>(
        node, kLogin, [this](Connection& c, const GetCountMessage& r) { return CountNodes(c, r); }));
    add(table.Add<GetCountMessage, core_message::DefaultFailureMessage>(
        nodeRoom, kLogin, [this](Connection& c, const GetCountMessage& r) { return CountNodeRooms(c, r); }));
    add(table.Add<GetMessage_, core_message::DefaultFailureMessage>(
        node, kLogin, [this](Connection& c, const GetMessage_& r) { return GetNode(c, r); }));
    add(table.Add<CreateMessage, core_message::CreateFailedResponse>(
        node, kLogin, [this](Connection& c, const CreateMessage& r) { return CreateNode(c, r); }));
    add(table.Add<SetMessage, core_message::SetFailedResponse>(
        node, kLogin, [this](Connection& c, const SetMessage& r) { return SetNode(c, r); }));
    add(table.Add<SetByMessage, core_message::SetByFailedResponse>(
        node, kLogin, [this](Connection& c, const SetByMessage& r) { return SetNodesBy(c, r); }));
    add(table.Add<DeleteMessage, core_message::DeleteFailedResponse>(
        node, kLogin, [this](Connection& c, const DeleteMessage& r) { return DeleteNode(c, r); }));
    add(table.Add<DeleteByMessage, core_message::DeleteByFailedResponse>(
        node, kLogin, [this](Connection& c, const DeleteByMessage& r) { return DeleteNodesBy(c, r); }));
    // Node rooms are the room service's, and the other classes of the node family no directory record:
    // answered with 8, so that the record store never keeps such records apart from the directory.
    const MessageHandler refuse = m_refusals.RefuseEvery(codes::IncorrectMessageType);
    // These eight request classes times five record classes make 40 pairs. Ten have handlers
    // above; the loop adds six refusals for node rooms and 24 for the other three classes, so each
    // pair is registered once. A new request class needs an entry here as well as its own handler.
    const MetaClass* requests[] = {
        MetaClassT<CreateMessage>::GetInstance(),   MetaClassT<GetMessage_>::GetInstance(),
        MetaClassT<GetCountMessage>::GetInstance(), MetaClassT<SetMessage>::GetInstance(),
        MetaClassT<SetByMessage>::GetInstance(),    MetaClassT<DeleteMessage>::GetInstance(),
        MetaClassT<DeleteByMessage>::GetInstance(), MetaClassT<SearchMessage>::GetInstance(),
    };
    const MetaClass* others[] = {MetaClassT<node_model::MatchServerNode>::GetInstance(),
                                 MetaClassT<node_model::MatchServerNodeRoom>::GetInstance(),
                                 MetaClassT<node_model::CustomizableNodeInfo>::GetInstance()};
    for (const MetaClass* request : requests)
    {
        // Search and count over node rooms already have real handlers, so adding the refusal would
        // register the same pair a second time. Comparing pointers is enough because the list
        // above is filled from the same GetInstance calls.
        const bool servedForRooms = request == MetaClassT<SearchMessage>::GetInstance() ||
                                    request == MetaClassT<GetCountMessage>::GetInstance();
        if (!servedForRooms)
        {
            add(table.Add(request, {nodeRoom}, kLogin, refuse));
        }
        for (const MetaClass* other : others)
        {
            add(table.Add(request, {other}, kLogin, refuse));
        }
    }
    return registered;
}

// All checks come before the first change to a member, so a false result leaves the directory as
// it was and uses up no key.
bool DirectoryService::AddOwnNode(Transport transport, const std::string& host, std::int32_t port)
{
    const char* protocol = ProtocolName(transport);
    if (protocol == nullptr || m_ownNodes.contains(transport))
    {
        return false;
    }
    auto node = std::make_shared<NodeModel>();
    node->m_uid = std::make_shared<client::core::ServerUID>(OwnUidOf(transport));
    // The uid is fixed per transport, so a node already in the map may hold it. Node rooms name
    // their node by uid alone and FindNode returns the first match, so a second holder would make
    // that link ambiguous.
    if (FindNode(node->m_uid.get()) != nullptr)
    {
        return false;
    }
    // A configured advertised host wins even when the caller passes a host; the argument counts
    // only when none is configured.
    node->m_host = !m_config.m_advertisedHost.empty() ? m_config.m_advertisedHost : host;
    node->m_port = port;
    node->m_protocol = protocol;
    node->m_type = 0;
    if (!m_config.m_authUrl.empty())
    {
        node->m_properties["authUrl"] = std::make_shared<net::object::StringObject>(m_config.m_authUrl);
    }
    node->m_primaryKey = m_nextNodeKey++;
    // Has to come before the emplace below, which moves the pointer out and leaves node empty. The
    // emplace itself may still read the key through node, because std::move is only a cast and the
    // object lives on inside the map.
    m_ownNodes[transport] = node->m_primaryKey;
    m_nodes.emplace(node->m_primaryKey, std::move(node));
    return true;
}

// Returns the stored record itself, not a copy, hence the const. The static cast holds because
// m_nodes contains NodeModel objects only.
std::shared_ptr<const DirectoryService::NodeModel> DirectoryService::GetOwnNode(Transport transport) const
{
    const auto own = m_ownNodes.find(transport);
    // An unlisted transport is turned into the end of m_nodes, so the one comparison below covers
    // both that case and a listed node whose record is gone.
    const auto found = own != m_ownNodes.end() ? m_nodes.find(own->second) : m_nodes.end();
    return found != m_nodes.end() ? std::static_pointer_cast<const NodeModel>(found->second) : nullptr;
}

// Walks all the nodes, as they are indexed by key and not by uid. The result is owned by m_nodes
// and is valid only until that record is erased or replaced.
const Object* DirectoryService::FindNode(const client::core::UID* uid) const
{
    for (const auto& [key, record] : m_nodes)
    {
        if (SameUid(static_cast<const NodeModel&>(*record).m_uid.get(), uid))
        {
            return record.get();
        }
    }
    return nullptr;
}

// Rooms

void DirectoryService::OnRoomChanged(Transport transport,
                                     const client::match::room::model::CustomizableMatchRoom& room,
                                     bool passwordProtected)
{
    const std::shared_ptr<const NodeModel> node = GetOwnNode(transport);
    if (node == nullptr)
    {
        // Only a listed room listener makes rooms; a room of another would name no node.
        return;
    }
    // Gives a room a key on its first report and finds the same key on later ones. If room 5 on
    // TCP is the first reported, it gets 1000000000001 and keeps it through every change; room 5
    // on UDP is a different pair and gets a key of its own.
    const auto place = m_roomKeys.try_emplace({transport, room.m_primaryKey}, m_nextNodeRoomKey);
    // The counter moves only when the pair was new; a mere change to a known room uses up no key.
    if (place.second)
    {
        ++m_nextNodeRoomKey;
    }
    auto record = std::make_shared<NodeRoomModel>();
    record->m_primaryKey = place.first->second;
    // The uid is the room's only link to its node: a node-room search resolves it again through
    // FindNode for each room it returns.
    record->m_nodeUid = node->m_uid;
    record->m_roomId = room.m_primaryKey;
    record->m_capacity = room.m_capacity;
    record->m_memberCount = room.m_memberCount;
    record->m_isPasswordProtected = passwordProtected;
    record->m_isJoinable = room.m_isJoinable;
    record->m_state = room.m_state;
    // The name is optional and must be checked before it is read; the text goes into a new
    // StringObject, so the record does not share the room's.
    if (room.m_name != nullptr)
    {
        record->m_name = std::make_shared<net::object::StringObject>(room.m_name->m_value);
    }
    record->m_key1 = room.m_key1;
    record->m_key2 = room.m_key2;
    record->m_key3 = room.m_key3;
    record->m_key4 = room.m_key4;
    record->m_key5 = room.m_key5;
    record->m_key6 = room.m_key6;
    record->m_key7 = room.m_key7;
    record->m_key8 = room.m_key8;
    record->m_stringKey = room.m_stringKey;
    // The room service replaces a room's values rather than changing them, so sharing them is safe; every
    // answer copies them anyway.
    record->m_properties = room.m_properties;
    // The whole record is replaced instead of being updated field by field, so nothing from the
    // room's previous state can linger.
    m_nodeRooms[record->m_primaryKey] = std::move(record);
}

// Does nothing for a room without a key, which includes rooms whose reports were dropped because
// their transport was not listed.
void DirectoryService::OnRoomRemoved(Transport transport, std::int64_t roomId)
{
    const auto found = m_roomKeys.find({transport, roomId});
    if (found != m_roomKeys.end())
    {
        // The record goes first because its key is read through the iterator that the next line
        // invalidates. With the pair forgotten, the same room id reported again gets a new key.
        m_nodeRooms.erase(found->second);
        m_roomKeys.erase(found);
    }
}

// Searches and counts

DirectoryService::Answer DirectoryService::SearchNodes(Connection& connection,
                                                       const core_message::SearchMessage& request)
{
    store::ModelStore::Selection selection;
    if (const StoreError failure =
            SelectPage(connection, request, NodeClass(), m_nodes, m_config.m_search, selection);
        failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    auto response = AnswerTo<core_message::SearchResponse>(request);
    // The budget covers the answer as a whole, so one instance is kept across the loop and asked
    // before each record is added.
    AnswerBytes bytes(*response, 1, m_config.m_search.m_maxAnswerBytes);
    for (const auto& [key, record] : selection)
    {
        std::size_t encoded = 0;
        std::shared_ptr<Object> copy = store::CopyRecord(*record, encoded);
        // The plain node gets only the fields assigned here, so the custom properties are left
        // out. It shares its uid with the stored record, which is why it is copied once more. That
        // copy does not update encoded, so the budget is still charged the size of the stored
        // record.
        if (m_faults.m_nodesOfAnotherClass && copy != nullptr)
        {
            const auto& node = static_cast<const NodeModel&>(*record);
            auto plain = std::make_shared<node_model::MatchServerNode>();
            plain->m_uid = node.m_uid;
            plain->m_host = node.m_host;
            plain->m_port = node.m_port;
            plain->m_protocol = node.m_protocol;
            plain->m_type = node.m_type;
            plain->m_primaryKey = node.m_primaryKey;
            copy = store::CopyRecord(*plain);
        }
        // One failed copy refuses the whole search and drops what was gathered, so a client never
        // takes a list with a silent gap for a full one.
        if (copy == nullptr)
        {
            return m_refusals.Refuse(request, Fail(codes::InternalError, "a node could not be copied"));
        }
        // Stops at the first record that does not fit instead of trying smaller ones after it, so
        // the answer is an unbroken start of the page. If the third of five does not fit, two are
        // returned, the log gets 2 and 5, and the request still succeeds.
        if (!bytes.Take(encoded))
        {
            bytes.LogCut("node search", request.m_requestId, response->m_modelCollection.m_value.size(),
                         selection.size());
            break;
        }
        response->m_modelCollection.m_value.push_back(std::move(copy));
    }
    return response;
}

DirectoryService::Answer DirectoryService::SearchNodeRooms(Connection& connection,
                                                           const core_message::SearchMessage& request)
{
    store::ModelStore::Selection selection;
    if (const StoreError failure =
            SelectPage(connection, request, NodeRoomClass(), m_nodeRooms, m_config.m_search, selection);
        failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    // Built by hand because this answer names two parameter classes of its own, where AnswerTo
    // would carry over those of the request.
    auto response = std::make_shared<client::node::message::NodeRoomSearchResponse>();
    response->m_requestId = request.m_requestId;
    response->m_parameterClasses = {NodeClass(), NodeRoomClass()};
    if (m_faults.m_swappedParameterClasses)
    {
        std::swap(response->m_parameterClasses[0], response->m_parameterClasses[1]);
    }
    AnswerBytes bytes(*response, 2, m_config.m_search.m_maxAnswerBytes);
    // Nodes already in the answer, compared by address. That works because FindNode returns
    // pointers into m_nodes and nothing in the loop changes that map.
    std::vector<const Object*> named;
    for (const auto& [key, record] : selection)
    {
        std::size_t encoded = 0;
        std::shared_ptr<Object> copy = store::CopyRecord(*record, encoded);
        if (copy == nullptr)
        {
            return m_refusals.Refuse(request, Fail(codes::InternalError, "a node room could not be copied"));
        }
        // Null when no node holds the uid any more; the room is then still returned, just without
        // a node.
        const Object* node = FindNode(static_cast<const NodeRoomModel&>(*record).m_nodeUid.get());
        std::shared_ptr<Object> nodeCopy;
        if (node != nullptr && !m_faults.m_roomsWithoutNodes &&
            std::find(named.begin(), named.end(), node) == named.end())
        {
            std::size_t nodeBytes = 0;
            nodeCopy = store::CopyRecord(*node, nodeBytes);
            if (nodeCopy == nullptr)
            {
                return m_refusals.Refuse(request, Fail(codes::InternalError, "a node could not be copied"));
            }
            // Room and node are charged as one amount. For two rooms of 100 bytes on one node of
            // 50, the first asks for 150 and the second for 100, because the node is already in
            // the answer.
            encoded += nodeBytes;
        }
        // A room goes with the node it names first, or not at all.
        if (!bytes.Take(encoded))
        {
            bytes.LogCut("node-room search", request.m_requestId, response->m_nodeRooms.m_value.size(),
                         selection.size());
            break;
        }
        // The node is marked as named only once the budget has accepted it, so the list matches
        // the nodes really in the answer.
        if (nodeCopy != nullptr)
        {
            named.push_back(node);
            response->m_nodes.m_value.push_back(std::move(nodeCopy));
        }
        response->m_nodeRooms.m_value.push_back(std::move(copy));
    }
    return response;
}

// Uses the same records, class and bounds as SearchNodes, so both agree on which nodes match a
// condition and on which conditions are refused.
DirectoryService::Answer DirectoryService::CountNodes(Connection& connection,
                                                      const core_message::GetCountMessage& request)
{
    return CountOf(m_refusals, connection, request, NodeClass(), m_nodes, m_config.m_search);
}

DirectoryService::Answer DirectoryService::CountNodeRooms(Connection& connection,
                                                          const core_message::GetCountMessage& request)
{
    return CountOf(m_refusals, connection, request, NodeRoomClass(), m_nodeRooms, m_config.m_search);
}

// Node records

DirectoryService::Answer DirectoryService::GetNode(Connection& connection,
                                                   const core_message::GetMessage_& request)
{
    // An admission failure takes precedence over an unknown key, so a connection that is not
    // admitted cannot learn from the answer whether a node exists.
    StoreError failure = DirectoryAdmission(connection, false);
    const auto found = m_nodes.find(request.m_primaryKey);
    if (!failure.Failed() && found == m_nodes.end())
    {
        failure = Fail(codes::ModelNotFound, "no node " + std::to_string(request.m_primaryKey));
    }
    // The iterator may be dereferenced only because a missing key has already been turned into a
    // failure above; asking for key 7 with no such node ends in "no node 7" and never reaches the
    // copy.
    std::shared_ptr<Object> copy = !failure.Failed() ? store::CopyRecord(*found->second) : nullptr;
    // A null copy also results from an earlier failure, so this check must not overwrite that one
    // with an internal error.
    if (!failure.Failed() && copy == nullptr)
    {
        failure = Fail(codes::InternalError, "a node could not be copied");
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    auto response = AnswerTo<core_message::GetResponse>(request);
    response->m_model = std::move(copy);
    return response;
}

} // namespace nolva::devserver
