/*
 * Settles the requests a client still has open. The set of pending ids is the shared state:
 * FinishRequest takes out an id whose request has ended, CancelRequest takes one out and cancels
 * it at the dispatcher, and the destructor cancels whatever is left. FailUnsent reports a failure
 * directly, without touching that set.
 */
#include "client/core/RequestClient.h"

namespace nolva::client::core
{

RequestClient::~RequestClient()
{
    // Only this client's own requests: an id left here may since belong to another client's request.
    if (m_requestDispatcher != nullptr && !m_pendingRequestIds.empty())
    {
        m_requestDispatcher->CancelRequests(m_pendingRequestIds, static_cast<const RequestClient*>(this));
    }
}

void RequestClient::Initialize(std::shared_ptr<net::message::MessageChannel> messageChannel,
                               std::shared_ptr<request::RequestDispatcher> requestDispatcher)
{
    m_messageChannel = std::move(messageChannel);
    m_requestDispatcher = std::move(requestDispatcher);
}

void RequestClient::CancelRequest(std::int32_t requestId)
{
    // Erasing doubles as the ownership test: an id that has finished, was cancelled before or was
    // never this client's erases nothing and does not reach the dispatcher.
    if (requestId == 0 || m_pendingRequestIds.erase(requestId) == 0 || m_requestDispatcher == nullptr)
    {
        return;
    }
    m_requestDispatcher->CancelRequests({requestId}, static_cast<const RequestClient*>(this));
}

void RequestClient::FinishRequest(PendingRequest& pending)
{
    pending.finished = true;
    // An id of 0 stands for no request, so there is nothing to erase.
    if (pending.requestId != 0)
    {
        m_pendingRequestIds.erase(pending.requestId);
    }
}

void RequestClient::FailUnsent(const std::shared_ptr<net::object::Object>& message,
                               const std::shared_ptr<net::message::MessageChannel>& channel,
                               const request::FailureCallback& failureHandler,
                               const request::FailureCallback& failureCallback, std::int32_t errorCode)
{
    // The message in the result is null if the object is not a RequestMessage.
    const request::FailureResult result(channel, std::dynamic_pointer_cast<message::RequestMessage>(message),
                                        std::make_shared<message::DefaultFailureMessage>(0, errorCode));
    if (failureHandler)
    {
        failureHandler(result);
    }
    if (failureCallback)
    {
        failureCallback(result);
    }
}

} // namespace nolva::client::core
