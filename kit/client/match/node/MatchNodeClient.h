// The node client of the match service: node-room searches and counts restricted to rooms that can still
// be joined (not full and marked joinable), and the condition that says so.
#pragma once

#include "client/core/model/manager/filter/And.h"
#include "client/node/NodeClient.h"

#include <cstdint>
#include <memory>

namespace nolva::client::match
{

class MatchNodeClient : public client::node::NodeClient
{
public:
    using client::node::NodeClient::NodeClient;

    // The message forms change the caller's message in place: its condition becomes the joinable one, or
    // the joinable one and the old one.
    virtual void
    SearchJoinableNodeRooms(std::shared_ptr<core::message::SearchMessage> message,
                            TypedCallback<client::node::message::NodeRoomSearchResponse> onSuccess,
                            FailureCallback onFailure, Timeout timeout);
    virtual void
    SearchJoinableNodeRooms(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                            std::int32_t limit, std::int32_t offset,
                            TypedCallback<client::node::message::NodeRoomSearchResponse> onSuccess,
                            FailureCallback onFailure, Timeout timeout);
    virtual void
    SearchJoinableNodeRooms(std::int32_t limit, std::int32_t offset,
                            TypedCallback<client::node::message::NodeRoomSearchResponse> onSuccess,
                            FailureCallback onFailure, Timeout timeout);
    // Counts through GetNodeCount.
    virtual void GetJoinableNodeRoomCount(std::shared_ptr<core::message::GetCountMessage> message,
                                          TypedCallback<core::message::GetCountResponse> onSuccess,
                                          FailureCallback onFailure, Timeout timeout);
    virtual void GetJoinableNodeRoomCount(std::shared_ptr<Condition> condition,
                                          TypedCallback<core::message::GetCountResponse> onSuccess,
                                          FailureCallback onFailure, Timeout timeout);
    virtual void GetJoinableNodeRoomCount(TypedCallback<core::message::GetCountResponse> onSuccess,
                                          FailureCallback onFailure, Timeout timeout);

    // A new And of the joinable condition and the given one (shared, not copied), in that order.
    virtual std::shared_ptr<core::model::manager::filter::And>
    MakeJoinableCondition(std::shared_ptr<Condition> condition);
    // A new And: capacity differs from memberCount, and isJoinable equals true.
    virtual std::shared_ptr<core::model::manager::filter::And> GetJoinableCondition();

private:
    std::shared_ptr<Condition> Joinable(std::shared_ptr<Condition> condition);
};

} // namespace nolva::client::match
