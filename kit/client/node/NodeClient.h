// The request client of the master server's node directory: the node record requests and the node-room
// search, each with an own handler pair that a derived client may override, on top of the generic
// requests over the node class. It holds no model data; single-threaded like every request client.
#pragma once

#include "client/core/CRUDClient.h"
#include "client/node/message/NodeRoomSearchResponse.h"

#include <cstdint>
#include <memory>

namespace nolva::client::node
{

class NodeClient : public core::CRUDClient
{
public:
    template <class T>
    using Result = core::request::RequestResult<std::shared_ptr<T>>;
    using FailureResult = core::request::FailureResult;
    using FailureCallback = core::request::FailureCallback;
    using Timeout = core::request::RequestTimeout;
    using Condition = core::model::manager::filter::Condition;
    using Order = core::model::manager::filter::Order;

    // The node class becomes the CRUD model class; the node-room class the type parameter of node-room
    // searches.
    NodeClient(const net::object::MetaClass* nodeClass, const net::object::MetaClass* nodeRoomClass)
        : core::CRUDClient(nodeClass), m_nodeRoomClass(nodeRoomClass)
    {
    }

    // Each sends the caller's message (not null) reliably, the answer reaching the own handler of its
    // operation first; a response of another class fails with 8.
    virtual void CreateNode(std::shared_ptr<core::message::CreateMessage> message,
                            TypedCallback<core::message::CreateResponse> onSuccess, FailureCallback onFailure,
                            Timeout timeout);
    virtual void GetNode(std::shared_ptr<core::message::GetMessage_> message,
                         TypedCallback<core::message::GetResponse> onSuccess, FailureCallback onFailure,
                         Timeout timeout);
    virtual void GetNodeCount(std::shared_ptr<core::message::GetCountMessage> message,
                              TypedCallback<core::message::GetCountResponse> onSuccess,
                              FailureCallback onFailure, Timeout timeout);
    virtual void SetNode(std::shared_ptr<core::message::SetMessage> message,
                         TypedCallback<core::message::SetResponse> onSuccess, FailureCallback onFailure,
                         Timeout timeout);
    virtual void SetNodeBy(std::shared_ptr<core::message::SetByMessage> message,
                           TypedCallback<core::message::SetByResponse> onSuccess, FailureCallback onFailure,
                           Timeout timeout);
    virtual void DeleteNode(std::shared_ptr<core::message::DeleteMessage> message,
                            TypedCallback<core::message::DeleteResponse> onSuccess, FailureCallback onFailure,
                            Timeout timeout);
    virtual void DeleteNodeBy(std::shared_ptr<core::message::DeleteByMessage> message,
                              TypedCallback<core::message::DeleteByResponse> onSuccess,
                              FailureCallback onFailure, Timeout timeout);
    // Builds a search over the node-room class; condition and order may be empty.
    virtual void SearchNodeRooms(std::shared_ptr<Condition> condition, std::shared_ptr<Order> order,
                                 std::int32_t limit, std::int32_t offset,
                                 TypedCallback<message::NodeRoomSearchResponse> onSuccess,
                                 FailureCallback onFailure, Timeout timeout);
    virtual void SearchNodeRooms(std::shared_ptr<core::message::SearchMessage> message,
                                 TypedCallback<message::NodeRoomSearchResponse> onSuccess,
                                 FailureCallback onFailure, Timeout timeout);

    // The own handlers: empty here.
    virtual void OnCreateNodeResponse(Result<core::message::CreateResponse> result);
    virtual void OnCreateNodeFailed(FailureResult result);
    virtual void OnGetNodeResponse(Result<core::message::GetResponse> result);
    virtual void OnGetNodeFailed(FailureResult result);
    virtual void OnGetNodeCountResponse(Result<core::message::GetCountResponse> result);
    virtual void OnGetNodeCountFailed(FailureResult result);
    virtual void OnSetNodeResponse(Result<core::message::SetResponse> result);
    virtual void OnSetNodeFailed(FailureResult result);
    virtual void OnSetNodeByResponse(Result<core::message::SetByResponse> result);
    virtual void OnSetNodeByFailed(FailureResult result);
    virtual void OnDeleteNodeResponse(Result<core::message::DeleteResponse> result);
    virtual void OnDeleteNodeFailed(FailureResult result);
    virtual void OnDeleteNodeByResponse(Result<core::message::DeleteByResponse> result);
    virtual void OnDeleteNodeByFailed(FailureResult result);
    virtual void OnSearchNodeRoomsResponse(Result<message::NodeRoomSearchResponse> result);
    virtual void OnSearchNodeRoomsFailed(FailureResult result);

    const net::object::MetaClass* GetNodeRoomClass() const { return m_nodeRoomClass; }

protected:
    // A search over the node-room class with the query's parts.
    std::shared_ptr<core::message::SearchMessage> MakeNodeRoomSearch(std::shared_ptr<Condition> condition,
                                                                     std::shared_ptr<Order> order,
                                                                     std::int32_t limit,
                                                                     std::int32_t offset) const;

    const net::object::MetaClass* const m_nodeRoomClass;

private:
    // Binds the two handlers through virtual calls, so that a derived client's overrides run.
    template <class T>
    void SendNodeRequest(std::shared_ptr<net::object::Object> message,
                         void (NodeClient::*onResponse)(Result<T>),
                         void (NodeClient::*onFailed)(FailureResult), TypedCallback<T> onSuccess,
                         FailureCallback onFailure, Timeout timeout);
};

} // namespace nolva::client::node
