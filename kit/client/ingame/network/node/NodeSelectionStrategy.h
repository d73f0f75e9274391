// Picks the room server (node) on which a room is to be made: searches the master server's directory for
// nodes, keeps the customizable match nodes of the answer and lets Select choose one of them.
//
// Ownership: an instance must be owned by a shared pointer; SearchAndSelect on any other instance throws
// std::bad_weak_ptr before anything is sent. A pending search holds the strategy weakly: when it is gone
// by the answer, a successful search reports no choice (null) and a failure still reaches its callback.
// Threads: game thread only, like the node client whose answers drive it.
#pragma once

#include "client/core/CRUDClient.h"
#include "client/ingame/network/FailureEventArgs.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nolva::client::ingame::network::node
{

using NodePtr = std::shared_ptr<match::node::model::CustomizableMatchServerNode>;

class NodeSelectionStrategy : public std::enable_shared_from_this<NodeSelectionStrategy>
{
public:
    // The chosen node, null for none.
    using SelectCallback = std::function<void(NodePtr)>;
    using FailureCallback = std::function<void(RequestFailedEventArgs)>;

    NodeSelectionStrategy() = default;
    virtual ~NodeSelectionStrategy() = default;
    NodeSelectionStrategy(const NodeSelectionStrategy&) = delete;
    NodeSelectionStrategy& operator=(const NodeSelectionStrategy&) = delete;

    // Null for no choice; the nodes may be empty.
    virtual NodePtr Select(const std::vector<NodePtr>& nodes) = 0;

    // Searches at most m_searchLimit nodes of the client's model class (offset 0, m_searchCondition, no
    // order, no time-out). Answers through exactly one callback: the selection (null when the answer
    // holds no node of the customizable class) or the failure (the failure's code, category Client). An
    // empty callback is skipped; an empty node client fails at once with 11 (ConnectionError).
    virtual void SearchAndSelect(const std::shared_ptr<core::CRUDClient>& nodeClient,
                                 SelectCallback onSelected, FailureCallback onFailure);

    const std::int32_t m_searchLimit = 10;
    const std::shared_ptr<core::model::manager::filter::Condition> m_searchCondition;
};

} // namespace nolva::client::ingame::network::node
