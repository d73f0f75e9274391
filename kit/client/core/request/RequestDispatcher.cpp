/*
 * Runs each request through one life: Send registers its record and sends the message, and then an
 * answer, a deadline, FailAll or a cancellation retires the record. The mutex guards the slot
 * table, the pending count, the id pool and the deadline queue, which RetireLocked updates
 * together. Whoever retires a record first owns its ending, so racing threads cannot run two
 * callbacks for one request. The callbacks are called after the lock is released, since they may
 * call back into the dispatcher and the mutex is not recursive.
 */
#include "client/core/request/RequestDispatcher.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DefaultRequestMessage.h"
#include "client/core/message/DefaultResponseMessage.h"
#include "client/core/message/LocalFailureMessage.h"
#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/message/ParameterResponseMessage.h"
#include "net/util/Saturating.h"

#include <limits>
#include <utility>
#include <vector>

namespace nolva::client::core::request
{
namespace
{

using message::FailureMessage;
using message::RequestMessage;
using message::ResponseMessage;

using net::util::kNanosecondsPerMillisecond;

// now + milliseconds, saturating: a huge time-out is a deadline that never comes, never an overflow.
std::int64_t DeadlineAfter(std::int64_t now, std::int64_t milliseconds)
{
    // Tested first, so that a huge time-out never comes even from a negative now.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Dividing the limit avoids an overflow in the test itself. At 1,000,000 ns per ms the largest
    // time-out that gets past it is 9,223,372,036,854 ms. An ordinary 1,500 ms at now =
    // 2,000,000,000 gives 3,500,000,000.
    if (milliseconds > kMax / kNanosecondsPerMillisecond)
    {
        return kMax;
    }
    return net::util::SaturatingAdd(now, milliseconds * kNanosecondsPerMillisecond);
}

// Null for a message of any other type and for a null message, which Send then passes on
// unregistered.
std::shared_ptr<RequestMessage> AsRequest(const std::shared_ptr<net::object::Object>& message)
{
    if (auto plain = std::dynamic_pointer_cast<message::DefaultRequestMessage>(message))
    {
        return plain;
    }
    return std::dynamic_pointer_cast<message::ParameterRequestMessage>(message);
}

std::shared_ptr<ResponseMessage> AsResponse(const std::shared_ptr<net::object::Object>& message)
{
    if (auto plain = std::dynamic_pointer_cast<message::DefaultResponseMessage>(message))
    {
        return plain;
    }
    return std::dynamic_pointer_cast<message::ParameterResponseMessage>(message);
}

std::shared_ptr<FailureMessage> AsFailure(const std::shared_ptr<net::object::Object>& message)
{
    if (auto plain = std::dynamic_pointer_cast<message::DefaultFailureMessage>(message))
    {
        return plain;
    }
    return std::dynamic_pointer_cast<message::ParameterFailureMessage>(message);
}

} // namespace

std::int32_t RequestDispatcher::Send(const std::shared_ptr<net::message::MessageChannel>& channel,
                                     bool reliable, const std::shared_ptr<net::object::Object>& message,
                                     ResponseCallback onSuccess, FailureCallback onFailure,
                                     const RequestTimeout& timeout, Owner owner)
{
    if (channel == nullptr)
    {
        return 0;
    }
    // Stays null when there is no callback; the other overload then sends the message without
    // taking an id.
    std::shared_ptr<Context> context;
    if (onSuccess || onFailure)
    {
        context = std::make_shared<Context>();
        context->onSuccess = std::move(onSuccess);
        context->onFailure = std::move(onFailure);
        context->owner = owner;
    }
    return Send(channel, reliable, message, std::move(context), timeout);
}

std::int32_t RequestDispatcher::Send(const std::shared_ptr<net::message::MessageChannel>& channel,
                                     bool reliable, const std::shared_ptr<net::object::Object>& message,
                                     std::shared_ptr<Context> record, const RequestTimeout& timeout)
{
    if (channel == nullptr)
    {
        return 0;
    }
    std::int32_t requestId = 0;
    if (record != nullptr && (record->onSuccess || record->onFailure))
    {
        if (record->request == nullptr)
        {
            record->request = AsRequest(message);
        }
        if (record->request != nullptr)
        {
            // Set before Register publishes the record: from then on another thread may time it
            // out, and ProcessTimeouts reads the channel to decide whether to call back.
            record->channel = channel;
            requestId = Register(record, timeout);
        }
    }
    // Must follow Register, which writes the id into the message and makes the record findable; an
    // answer could otherwise arrive before its record exists. The message also goes out when
    // Register returned 0, but then no callback will follow.
    channel->Send(message, reliable);
    return requestId;
}

std::int32_t RequestDispatcher::Register(const std::shared_ptr<Context>& context,
                                         const RequestTimeout& timeout)
{
    const bool hasDeadline = timeout != nullptr && *timeout > 0;
    const std::int64_t now = hasDeadline ? Now() : 0;

    std::lock_guard<std::mutex> lock(m_mutex);
    const std::int32_t id = m_requestIdPool.Take();
    // Zero means the pool is exhausted. An id whose slot is still occupied is refused too, as
    // storing there would drop a pending record.
    if (id <= 0 || FindLocked(id) != nullptr)
    {
        return 0;
    }
    const auto slot = static_cast<std::size_t>(id);
    if (slot >= m_pendingRequests.size())
    {
        // Id 1 needs a table of size 2; slot 0 stays null, since ids start at 1.
        m_pendingRequests.resize(slot + 1);
    }
    m_pendingRequests[slot] = context;
    ++m_pendingCount;
    context->request->SetRequestId(id);
    context->requestId = id;
    if (hasDeadline)
    {
        // The deadline must be in place before Push, which orders the heap by it.
        context->deadline = DeadlineAfter(now, *timeout);
        m_deadlineQueue.Push(context);
    }
    return id;
}

bool RequestDispatcher::OnMessage(const std::shared_ptr<net::message::MessageChannel>& channel,
                                  const std::shared_ptr<net::object::Object>& message)
{
    std::shared_ptr<ResponseMessage> response = AsResponse(message);
    std::shared_ptr<FailureMessage> failure = response == nullptr ? AsFailure(message) : nullptr;
    const std::int32_t requestId =
        response != nullptr ? response->GetRequestId() : (failure != nullptr ? failure->GetRequestId() : 0);
    if (requestId == 0)
    {
        // Leaves the message to the caller: RequestMessageChannelListener hands it to the message
        // dispatcher.
        return false;
    }

    std::shared_ptr<Context> context;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        context = FindLocked(requestId);
        if (context != nullptr)
        {
            // The local context keeps the record alive after its slot is cleared, so its callback
            // can run once the lock is gone.
            RetireLocked(context);
        }
    }
    if (context == nullptr)
    {
        // An answer that comes after a time-out or cancellation ends here, counted as handled.
        return true;
    }
    if (response != nullptr)
    {
        // A request with only a failure callback still ends on a success, silently.
        if (context->onSuccess)
        {
            context->onSuccess(ResponseResult(channel, context->request, std::move(response)));
        }
    }
    else if (context->onFailure)
    {
        context->onFailure(FailureResult(channel, context->request, std::move(failure)));
    }
    return true;
}

void RequestDispatcher::ProcessTimeouts()
{
    // A callback may release the dispatcher's last owner; the loop still needs it.
    const std::shared_ptr<RequestDispatcher> keepAlive = weak_from_this().lock();
    // Read once for the whole run: a request sent from a callback gets a deadline later than this
    // value, so it cannot keep the loop going.
    const std::int64_t now = Now();
    while (true)
    {
        std::shared_ptr<Context> expired;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const std::shared_ptr<Context>& top = m_deadlineQueue.Top();
            // A deadline equal to now has expired: at now = 500, deadlines 400 and 500 fail and
            // 501 stays. The reference to the top must not be used after Pop, which changes the
            // heap.
            if (top == nullptr || now < top->deadline)
            {
                return;
            }
            expired = m_deadlineQueue.Pop();
            // Pop has already taken the record out of the queue, so this clears the slot and frees
            // the id.
            if (!RetireLocked(expired))
            {
                continue;
            }
        }
        // Holding the locked pointer keeps the channel alive while the callback runs.
        const std::shared_ptr<net::message::MessageChannel> channel = expired->channel.lock();
        if (channel != nullptr && expired->onFailure)
        {
            expired->onFailure(FailureResult(
                channel, expired->request,
                std::make_shared<message::LocalFailureMessage>(0, error::StandardErrorCode::RequestTimeout)));
        }
    }
}

void RequestDispatcher::FailAll(std::int32_t errorCode)
{
    const std::shared_ptr<RequestDispatcher> keepAlive = weak_from_this().lock();
    const auto failure = std::make_shared<message::LocalFailureMessage>(0, errorCode);
    // Fixes the set of requests to fail before any callback runs, so the table may grow or change
    // meanwhile. Walking the slots by index gives the ascending id order.
    std::vector<std::shared_ptr<Context>> snapshot;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        snapshot.reserve(m_pendingCount);
        for (const std::shared_ptr<Context>& context : m_pendingRequests)
        {
            if (context != nullptr)
            {
                snapshot.push_back(context);
            }
        }
    }
    for (const std::shared_ptr<Context>& context : snapshot)
    {
        {
            // An earlier callback may have ended this request already (a cancellation, an answer).
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!RetireLocked(context))
            {
                continue;
            }
        }
        if (context->onFailure)
        {
            // Unlike a time-out, this calls back even when the channel has gone; the result then
            // carries a null channel.
            context->onFailure(FailureResult(context->channel.lock(), context->request, failure));
        }
    }
}

void RequestDispatcher::CancelRequests(const std::set<std::int32_t>& requestIds, Owner owner)
{
    std::vector<std::shared_ptr<Context>> cancelled;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::int32_t requestId : requestIds)
        {
            const std::shared_ptr<Context>& context = FindLocked(requestId);
            // A null owner matches every request. Ids that are unknown or already ended are
            // skipped.
            if (context == nullptr || (owner != nullptr && context->owner != owner))
            {
                continue;
            }
            // Copied before retiring, because context refers to the slot itself and becomes null
            // when that is reset.
            cancelled.push_back(context);
            RetireLocked(cancelled.back());
        }
    }
    // The contexts (and whatever their callbacks hold) are released here, outside the lock.
}

std::size_t RequestDispatcher::GetPendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingCount;
}

bool RequestDispatcher::IsPending(std::int32_t requestId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return FindLocked(requestId) != nullptr;
}

// Requests without a time-out are not queued, so this can be lower than the pending count.
std::size_t RequestDispatcher::GetDeadlineCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deadlineQueue.Size();
}

const std::shared_ptr<RequestDispatcher::Context>& RequestDispatcher::FindLocked(std::int32_t requestId) const
{
    // A static null lets the function return a reference in every case. A reference to a slot
    // holds only under the lock, until the table is resized or the slot reset.
    static const std::shared_ptr<Context> none;
    if (requestId <= 0 || static_cast<std::size_t>(requestId) >= m_pendingRequests.size())
    {
        return none;
    }
    return m_pendingRequests[static_cast<std::size_t>(requestId)];
}

bool RequestDispatcher::RetireLocked(const std::shared_ptr<Context>& context)
{
    // Harmless for a record without a deadline or already popped: its index is kNotQueued, so
    // Remove finds nothing.
    m_deadlineQueue.Remove(*context);
    // Compares records, not just ids, because ids are reused. If a callback in FailAll ends
    // request 3 and a new request then gets id 3, the old record no longer matches and the new one
    // stays pending.
    if (FindLocked(context->requestId) != context)
    {
        return false;
    }
    // Keep the context alive past the slot's reset: the caller's reference may be the slot itself.
    const std::shared_ptr<Context> retired = context;
    m_pendingRequests[static_cast<std::size_t>(retired->requestId)].reset();
    --m_pendingCount;
    // Returned only once the slot is empty, as Register refuses an id whose slot is taken. It
    // joins the back of the free ids, so those already waiting are used first.
    m_requestIdPool.Return(retired->requestId);
    return true;
}

} // namespace nolva::client::core::request
