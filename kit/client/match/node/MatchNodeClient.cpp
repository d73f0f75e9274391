/*
 * Narrows node-room searches and counts to rooms that can still be joined. The shorter overloads
 * build a message or fill in empty arguments and pass it on, until the message overload rewrites
 * the condition and calls the node client's ordinary search or count. Callbacks and timeout are
 * moved along unchanged, so a result reaches the caller directly.
 */
#include "client/match/node/MatchNodeClient.h"

#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/Value.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::client::match
{

namespace m = core::message;
namespace filter = core::model::manager::filter;

// A null condition gives the joinable test alone, so no null entry ends up inside an And.
std::shared_ptr<MatchNodeClient::Condition> MatchNodeClient::Joinable(std::shared_ptr<Condition> condition)
{
    if (condition != nullptr)
    {
        return MakeJoinableCondition(std::move(condition));
    }
    return GetJoinableCondition();
}

void MatchNodeClient::SearchJoinableNodeRooms(
    std::shared_ptr<m::SearchMessage> message,
    TypedCallback<client::node::message::NodeRoomSearchResponse> onSuccess, FailureCallback onFailure,
    Timeout timeout)
{
    // Changes the caller's message, which must not be null. Sending the same message twice nests
    // the test: c becomes And [joinable, c], then And [joinable, And [joinable, c]], which selects
    // the same rooms but grows each time.
    message->m_condition = Joinable(std::move(message->m_condition));
    SearchNodeRooms(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchNodeClient::SearchJoinableNodeRooms(
    std::shared_ptr<Condition> condition, std::shared_ptr<Order> order, std::int32_t limit,
    std::int32_t offset, TypedCallback<client::node::message::NodeRoomSearchResponse> onSuccess,
    FailureCallback onFailure, Timeout timeout)
{
    SearchJoinableNodeRooms(MakeNodeRoomSearch(std::move(condition), std::move(order), limit, offset),
                            std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchNodeClient::SearchJoinableNodeRooms(
    std::int32_t limit, std::int32_t offset,
    TypedCallback<client::node::message::NodeRoomSearchResponse> onSuccess, FailureCallback onFailure,
    Timeout timeout)
{
    SearchJoinableNodeRooms(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure),
                            std::move(timeout));
}

void MatchNodeClient::GetJoinableNodeRoomCount(std::shared_ptr<m::GetCountMessage> message,
                                               TypedCallback<m::GetCountResponse> onSuccess,
                                               FailureCallback onFailure, Timeout timeout)
{
    message->m_condition = Joinable(std::move(message->m_condition));
    GetNodeCount(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

void MatchNodeClient::GetJoinableNodeRoomCount(std::shared_ptr<Condition> condition,
                                               TypedCallback<m::GetCountResponse> onSuccess,
                                               FailureCallback onFailure, Timeout timeout)
{
    // The message carries the class to count, here the node-room class. The condition goes in as
    // given, null included, because the message overload adds the joinable test; adding it here
    // too would double it.
    auto count = std::make_shared<m::GetCountMessage>(m_nodeRoomClass);
    count->m_condition = std::move(condition);
    GetJoinableNodeRoomCount(std::move(count), std::move(onSuccess), std::move(onFailure),
                             std::move(timeout));
}

void MatchNodeClient::GetJoinableNodeRoomCount(TypedCallback<m::GetCountResponse> onSuccess,
                                               FailureCallback onFailure, Timeout timeout)
{
    // The empty pointer is typed on purpose: a bare nullptr would fit both the message and the
    // condition overload and not compile.
    GetJoinableNodeRoomCount(std::shared_ptr<Condition>(), std::move(onSuccess), std::move(onFailure),
                             std::move(timeout));
}

std::shared_ptr<filter::And> MatchNodeClient::MakeJoinableCondition(std::shared_ptr<Condition> condition)
{
    return std::make_shared<filter::And>(
        filter::ConditionVector{GetJoinableCondition(), std::move(condition)});
}

std::shared_ptr<filter::And> MatchNodeClient::GetJoinableCondition()
{
    // Compares two fields of the same room, so no number is fixed here: with capacity 4, a room of
    // 4 members is left out and one of 3 passes, provided isJoinable is true as well.
    auto notFull = std::make_shared<filter::NotEquals>(std::make_shared<filter::Field>("capacity"),
                                                       std::make_shared<filter::Field>("memberCount"));
    auto joinable = std::make_shared<filter::Equals>(
        std::make_shared<filter::Field>("isJoinable"),
        std::make_shared<filter::Value>(std::make_shared<net::object::BoolObject>(true)));
    return std::make_shared<filter::And>(filter::ConditionVector{std::move(notFull), std::move(joinable)});
}

} // namespace nolva::client::match
