/*
 * Sends the node directory's record requests and node-room searches. Every public request ends in
 * SendNodeRequest, which pairs the operation's two own handlers with the caller's two callbacks
 * and passes all of them to the inherited SendRequest. The query form of the search first builds a
 * message and then joins the path of the message form. The only state kept here is the node-room
 * class, which is fixed at construction.
 */
#include "client/node/NodeClient.h"

namespace nolva::client::node
{

namespace m = core::message;

// The definition can stay in this source file because the template is private and its callers are
// all below; a call from another source file would need it in the header. T fixes the response
// class for the handler and the caller's callback alike, so a mismatched pair does not compile.
template <class T>
void NodeClient::SendNodeRequest(std::shared_ptr<net::object::Object> message,
                                 void (NodeClient::*onResponse)(Result<T>),
                                 void (NodeClient::*onFailed)(FailureResult), TypedCallback<T> onSuccess,
                                 FailureCallback onFailure, Timeout timeout)
{
    // Plain this: the request client runs handlers only while the client exists.
    SendRequest<T>(
        true, std::move(message),
        [this, onResponse](Result<T> result) { (this->*onResponse)(std::move(result)); },
        std::move(onSuccess),
        [this, onFailed](FailureResult result) { (this->*onFailed)(std::move(result)); },
        std::move(onFailure), std::move(timeout));
}

// The node requests share one pattern: the message goes on unchanged, and only the response type
// and the handler pair differ. A new operation needs its own pair, or its results would reach
// another operation's overrides.
void NodeClient::CreateNode(std::shared_ptr<m::CreateMessage> message,
                            TypedCallback<m::CreateResponse> onSuccess, FailureCallback onFailure,
                            Timeout timeout)
{
    SendNodeRequest<m::CreateResponse>(std::move(message), &NodeClient::OnCreateNodeResponse,
                                       &NodeClient::OnCreateNodeFailed, std::move(onSuccess),
                                       std::move(onFailure), std::move(timeout));
}

void NodeClient::GetNode(std::shared_ptr<m::GetMessage_> message, TypedCallback<m::GetResponse> onSuccess,
                         FailureCallback onFailure, Timeout timeout)
{
    SendNodeRequest<m::GetResponse>(std::move(message), &NodeClient::OnGetNodeResponse,
                                    &NodeClient::OnGetNodeFailed, std::move(onSuccess), std::move(onFailure),
                                    std::move(timeout));
}

// The count covers whatever the message asks for; the node class is not filled in here. That lets
// MatchNodeClient count joinable rooms through this request, and those results reach the node
// count handlers too.
void NodeClient::GetNodeCount(std::shared_ptr<m::GetCountMessage> message,
                              TypedCallback<m::GetCountResponse> onSuccess, FailureCallback onFailure,
                              Timeout timeout)
{
    SendNodeRequest<m::GetCountResponse>(std::move(message), &NodeClient::OnGetNodeCountResponse,
                                         &NodeClient::OnGetNodeCountFailed, std::move(onSuccess),
                                         std::move(onFailure), std::move(timeout));
}

void NodeClient::SetNode(std::shared_ptr<m::SetMessage> message, TypedCallback<m::SetResponse> onSuccess,
                         FailureCallback onFailure, Timeout timeout)
{
    SendNodeRequest<m::SetResponse>(std::move(message), &NodeClient::OnSetNodeResponse,
                                    &NodeClient::OnSetNodeFailed, std::move(onSuccess), std::move(onFailure),
                                    std::move(timeout));
}

// Has its own handlers, so an override of OnSetNodeResponse does not see the results of this form.
void NodeClient::SetNodeBy(std::shared_ptr<m::SetByMessage> message,
                           TypedCallback<m::SetByResponse> onSuccess, FailureCallback onFailure,
                           Timeout timeout)
{
    SendNodeRequest<m::SetByResponse>(std::move(message), &NodeClient::OnSetNodeByResponse,
                                      &NodeClient::OnSetNodeByFailed, std::move(onSuccess),
                                      std::move(onFailure), std::move(timeout));
}

void NodeClient::DeleteNode(std::shared_ptr<m::DeleteMessage> message,
                            TypedCallback<m::DeleteResponse> onSuccess, FailureCallback onFailure,
                            Timeout timeout)
{
    SendNodeRequest<m::DeleteResponse>(std::move(message), &NodeClient::OnDeleteNodeResponse,
                                       &NodeClient::OnDeleteNodeFailed, std::move(onSuccess),
                                       std::move(onFailure), std::move(timeout));
}

void NodeClient::DeleteNodeBy(std::shared_ptr<m::DeleteByMessage> message,
                              TypedCallback<m::DeleteByResponse> onSuccess, FailureCallback onFailure,
                              Timeout timeout)
{
    SendNodeRequest<m::DeleteByResponse>(std::move(message), &NodeClient::OnDeleteNodeByResponse,
                                         &NodeClient::OnDeleteNodeByFailed, std::move(onSuccess),
                                         std::move(onFailure), std::move(timeout));
}

// Calls the message form virtually, so a derived client that overrides that one also catches
// searches started here.
void NodeClient::SearchNodeRooms(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                                 std::int32_t limit, std::int32_t offset,
                                 TypedCallback<message::NodeRoomSearchResponse> onSuccess,
                                 FailureCallback onFailure, Timeout timeout)
{
    SearchNodeRooms(MakeNodeRoomSearch(std::move(condition), std::move(order), limit, offset),
                    std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

std::shared_ptr<m::SearchMessage> NodeClient::MakeNodeRoomSearch(std::shared_ptr<Condition> condition,
                                                                 std::shared_ptr<Order> order,
                                                                 std::int32_t limit,
                                                                 std::int32_t offset) const
{
    // The type parameter is the node-room class, not the node class that the generic requests of
    // the base work on.
    auto search = std::make_shared<m::SearchMessage>(m_nodeRoomClass);
    // Condition and order are shared with the caller, not cloned, so a later change to either
    // object shows in this message. Null pointers are stored as they are.
    search->m_condition = std::move(condition);
    search->m_order = std::move(order);
    // Limit and offset are stored without a range check: 20 and 40 arrive as 20 and 40, and a
    // negative value would go through too.
    search->m_limit = limit;
    search->m_offset = offset;
    return search;
}

void NodeClient::SearchNodeRooms(std::shared_ptr<m::SearchMessage> message,
                                 TypedCallback<message::NodeRoomSearchResponse> onSuccess,
                                 FailureCallback onFailure, Timeout timeout)
{
    // The parameter named message does not hide the namespace here, because a name before :: is
    // looked up only among namespaces, types and templates.
    SendNodeRequest<message::NodeRoomSearchResponse>(
        std::move(message), &NodeClient::OnSearchNodeRoomsResponse, &NodeClient::OnSearchNodeRoomsFailed,
        std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

// The handlers do nothing, so an override need not call the base version. The caller's callbacks
// are handed to SendRequest separately and do not depend on them.
void NodeClient::OnCreateNodeResponse(Result<m::CreateResponse>) {}
void NodeClient::OnCreateNodeFailed(FailureResult) {}
void NodeClient::OnGetNodeResponse(Result<m::GetResponse>) {}
void NodeClient::OnGetNodeFailed(FailureResult) {}
void NodeClient::OnGetNodeCountResponse(Result<m::GetCountResponse>) {}
void NodeClient::OnGetNodeCountFailed(FailureResult) {}
void NodeClient::OnSetNodeResponse(Result<m::SetResponse>) {}
void NodeClient::OnSetNodeFailed(FailureResult) {}
void NodeClient::OnSetNodeByResponse(Result<m::SetByResponse>) {}
void NodeClient::OnSetNodeByFailed(FailureResult) {}
void NodeClient::OnDeleteNodeResponse(Result<m::DeleteResponse>) {}
void NodeClient::OnDeleteNodeFailed(FailureResult) {}
void NodeClient::OnDeleteNodeByResponse(Result<m::DeleteByResponse>) {}
void NodeClient::OnDeleteNodeByFailed(FailureResult) {}
// Both forms of SearchNodeRooms report here, with nothing to tell which one started the search.
void NodeClient::OnSearchNodeRoomsResponse(Result<message::NodeRoomSearchResponse>) {}
void NodeClient::OnSearchNodeRoomsFailed(FailureResult) {}

} // namespace nolva::client::node
