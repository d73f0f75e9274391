/*
 * Sends create, get, count, set, delete and search messages as typed requests and routes each
 * outcome to a pair of member hooks and to the caller's callbacks. Each public operation names its
 * response type and its two hooks and passes them to SendWithHandlers, which binds the hooks to
 * this object and calls SendRequest. The hooks do nothing here. A search given as separate parts
 * is first packed into a SearchMessage for m_modelClass and then takes the same path as a
 * ready-made message.
 */
#include "client/core/CRUDClient.h"

#include <utility>

namespace nolva::client::core
{

// T ties the response hook to the success callback, so pairing GetResponse with OnSetResponse does
// not compile. The failure hooks all share one signature, so a wrong one, such as OnSetFailure
// passed from Get, compiles unnoticed. The lambdas copy the member pointers, which therefore stay
// valid after this function returns. A hook that is virtual is dispatched as usual through its
// member pointer, so an override would run.
template <class T>
void CRUDClient::SendWithHandlers(std::shared_ptr<net::object::Object> message,
                                  void (CRUDClient::*onResponse)(request::RequestResult<std::shared_ptr<T>>),
                                  void (CRUDClient::*onFailure)(request::FailureResult),
                                  TypedCallback<T> onSuccess, request::FailureCallback onFailureCallback,
                                  request::RequestTimeout timeout)
{
    // Plain this: the request client runs handlers only while the client exists.
    SendRequest<T>(
        true, std::move(message),
        [this, onResponse](request::RequestResult<std::shared_ptr<T>> result)
        { (this->*onResponse)(std::move(result)); },
        std::move(onSuccess),
        [this, onFailure](request::FailureResult result) { (this->*onFailure)(std::move(result)); },
        std::move(onFailureCallback), std::move(timeout));
}

// Takes a share in the new dispatcher and gives up the share in the previous one. A null pointer
// is accepted and leaves the client with none.
void CRUDClient::SetNotificationDispatcher(std::shared_ptr<message::MessageDispatcher> notificationDispatcher)
{
    m_notificationDispatcher = std::move(notificationDispatcher);
}

void CRUDClient::ClearNotificationDispatcher() {}

// The caller's callbacks are handed to SendRequest separately from these hooks, so a hook with an
// empty body does not have to forward the result to them.
void CRUDClient::OnCreateResponse(request::RequestResult<std::shared_ptr<message::CreateResponse>>) {}
void CRUDClient::OnCreateFailure(request::FailureResult) {}

// Each response hook takes its own response type, which has to match the type named in the Send
// call of the same operation.
void CRUDClient::OnGetResponse(request::RequestResult<std::shared_ptr<message::GetResponse>>) {}
void CRUDClient::OnGetFailure(request::FailureResult) {}

void CRUDClient::OnGetCountResponse(request::RequestResult<std::shared_ptr<message::GetCountResponse>>) {}
void CRUDClient::OnGetCountFailure(request::FailureResult) {}

void CRUDClient::OnSetResponse(request::RequestResult<std::shared_ptr<message::SetResponse>>) {}
void CRUDClient::OnSetFailure(request::FailureResult) {}

void CRUDClient::OnSetByResponse(request::RequestResult<std::shared_ptr<message::SetByResponse>>) {}
void CRUDClient::OnSetByFailure(request::FailureResult) {}

void CRUDClient::OnDeleteResponse(request::RequestResult<std::shared_ptr<message::DeleteResponse>>) {}
void CRUDClient::OnDeleteFailure(request::FailureResult) {}

void CRUDClient::OnDeleteByResponse(request::RequestResult<std::shared_ptr<message::DeleteByResponse>>) {}
void CRUDClient::OnDeleteByFailure(request::FailureResult) {}

void CRUDClient::OnSearchResponse(request::RequestResult<std::shared_ptr<message::SearchResponse>>) {}
void CRUDClient::OnSearchFailure(request::FailureResult) {}

// The message is shared, not copied: a caller who keeps a pointer to it still holds the very
// object being sent. It is passed on without a null check.
void CRUDClient::Create(std::shared_ptr<message::CreateMessage> message,
                        TypedCallback<message::CreateResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout)
{
    SendWithHandlers<message::CreateResponse>(std::move(message), &CRUDClient::OnCreateResponse,
                                              &CRUDClient::OnCreateFailure, std::move(onSuccess),
                                              std::move(onFailure), std::move(timeout));
}

void CRUDClient::Get(std::shared_ptr<message::GetMessage_> message,
                     TypedCallback<message::GetResponse> onSuccess, request::FailureCallback onFailure,
                     request::RequestTimeout timeout)
{
    SendWithHandlers<message::GetResponse>(std::move(message), &CRUDClient::OnGetResponse,
                                           &CRUDClient::OnGetFailure, std::move(onSuccess),
                                           std::move(onFailure), std::move(timeout));
}

// The count comes back in its own response type, so a callback written for Get cannot be passed
// here by mistake.
void CRUDClient::GetCount(std::shared_ptr<message::GetCountMessage> message,
                          TypedCallback<message::GetCountResponse> onSuccess,
                          request::FailureCallback onFailure, request::RequestTimeout timeout)
{
    SendWithHandlers<message::GetCountResponse>(std::move(message), &CRUDClient::OnGetCountResponse,
                                                &CRUDClient::OnGetCountFailure, std::move(onSuccess),
                                                std::move(onFailure), std::move(timeout));
}

void CRUDClient::Set(std::shared_ptr<message::SetMessage> message,
                     TypedCallback<message::SetResponse> onSuccess, request::FailureCallback onFailure,
                     request::RequestTimeout timeout)
{
    SendWithHandlers<message::SetResponse>(std::move(message), &CRUDClient::OnSetResponse,
                                           &CRUDClient::OnSetFailure, std::move(onSuccess),
                                           std::move(onFailure), std::move(timeout));
}

// Differs from Set only in the types of message and response and in the hooks; what is to be
// changed is stated entirely by the message.
void CRUDClient::SetBy(std::shared_ptr<message::SetByMessage> message,
                       TypedCallback<message::SetByResponse> onSuccess, request::FailureCallback onFailure,
                       request::RequestTimeout timeout)
{
    SendWithHandlers<message::SetByResponse>(std::move(message), &CRUDClient::OnSetByResponse,
                                             &CRUDClient::OnSetByFailure, std::move(onSuccess),
                                             std::move(onFailure), std::move(timeout));
}

void CRUDClient::Delete(std::shared_ptr<message::DeleteMessage> message,
                        TypedCallback<message::DeleteResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout)
{
    SendWithHandlers<message::DeleteResponse>(std::move(message), &CRUDClient::OnDeleteResponse,
                                              &CRUDClient::OnDeleteFailure, std::move(onSuccess),
                                              std::move(onFailure), std::move(timeout));
}

// As with SetBy, the selection lies in the message, and nothing here checks how much it covers
// before it is sent.
void CRUDClient::DeleteBy(std::shared_ptr<message::DeleteByMessage> message,
                          TypedCallback<message::DeleteByResponse> onSuccess,
                          request::FailureCallback onFailure, request::RequestTimeout timeout)
{
    SendWithHandlers<message::DeleteByResponse>(std::move(message), &CRUDClient::OnDeleteByResponse,
                                                &CRUDClient::OnDeleteByFailure, std::move(onSuccess),
                                                std::move(onFailure), std::move(timeout));
}

// Sends the message as the caller filled it; m_modelClass is not applied here, unlike in the
// overload that takes the parts.
void CRUDClient::Search(std::shared_ptr<message::SearchMessage> message,
                        TypedCallback<message::SearchResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout)
{
    SendWithHandlers<message::SearchResponse>(std::move(message), &CRUDClient::OnSearchResponse,
                                              &CRUDClient::OnSearchFailure, std::move(onSuccess),
                                              std::move(onFailure), std::move(timeout));
}

// The condition and order are shared with the caller, not cloned, so changing them after the call
// changes what the message refers to. Limit and offset go in as given, with no range check, zero
// and negative numbers included.
void CRUDClient::Search(std::shared_ptr<model::manager::filter::Condition> condition,
                        std::shared_ptr<model::manager::filter::Order> order, std::int32_t limit,
                        std::int32_t offset, TypedCallback<message::SearchResponse> onSuccess,
                        request::FailureCallback onFailure, request::RequestTimeout timeout)
{
    // Each call builds a new message, so searches running at the same time share no message
    // fields.
    auto message = std::make_shared<message::SearchMessage>(m_modelClass);
    message->m_condition = std::move(condition);
    message->m_order = std::move(order);
    message->m_limit = limit;
    message->m_offset = offset;
    // The first argument is a SearchMessage pointer, which selects the overload above, so this
    // call does not recurse.
    Search(std::move(message), std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

// Search(20, 40, ...) sends limit 20 and offset 40 with a null condition and a null order. Both
// numbers have the same type, so swapping them still compiles.
void CRUDClient::Search(std::int32_t limit, std::int32_t offset,
                        TypedCallback<message::SearchResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout)
{
    Search(nullptr, nullptr, limit, offset, std::move(onSuccess), std::move(onFailure), std::move(timeout));
}

} // namespace nolva::client::core
