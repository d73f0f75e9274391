// The generic create, get, count, set, set-by, delete, delete-by and search operations on the records of
// one model class. Each answer reaches one of the client's own virtual handlers first (they do nothing
// here; derived clients keep their state there) and then the caller's callback.
#pragma once

#include "client/core/RequestClient.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteByResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/MessageDispatcher.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"
#include "net/object/MetaClass.h"

#include <cstdint>
#include <memory>

namespace nolva::client::core
{

class CRUDClient : public RequestClient
{
public:
    // The model class becomes the type parameter of the searches this client builds.
    explicit CRUDClient(const net::object::MetaClass* modelClass) : m_modelClass(modelClass) {}
    ~CRUDClient() override = default;

    // Keeps the connection's message dispatcher, replacing the previous one.
    virtual void
    SetNotificationDispatcher(std::shared_ptr<message::MessageDispatcher> notificationDispatcher);
    // Nothing here; clients that register notification handlers remove them.
    virtual void ClearNotificationDispatcher();

    virtual void OnCreateResponse(request::RequestResult<std::shared_ptr<message::CreateResponse>> result);
    virtual void OnCreateFailure(request::FailureResult result);
    virtual void OnGetResponse(request::RequestResult<std::shared_ptr<message::GetResponse>> result);
    virtual void OnGetFailure(request::FailureResult result);
    virtual void
    OnGetCountResponse(request::RequestResult<std::shared_ptr<message::GetCountResponse>> result);
    virtual void OnGetCountFailure(request::FailureResult result);
    virtual void OnSetResponse(request::RequestResult<std::shared_ptr<message::SetResponse>> result);
    virtual void OnSetFailure(request::FailureResult result);
    virtual void OnSetByResponse(request::RequestResult<std::shared_ptr<message::SetByResponse>> result);
    virtual void OnSetByFailure(request::FailureResult result);
    virtual void OnDeleteResponse(request::RequestResult<std::shared_ptr<message::DeleteResponse>> result);
    virtual void OnDeleteFailure(request::FailureResult result);
    virtual void
    OnDeleteByResponse(request::RequestResult<std::shared_ptr<message::DeleteByResponse>> result);
    virtual void OnDeleteByFailure(request::FailureResult result);
    virtual void OnSearchResponse(request::RequestResult<std::shared_ptr<message::SearchResponse>> result);
    virtual void OnSearchFailure(request::FailureResult result);

    // The caller builds the request with the model class it addresses as its type parameter. Each sends
    // reliably, with the caller's time-out unchanged (empty: no local deadline).
    virtual void Create(std::shared_ptr<message::CreateMessage> message,
                        TypedCallback<message::CreateResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout);
    virtual void Get(std::shared_ptr<message::GetMessage_> message,
                     TypedCallback<message::GetResponse> onSuccess, request::FailureCallback onFailure,
                     request::RequestTimeout timeout);
    virtual void GetCount(std::shared_ptr<message::GetCountMessage> message,
                          TypedCallback<message::GetCountResponse> onSuccess,
                          request::FailureCallback onFailure, request::RequestTimeout timeout);
    virtual void Set(std::shared_ptr<message::SetMessage> message,
                     TypedCallback<message::SetResponse> onSuccess, request::FailureCallback onFailure,
                     request::RequestTimeout timeout);
    virtual void SetBy(std::shared_ptr<message::SetByMessage> message,
                       TypedCallback<message::SetByResponse> onSuccess, request::FailureCallback onFailure,
                       request::RequestTimeout timeout);
    virtual void Delete(std::shared_ptr<message::DeleteMessage> message,
                        TypedCallback<message::DeleteResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout);
    virtual void DeleteBy(std::shared_ptr<message::DeleteByMessage> message,
                          TypedCallback<message::DeleteByResponse> onSuccess,
                          request::FailureCallback onFailure, request::RequestTimeout timeout);
    // Builds a search for the client's model class; either pointer may be empty.
    virtual void Search(std::shared_ptr<model::manager::filter::Condition> condition,
                        std::shared_ptr<model::manager::filter::Order> order, std::int32_t limit,
                        std::int32_t offset, TypedCallback<message::SearchResponse> onSuccess,
                        request::FailureCallback onFailure, request::RequestTimeout timeout);
    virtual void Search(std::int32_t limit, std::int32_t offset,
                        TypedCallback<message::SearchResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout);
    virtual void Search(std::shared_ptr<message::SearchMessage> message,
                        TypedCallback<message::SearchResponse> onSuccess, request::FailureCallback onFailure,
                        request::RequestTimeout timeout);

    const net::object::MetaClass* GetModelClass() const { return m_modelClass; }
    const std::shared_ptr<message::MessageDispatcher>& GetNotificationDispatcher() const
    {
        return m_notificationDispatcher;
    }

protected:
    const net::object::MetaClass* const m_modelClass;
    std::shared_ptr<message::MessageDispatcher> m_notificationDispatcher;

private:
    // Binds the two handlers through virtual calls, so that a derived client's overrides run.
    template <class T>
    void SendWithHandlers(std::shared_ptr<net::object::Object> message,
                          void (CRUDClient::*onResponse)(request::RequestResult<std::shared_ptr<T>>),
                          void (CRUDClient::*onFailure)(request::FailureResult), TypedCallback<T> onSuccess,
                          request::FailureCallback onFailureCallback, request::RequestTimeout timeout);
};

} // namespace nolva::client::core
