// The directory's node records as a node administrator changes them: create, set, set-by, delete and
// delete-by, each refused whole or applied whole.
#include "devserver/directory/DirectoryService.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteByResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/core/util/PropertyMap.h"
#include "client/node/error/NodeErrorCode.h"
#include "devserver/Answers.h"
#include "devserver/DevServerLog.h"
#include "devserver/directory/DirectoryClasses.h"
#include "devserver/store/RecordCopy.h"
#include "net/object/WrapperObjectImpl.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string_view>

namespace nolva::devserver
{

namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
using client::node::error::NodeErrorCode;
using directory::NodeClass;
using net::object::Object;
using NodeModel = DirectoryService::NodeModel;
using store::Fail;
using store::StoreError;

// Names as the property maps give them, without "m_".
constexpr std::string_view kNodeFields[] = {"uid", "host", "port", "protocol", "type"};
// The order counts: ApplyToNode takes index 0 for m_properties and index 1 for
// m_internalProperties.
constexpr std::string_view kNodeMaps[] = {"properties", "internalProperties"};

// Lets a request name a field either way: "m_host" and "host" both give "host". The result is a
// view into the argument, so it must not outlive that string.
std::string_view Bare(const std::string& name)
{
    const std::string_view view = name;
    return view.starts_with("m_") ? view.substr(2) : view;
}

// Null when the record could not be copied or when its copy is not a T; callers have to check.
template <class T>
std::shared_ptr<T> CopyOf(const Object& record)
{
    return std::dynamic_pointer_cast<T>(store::CopyRecord(record));
}

// A property map value replaced whole: a string-keyed map (nil entries dropped) or nil for none.
StoreError ReplaceMap(client::core::util::PropertyMap& target, const std::shared_ptr<Object>& value,
                      std::string_view name, std::size_t maxEntries)
{
    // Cleared before the value is checked, so a failure leaves the target empty or half filled.
    // That is harmless only because the target belongs to a working copy, which ApplyToNode drops
    // on failure.
    target.clear();
    if (value == nullptr)
    {
        return {};
    }
    const auto* map = dynamic_cast<const net::object::ObjectMapObject*>(value.get());
    if (map == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "\"" + std::string(name) + "\" takes a map");
    }
    // Keys are checked even where the entry is nil, so one key that is not a string refuses the
    // whole map.
    for (const auto& [key, entry] : map->m_value)
    {
        const auto* text = dynamic_cast<const net::object::StringObject*>(key.get());
        if (text == nullptr)
        {
            return Fail(codes::InvalidPropertySetting,
                        "a key of \"" + std::string(name) + "\" is not a text");
        }
        if (entry != nullptr)
        {
            target[text->m_value] = entry;
        }
    }
    // Counted after nil entries are dropped: with a limit of 2, a map of three entries of which
    // one is nil still passes.
    if (target.size() > maxEntries)
    {
        return Fail(codes::InvalidPropertySetting,
                    "more than " + std::to_string(maxEntries) + " entries in \"" + std::string(name) + "\"");
    }
    return {};
}

// The properties applied to a working copy of a node; the copy is then detached from the request's objects.
StoreError ApplyToNode(const NodeModel& current, const client::core::util::PropertyMap& properties,
                       std::size_t maxEntries, std::shared_ptr<NodeModel>& changed)
{
    // Changes go to a copy, so a property refused halfway leaves the listed node as it was.
    std::shared_ptr<NodeModel> working = CopyOf<NodeModel>(current);
    if (working == nullptr)
    {
        return Fail(codes::InternalError, "a node could not be copied");
    }
    for (const auto& [name, value] : properties)
    {
        const std::string_view bare = Bare(name);
        if (bare == "primaryKey")
        {
            return Fail(codes::InvalidPropertySetting, "\"primaryKey\" is the server's");
        }
        // The two maps are handled apart from the plain fields because their keys and size need
        // checks of their own, and nil means an empty map here.
        if (bare == kNodeMaps[0] || bare == kNodeMaps[1])
        {
            StoreError failure =
                ReplaceMap(bare == kNodeMaps[0] ? working->m_properties : working->m_internalProperties,
                           value, bare, maxEntries);
            if (failure.Failed())
            {
                return failure;
            }
            continue;
        }
        // Only names in kNodeFields go on to the lookup by name, so other members of the model
        // class cannot be set through a request.
        if (std::find(std::begin(kNodeFields), std::end(kNodeFields), bare) == std::end(kNodeFields))
        {
            return Fail(codes::NoSuchProperty, "no settable property \"" + std::string(bare) + "\"");
        }
        if (bare == "uid" && value == nullptr)
        {
            return Fail(codes::InvalidPropertySetting, "a node needs a uid");
        }
        const std::shared_ptr<Object> target = working;
        // The class knows its members with the "m_" that Bare removed, so it is put back: "port"
        // and "m_port" both update "m_port". A value of the wrong type comes back as Rejected and
        // is answered as an invalid setting, not as an unknown property.
        switch (
            client::core::util::UpdatePropertyByName(target, NodeClass(), "m_" + std::string(bare), value))
        {
        case client::core::util::PropertyUpdate::NotFound:
            return Fail(codes::NoSuchProperty, "no property \"" + std::string(bare) + "\"");
        case client::core::util::PropertyUpdate::Rejected:
            return Fail(codes::InvalidPropertySetting,
                        "a value that does not fit \"" + std::string(bare) + "\"");
        default: break;
        }
    }
    // Catches a create request that names no uid at all: it starts from an empty NodeModel, and
    // the nil check in the loop only sees a uid that was sent.
    if (working->m_uid == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "a node needs a uid");
    }
    // The second copy is needed because ReplaceMap stores the request's own entry objects in the
    // working node. It also shows, before anything is listed, that the node can be copied again
    // for answers.
    changed = CopyOf<NodeModel>(*working);
    if (changed == nullptr)
    {
        return Fail(codes::InvalidPropertySetting, "the node cannot be written to the object stream");
    }
    return {};
}

// Keeps the selection's order, which is then the order of the models or keys in the answer.
std::vector<std::int64_t> KeysOf(const store::ModelStore::Selection& selection)
{
    std::vector<std::int64_t> keys;
    keys.reserve(selection.size());
    for (const auto& entry : selection)
    {
        keys.push_back(entry.first);
    }
    return keys;
}

// The nodes a set-by or delete-by names, for a node administrator.
StoreError SelectForChange(const Connection& connection,
                           const std::shared_ptr<client::core::model::manager::filter::Condition>& condition,
                           const store::ModelStore::Records& nodes, store::ModelStore::Selection& selection)
{
    // Admission comes first, so a connection without the right is refused before its condition is
    // evaluated.
    StoreError failure = DirectoryAdmission(connection, true);
    if (!failure.Failed())
    {
        failure = store::ModelStore::Select(NodeClass(), condition, nodes, selection);
    }
    return failure;
}

} // namespace

// Each check runs only if those before it passed, so the first failure is the one answered. The
// key is taken and the node listed after the last check, so a refused create uses up no key.
DirectoryService::Answer DirectoryService::CreateNode(Connection& connection,
                                                      const core_message::CreateMessage& request)
{
    StoreError failure = DirectoryAdmission(connection, true);
    if (!failure.Failed() && m_nodes.size() >= m_config.m_maxNodes)
    {
        failure = Fail(codes::InternalError, std::to_string(m_nodes.size()) + " nodes listed already");
    }
    // Refusing at the largest value keeps the increment below from overflowing a signed integer.
    if (!failure.Failed() && m_nextNodeKey == std::numeric_limits<std::int64_t>::max())
    {
        failure = Fail(codes::InternalError, "no node key left");
    }
    std::shared_ptr<NodeModel> node;
    if (!failure.Failed())
    {
        failure = ApplyToNode(NodeModel(), request.m_properties, m_config.m_maxPropertyEntries, node);
    }
    if (!failure.Failed())
    {
        // The node has no key yet, so 0 stands in for it. CheckUniqueUids leaves out listed nodes
        // whose key is among the changed ones, and therefore compares this node with every listed
        // node that has a key other than 0.
        failure = CheckUniqueUids({{0, node}});
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    node->m_primaryKey = m_nextNodeKey++;
    auto response = AnswerTo<core_message::CreateResponse>(request);
    // The answer gets its own copy, so it shares no object with the listed node.
    response->m_model = store::CopyRecord(*node);
    NOLVA_LOG_INFO(DevServerLogger(), "node " << node->m_primaryKey << " listed (" << node->m_protocol << " "
                                              << node->m_host << ":" << node->m_port << ")");
    // Comes last because the pointer is moved into the map and the lines above still read from it.
    m_nodes.emplace(node->m_primaryKey, std::move(node));
    return response;
}

// One own node among the keys refuses the whole change, so a set-by or delete-by whose condition
// also matches the server's own nodes changes nothing.
StoreError DirectoryService::CheckNotOwn(const std::vector<std::int64_t>& keys) const
{
    for (const auto& [transport, key] : m_ownNodes)
    {
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
        {
            return Fail(codes::PermissionDenied,
                        "node " + std::to_string(key) + " is one of the server's own");
        }
    }
    return {};
}

// Compares the nodes as they would be after the change, first with each other and then with the
// listed nodes that stay as they are. Entries must hold a node, since each pointer is followed
// unchecked.
StoreError DirectoryService::CheckUniqueUids(const Changed& changed) const
{
    for (std::size_t i = 0; i < changed.size(); ++i)
    {
        const client::core::UID* uid = changed[i].second->m_uid.get();
        // Setting a uid through a set-by that matches two nodes fails here, as both would receive
        // the same one.
        for (std::size_t j = i + 1; j < changed.size(); ++j)
        {
            if (SameUid(uid, changed[j].second->m_uid.get()))
            {
                return Fail(NodeErrorCode::NodeAlreadyExists, "two changed nodes would share a uid");
            }
        }
        for (const auto& [key, record] : m_nodes)
        {
            // A listed node that is being replaced is skipped, since its old uid goes away with
            // it. Setting node 3 to the uid it already has therefore passes, while giving it the
            // uid of an unchanged node 4 is refused.
            const bool replaced = std::any_of(changed.begin(), changed.end(),
                                              [key = key](const auto& entry) { return entry.first == key; });
            if (!replaced && SameUid(uid, static_cast<const NodeModel&>(*record).m_uid.get()))
            {
                return Fail(NodeErrorCode::NodeAlreadyExists,
                            "node " + std::to_string(key) + " has that uid already");
            }
        }
    }
    return {};
}

// Builds the changed nodes without touching m_nodes; the caller stores them once the whole call
// has succeeded. This is what makes a change of several nodes all or nothing.
StoreError DirectoryService::ChangeNodes(const std::vector<std::int64_t>& keys,
                                         const client::core::util::PropertyMap& properties,
                                         Changed& changed) const
{
    StoreError failure = CheckNotOwn(keys);
    for (std::size_t i = 0; i < keys.size() && !failure.Failed(); ++i)
    {
        const auto found = m_nodes.find(keys[i]);
        if (found == m_nodes.end())
        {
            return Fail(codes::ModelNotFound, "no node " + std::to_string(keys[i]));
        }
        std::shared_ptr<NodeModel> node;
        failure = ApplyToNode(static_cast<const NodeModel&>(*found->second), properties,
                              m_config.m_maxPropertyEntries, node);
        // On failure this appends a null node, but the loop then ends and the uid check is
        // skipped, so nothing follows the pointer. Callers must not use the list after a failure.
        changed.emplace_back(keys[i], std::move(node));
    }
    if (!failure.Failed())
    {
        failure = CheckUniqueUids(changed);
    }
    return failure;
}

DirectoryService::Answer DirectoryService::SetNode(Connection& connection,
                                                   const core_message::SetMessage& request)
{
    StoreError failure = DirectoryAdmission(connection, true);
    if (!failure.Failed() && !m_nodes.contains(request.m_primaryKey))
    {
        failure = Fail(codes::ModelNotFound, "no node " + std::to_string(request.m_primaryKey));
    }
    Changed changed;
    if (!failure.Failed())
    {
        failure = ChangeNodes({request.m_primaryKey}, request.m_properties, changed);
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    // One key went in, so a successful ChangeNodes leaves exactly one entry. The new node keeps
    // its primary key, because it was copied from the old one and ApplyToNode refuses to set that
    // property.
    m_nodes[request.m_primaryKey] = changed.front().second;
    auto response = AnswerTo<core_message::SetResponse>(request);
    response->m_primaryKey = request.m_primaryKey;
    return response;
}

DirectoryService::Answer DirectoryService::SetNodesBy(Connection& connection,
                                                      const core_message::SetByMessage& request)
{
    store::ModelStore::Selection selection;
    StoreError failure = SelectForChange(connection, request.m_filter, m_nodes, selection);
    Changed changed;
    if (!failure.Failed())
    {
        // A condition that matches nothing gives no keys, passes every check and is answered with
        // an empty list of models, not with a failure.
        failure = ChangeNodes(KeysOf(selection), request.m_properties, changed);
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    auto response = AnswerTo<core_message::SetByResponse>(request);
    for (auto& [key, node] : changed)
    {
        // Copied for the answer before the next line moves the node away.
        response->m_models.m_value.push_back(store::CopyRecord(*node));
        m_nodes[key] = std::move(node);
    }
    return response;
}

DirectoryService::Answer DirectoryService::DeleteNode(Connection& connection,
                                                      const core_message::DeleteMessage& request)
{
    StoreError failure = DirectoryAdmission(connection, true);
    if (!failure.Failed() && !m_nodes.contains(request.m_primaryKey))
    {
        failure = Fail(codes::ModelNotFound, "no node " + std::to_string(request.m_primaryKey));
    }
    // Existence is checked before ownership, so an unknown key is answered with ModelNotFound.
    if (!failure.Failed())
    {
        failure = CheckNotOwn({request.m_primaryKey});
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    m_nodes.erase(request.m_primaryKey);
    NOLVA_LOG_INFO(DevServerLogger(), "node " << request.m_primaryKey << " removed");
    auto response = AnswerTo<core_message::DeleteResponse>(request);
    response->m_primaryKey = request.m_primaryKey;
    return response;
}

DirectoryService::Answer DirectoryService::DeleteNodesBy(Connection& connection,
                                                         const core_message::DeleteByMessage& request)
{
    store::ModelStore::Selection selection;
    StoreError failure = SelectForChange(connection, request.m_condition, m_nodes, selection);
    // The keys are copied out before anything is erased, so the loop below does not walk a
    // container that its own erasing changes. After a failed selection they go unused.
    const std::vector<std::int64_t> keys = KeysOf(selection);
    if (!failure.Failed())
    {
        // Checked for all keys before the first erase, since a node erased by then could not be
        // brought back.
        failure = CheckNotOwn(keys);
    }
    if (failure.Failed())
    {
        return m_refusals.Refuse(request, failure);
    }
    auto response = AnswerTo<core_message::DeleteByResponse>(request);
    for (const std::int64_t key : keys)
    {
        m_nodes.erase(key);
        response->m_primaryKeys.push_back(key);
    }
    return response;
}

} // namespace nolva::devserver
