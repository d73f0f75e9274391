// Base of every client that sends requests over one server connection. It sends typed requests through
// the connection's request dispatcher, runs its own handler of each answer before the caller's callback,
// and remembers its unanswered requests so that its destruction withdraws them: no answer ever reaches a
// client that no longer exists.
#pragma once

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DefaultRequestMessage.h"
#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/message/RequestMessage.h"
#include "client/core/request/RequestDispatcher.h"
#include "client/core/request/RequestResult.h"
#include "client/core/request/RequestTimeout.h"
#include "net/message/MessageChannel.h"
#include "net/object/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>

namespace nolva::client::core
{

// Every instance must be owned by a shared pointer: a send on any other instance raises std::bad_weak_ptr
// before anything is registered or sent. Single-threaded: sends, answers and destruction run on the
// thread that pumps the connection.
class RequestClient : public std::enable_shared_from_this<RequestClient>
{
public:
    template <class T>
    using TypedCallback = std::function<void(request::RequestResult<std::shared_ptr<T>>)>;

    RequestClient() = default;
    virtual ~RequestClient();
    RequestClient(const RequestClient&) = delete;
    RequestClient& operator=(const RequestClient&) = delete;

    // Channel first; replaces what was stored before. Derived clients call it first in their own.
    virtual void Initialize(std::shared_ptr<net::message::MessageChannel> messageChannel,
                            std::shared_ptr<request::RequestDispatcher> requestDispatcher);

    // Sends the message and pairs its answer with the handlers: for a response of class T (or derived)
    // the response handler, then the success callback; for a failure the failure handler, then the failure
    // callback. A response of another class fails the request locally (DefaultFailureMessage, request id 0,
    // code 8 IncorrectMessageType); a send before Initialize fails at once with code 11 ConnectionError and
    // sends nothing. Handlers run only while the client exists; either callback may be empty.
    // M is the message's class as the caller knows it; when that is a default or parameter request class,
    // the dispatcher need not find out at run time.
    template <class T, class M>
    void SendRequest(bool reliable, std::shared_ptr<M> message, TypedCallback<T> responseHandler,
                     TypedCallback<T> successCallback, request::FailureCallback failureHandler,
                     request::FailureCallback failureCallback, request::RequestTimeout timeout);

    const std::shared_ptr<net::message::MessageChannel>& GetMessageChannel() const
    {
        return m_messageChannel;
    }
    const std::shared_ptr<request::RequestDispatcher>& GetRequestDispatcher() const
    {
        return m_requestDispatcher;
    }
    // Ids of this client's requests that still wait for their answer.
    const std::set<std::int32_t>& GetPendingRequestIds() const { return m_pendingRequestIds; }

protected:
    // Withdraws one of this client's unanswered requests: no handler or callback runs for it. Does nothing
    // for id 0 or an id not pending here; without a dispatcher the id is only forgotten.
    void CancelRequest(std::int32_t requestId);

    std::shared_ptr<net::message::MessageChannel> m_messageChannel;
    std::shared_ptr<request::RequestDispatcher> m_requestDispatcher;
    std::set<std::int32_t> m_pendingRequestIds;

private:
    // Shared by the two closures of one request. The id is known only once Send returns, and an answer may
    // arrive before that (inside the channel's send), so the closures also leave a mark.
    struct PendingRequest
    {
        std::int32_t requestId = 0;
        bool finished = false;
    };

    // One request's record in the dispatcher together with what its closures need: one allocation.
    template <class T>
    struct TypedRecord : request::RequestDispatcher::Context
    {
        std::weak_ptr<RequestClient> client;
        PendingRequest pending;
        TypedCallback<T> responseHandler;
        TypedCallback<T> successCallback;
        request::FailureCallback failureHandler;
        request::FailureCallback failureCallback;
    };

    void FinishRequest(PendingRequest& pending);
    // The end of a request, for a response as for a failure: the handler only while this client exists,
    // then the callback.
    template <class R>
    static void RunAnswer(const std::weak_ptr<RequestClient>& weakSelf, PendingRequest& pending,
                          const std::function<void(R)>& handler, const std::function<void(R)>& callback,
                          R result);
    static void FailUnsent(const std::shared_ptr<net::object::Object>& message,
                           const std::shared_ptr<net::message::MessageChannel>& channel,
                           const request::FailureCallback& failureHandler,
                           const request::FailureCallback& failureCallback, std::int32_t errorCode);
};

template <class T, class M>
void RequestClient::SendRequest(bool reliable, std::shared_ptr<M> message, TypedCallback<T> responseHandler,
                                TypedCallback<T> successCallback, request::FailureCallback failureHandler,
                                request::FailureCallback failureCallback, request::RequestTimeout timeout)
{
    // Throws std::bad_weak_ptr for a client that no shared pointer owns; also keeps this client alive
    // should an answer arrive, and release its owner, while the channel sends.
    const std::shared_ptr<RequestClient> self = shared_from_this();
    if (m_requestDispatcher == nullptr || m_messageChannel == nullptr)
    {
        FailUnsent(message, m_messageChannel, failureHandler, failureCallback, error::ConnectionError);
        return;
    }
    auto record = std::make_shared<TypedRecord<T>>();
    record->client = self;
    record->responseHandler = std::move(responseHandler);
    record->successCallback = std::move(successCallback);
    record->failureHandler = std::move(failureHandler);
    record->failureCallback = std::move(failureCallback);
    record->owner = static_cast<const RequestClient*>(this);
    // The dispatcher holds the record while either runs, so a plain pointer to it suffices (and keeps
    // the closures small enough to need no allocation of their own).
    TypedRecord<T>* const state = record.get();
    record->onFailure = [state](request::FailureResult result)
    {
        RunAnswer(state->client, state->pending, state->failureHandler, state->failureCallback,
                  std::move(result));
    };
    record->onSuccess = [state](request::ResponseResult result)
    {
        std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(result.message);
        if (typed == nullptr)
        {
            RunAnswer(state->client, state->pending, state->failureHandler, state->failureCallback,
                      request::FailureResult(
                          std::move(result.channel), std::move(result.request),
                          std::make_shared<message::DefaultFailureMessage>(0, error::IncorrectMessageType)));
            return;
        }
        RunAnswer(state->client, state->pending, state->responseHandler, state->successCallback,
                  request::RequestResult<std::shared_ptr<T>>(std::move(result.channel),
                                                             std::move(result.request), std::move(typed)));
    };

    if constexpr (std::is_base_of_v<message::DefaultRequestMessage, M> ||
                  std::is_base_of_v<message::ParameterRequestMessage, M>)
    {
        record->request = message;
    }
    const std::int32_t requestId =
        m_requestDispatcher->Send(m_messageChannel, reliable, message, record, timeout);
    if (requestId != 0 && !record->pending.finished)
    {
        record->pending.requestId = requestId;
        m_pendingRequestIds.insert(requestId);
    }
}

template <class R>
void RequestClient::RunAnswer(const std::weak_ptr<RequestClient>& weakSelf, PendingRequest& pending,
                              const std::function<void(R)>& handler, const std::function<void(R)>& callback,
                              R result)
{
    if (const std::shared_ptr<RequestClient> client = weakSelf.lock())
    {
        // Also for a local failure (request id 0): the dispatcher has ended the request and may hand its id
        // to another request, which this client's destruction must not cancel.
        client->FinishRequest(pending);
        if (handler)
        {
            handler(result);
        }
    }
    else
    {
        pending.finished = true;
    }
    if (callback)
    {
        callback(std::move(result));
    }
}

} // namespace nolva::client::core
