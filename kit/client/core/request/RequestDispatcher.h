// Turns one message channel into a request/answer service: gives each request an id, keeps a record of
// it until its answer, a deadline or a cancellation ends it, pairs answers with records by id and runs the
// record's success or failure callback. One per server connection; it starts no thread and logs nothing.
#pragma once

#include "client/core/request/DeadlineQueue.h"
#include "client/core/request/RequestIdPool.h"
#include "client/core/request/RequestResult.h"
#include "client/core/request/RequestTimeout.h"
#include "net/message/MessageChannel.h"
#include "net/object/Object.h"
#include "net/util/Clock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace nolva::client::core::request
{

// Every request ends exactly once: by its answer (success or failure callback), its deadline (failure
// callback with code 9, or nothing when its channel has gone), FailAll (failure callback) or
// CancelRequests (no callback). Callbacks and channel sends run outside the lock, so a callback may send
// through the same dispatcher, and may even release the last owner of the dispatcher.
class RequestDispatcher : public std::enable_shared_from_this<RequestDispatcher>
{
public:
    // Tags the requests of one sender, so that its cancellation touches nothing else.
    using Owner = const void*;

    // A caller may make its records of a type derived from this one (the shared pointer destroys them
    // as what they were made as).
    struct Context
    {
        std::shared_ptr<message::RequestMessage> request;
        std::weak_ptr<net::message::MessageChannel> channel;
        ResponseCallback onSuccess;
        FailureCallback onFailure;
        std::int32_t requestId = 0;
        // Monotonic nanoseconds after which the request fails; 0 when it has none.
        std::int64_t deadline = 0;
        Owner owner = nullptr;
        std::size_t queueIndex = DeadlineQueue<Context>::kNotQueued;
    };

    // Reads the real monotonic clock.
    RequestDispatcher() = default;
    // Reads the clock's monotonic nanoseconds (tests drive deadlines without sleeping).
    explicit RequestDispatcher(net::util::Clock clock) : m_clock(std::move(clock)) {}
    ~RequestDispatcher() = default;
    RequestDispatcher(const RequestDispatcher&) = delete;
    RequestDispatcher& operator=(const RequestDispatcher&) = delete;

    // Registers the message when it is a DefaultRequestMessage or ParameterRequestMessage and at least one
    // callback is set: writes a fresh id into it and records it (with a deadline when timeout > 0). Sends
    // the message on the channel in every case but a null channel. Returns the id, or 0 when nothing was
    // registered.
    std::int32_t Send(const std::shared_ptr<net::message::MessageChannel>& channel, bool reliable,
                      const std::shared_ptr<net::object::Object>& message, ResponseCallback onSuccess,
                      FailureCallback onFailure, const RequestTimeout& timeout, Owner owner = nullptr);
    // The same with a record that the caller has made, its callbacks and owner set (the dispatcher fills
    // in the rest): a caller that keeps its own state in a record of a derived type pays one allocation
    // for both, and its callbacks may refer to that state through the record, which the dispatcher holds
    // while they run. A caller that knows the message to be a DefaultRequestMessage or
    // ParameterRequestMessage may set the record's request to it, which saves finding that out here.
    std::int32_t Send(const std::shared_ptr<net::message::MessageChannel>& channel, bool reliable,
                      const std::shared_ptr<net::object::Object>& message, std::shared_ptr<Context> record,
                      const RequestTimeout& timeout);

    // True when the message is a response or failure with a non-zero request id, whether or not a pending
    // request matched (an unmatched answer is dropped); false for anything else, which is left untouched.
    bool OnMessage(const std::shared_ptr<net::message::MessageChannel>& channel,
                   const std::shared_ptr<net::object::Object>& message);

    // Fails, earliest deadline first, every request whose deadline is not after now.
    void ProcessTimeouts();

    // Ends every pending request with a failure of this code, in ascending id order; all callbacks share
    // one LocalFailureMessage with request id 0. Requests sent from these callbacks stay pending.
    void FailAll(std::int32_t errorCode);

    // Ends the requests of these ids without a callback. With an owner, only requests that this owner sent.
    void CancelRequests(const std::set<std::int32_t>& requestIds, Owner owner = nullptr);

    std::size_t GetPendingCount() const;
    bool IsPending(std::int32_t requestId) const;
    std::size_t GetDeadlineCount() const;

private:
    // Records the context under a fresh id (with a deadline when timeout > 0) and returns the id, or 0
    // when no id was free.
    std::int32_t Register(const std::shared_ptr<Context>& context, const RequestTimeout& timeout);
    // The pending request of the id, or null; ids from the network are range-checked here.
    const std::shared_ptr<Context>& FindLocked(std::int32_t requestId) const;
    // Ends the context if the table still maps its id to it: erases the entry, drops its deadline and
    // returns the id. False (and nothing returned to the pool) for a context already ended.
    bool RetireLocked(const std::shared_ptr<Context>& context);
    std::int64_t Now() const { return m_clock.MonotonicNanoseconds(); }

    mutable std::mutex m_mutex;
    RequestIdPool m_requestIdPool;
    // Indexed by request id, hence ordered by it: the pool hands out small dense ids (the counter moves only
    // when every id below it is pending), so a slot vector is an ordered map with constant-time access.
    std::vector<std::shared_ptr<Context>> m_pendingRequests;
    std::size_t m_pendingCount = 0;
    DeadlineQueue<Context> m_deadlineQueue;
    net::util::Clock m_clock;
};

} // namespace nolva::client::core::request
