// The request dispatcher over an in-memory channel: ids, pairing of answers, deadlines on an injected
// clock, FailAll, cancellation, and callbacks that re-enter the dispatcher.
#include "support/FakeMessageChannel.h"

#include "support/MessageClasses.h"

#include "client/core/request/RequestDispatcher.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using message::DefaultFailureMessage;
using message::DefaultResponseMessage;
using message::LocalFailureMessage;
using message::ParameterFailureMessage;
using request::FailureResult;
using request::RequestDispatcher;
using request::ResponseResult;

// Drives a RequestDispatcher through sends, delivered answers and a hand-moved clock, and judges
// it by the callbacks it runs and the counts it reports. SendRequest registers callbacks that log
// into events and keep the results; Answer and Fail pass a message through the channel and hand
// what comes out to OnMessage. Time moves only when a test advances the clock, and an expiry takes
// effect only at the next ProcessTimeouts call. Each test starts with a fresh dispatcher, so its
// first registered request gets id 1, and the expected event strings depend on that.
class RequestDispatcherTest : public testing::Test
{
protected:
    RequestDispatcherTest()
    {
        TouchMessageClasses();
        dispatcher = std::make_shared<RequestDispatcher>(clock.GetClock());
    }

    // Sends a TestRequest whose callbacks append "success <id>" or "failure <request id> <code>" to events.
    std::int32_t SendRequest(request::RequestTimeout timeout = nullptr, bool withSuccess = true,
                             bool withFailure = true)
    {
        // The fixture keeps its own reference to the request, so tests can later compare the
        // pointer in a result with the one sent and read its use count.
        auto request = std::make_shared<TestRequest>();
        requests.push_back(request);
        // A callback that is not assigned below stays an empty std::function, which is how a test
        // tells Send that nobody listens for that outcome.
        request::ResponseCallback onSuccess;
        request::FailureCallback onFailure;
        if (withSuccess)
        {
            onSuccess = [this](ResponseResult result)
            {
                events.push_back("success " + std::to_string(result.request->GetRequestId()));
                responses.push_back(result);
            };
        }
        if (withFailure)
        {
            onFailure = [this](FailureResult result)
            {
                events.push_back("failure " + std::to_string(result.request->GetRequestId()) + " code " +
                                 std::to_string(result.message->GetErrorCode()));
                failures.push_back(result);
            };
        }
        // Returns the id that Send gave the request, or 0 when nothing was registered.
        return dispatcher->Send(channel, true, request, onSuccess, onFailure, timeout);
    }

    // Returns whether the dispatcher consumed the message, not whether a callback ran: an answer
    // to an id that is no longer pending also gives true.
    bool Answer(std::int32_t requestId)
    {
        return dispatcher->OnMessage(channel,
                                     channel->Deliver(std::make_shared<DefaultResponseMessage>(requestId)));
    }

    bool Fail(std::int32_t requestId, std::int32_t errorCode)
    {
        return dispatcher->OnMessage(
            channel, channel->Deliver(std::make_shared<DefaultFailureMessage>(requestId, errorCode)));
    }

    // Members are destroyed in reverse order of declaration, so the clock declared here outlives
    // the fixture's reference to the dispatcher that reads it.
    net::util::ManualClock clock;
    std::shared_ptr<RequestDispatcher> dispatcher;
    std::shared_ptr<FakeMessageChannel> channel = std::make_shared<FakeMessageChannel>();
    std::vector<std::shared_ptr<TestRequest>> requests;
    std::vector<std::string> events;
    std::vector<ResponseResult> responses;
    std::vector<FailureResult> failures;
};

TEST_F(RequestDispatcherTest, GivesIdsInPoolOrderAndWritesThemBeforeSending)
{
    EXPECT_EQ(SendRequest(), 1);
    EXPECT_EQ(SendRequest(), 2);
    EXPECT_EQ(SendRequest(), 3);
    // Decoding the sent message, instead of looking at the request object, proves that the id was
    // set before the message was encoded.
    const auto sent = std::dynamic_pointer_cast<TestRequest>(channel->DecodeLastSent());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_requestId, 3) << "the id is on the wire";
    EXPECT_TRUE(channel->GetSent().back().reliable);

    // Answering request 1 puts its id behind the free ids 4 to 256. The loop takes those 253 ids,
    // the next send gets 1 again, and with 256 requests pending the one after that gets 257.
    EXPECT_TRUE(Answer(1));
    for (std::int32_t expected = 4; expected <= 256; ++expected)
    {
        ASSERT_EQ(SendRequest(), expected);
    }
    EXPECT_EQ(SendRequest(), 1) << "a returned id comes back after every id free before it";
    EXPECT_EQ(SendRequest(), 257) << "256 pending: the counter";
}

TEST_F(RequestDispatcherTest, PairsAnswersWithTheirRequests)
{
    const std::int32_t first = SendRequest();
    const std::int32_t second = SendRequest();
    // The answers arrive in the opposite order to the requests, so pairing by order of sending
    // instead of by id would swap the two events.
    EXPECT_TRUE(Fail(second, 1004));
    EXPECT_TRUE(Answer(first));
    EXPECT_EQ(events, (std::vector<std::string>{"failure 2 code 1004", "success 1"}));
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].channel, channel);
    EXPECT_EQ(responses[0].request.get(), requests[0].get()) << "the request as sent";
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
}

TEST_F(RequestDispatcherTest, ParameterAnswersArePairedLikePlainOnes)
{
    const std::int32_t first = SendRequest();
    const std::int32_t second = SendRequest();
    // The constructor takes the metaclass of the request being answered and no id, so the request
    // id and the error code are set on the fields.
    auto response = std::make_shared<TestResponse>(net::object::MetaClassT<TestRequest>::GetInstance());
    response->m_requestId = first;
    auto failure =
        std::make_shared<ParameterFailureMessage>(net::object::MetaClassT<TestRequest>::GetInstance());
    failure->m_requestId = second;
    failure->m_errorCode = 5003;
    EXPECT_TRUE(dispatcher->OnMessage(channel, channel->Deliver(response)));
    EXPECT_TRUE(dispatcher->OnMessage(channel, channel->Deliver(failure)));
    EXPECT_EQ(events, (std::vector<std::string>{"success 1", "failure 2 code 5003"}));
}

TEST_F(RequestDispatcherTest, SecondAnswerForTheSameIdIsConsumedAndDropped)
{
    const std::int32_t id = SendRequest();
    EXPECT_TRUE(Answer(id));
    // The first answer already ended the request, so this failure is reported as consumed but must
    // add nothing to events.
    EXPECT_TRUE(Fail(id, 3));
    EXPECT_TRUE(Answer(99)) << "an answer nobody waits for is consumed too";
    // Ids from the server are range-checked before they index anything.
    for (const std::int32_t hostile :
         {-1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
    {
        SCOPED_TRACE(hostile);
        EXPECT_TRUE(Answer(hostile));
        EXPECT_TRUE(Fail(hostile, 1));
    }
    EXPECT_EQ(events, std::vector<std::string>{"success 1"});
}

TEST_F(RequestDispatcherTest, MessagesThatAreNoAnswerAreLeftAlone)
{
    // One request stays pending throughout, so a message wrongly taken for an answer would show up
    // in events or in the pending count.
    SendRequest();
    struct Case
    {
        const char* name;
        std::shared_ptr<net::object::Object> message;
    };
    const Case cases[] = {
        {"notification", std::make_shared<message::DefaultNotificationMessage>()},
        {"response with id 0", std::make_shared<DefaultResponseMessage>(0)},
        {"failure with id 0", std::make_shared<DefaultFailureMessage>(0, 4)},
        {"a request", std::make_shared<TestRequest>()},
        {"no message", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The message goes straight to OnMessage without passing through the channel, so the null
        // case arrives as it is.
        EXPECT_FALSE(dispatcher->OnMessage(channel, c.message));
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(dispatcher->GetPendingCount(), 1u);
}

TEST_F(RequestDispatcherTest, OnlyRequestsWithACallbackAreRegisteredButEverythingIsSent)
{
    auto response = std::make_shared<DefaultResponseMessage>(77);
    EXPECT_EQ(dispatcher->Send(
                  channel, false, response, [](ResponseResult) {}, [](FailureResult) {}, nullptr),
              0);
    EXPECT_EQ(response->m_requestId, 77) << "not a request: unchanged";

    auto silent = std::make_shared<TestRequest>();
    silent->m_requestId = 5;
    EXPECT_EQ(dispatcher->Send(channel, true, silent, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(silent->m_requestId, 5) << "no callback: unchanged";

    ASSERT_EQ(channel->GetSent().size(), 2u);
    EXPECT_FALSE(channel->GetSent()[0].reliable);
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);

    // Getting id 1 here also shows that neither of the two earlier sends drew an id from the pool.
    const std::int32_t id = SendRequest(nullptr, /*withSuccess=*/false, /*withFailure=*/true);
    EXPECT_EQ(id, 1) << "a failure callback alone registers";
    EXPECT_TRUE(Answer(id));
    EXPECT_TRUE(events.empty()) << "the response is consumed without a call";
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);

    EXPECT_EQ(dispatcher->Send(
                  nullptr, true, std::make_shared<TestRequest>(), [](ResponseResult) {}, nullptr, nullptr),
              0)
        << "no channel: nothing registered";
}

TEST_F(RequestDispatcherTest, TimeoutsGiveADeadlineOnlyWhenAboveZero)
{
    struct Case
    {
        const char* name;
        request::RequestTimeout timeout;
        std::int64_t advanceNanoseconds;
        bool fails;
    };
    const std::int64_t ms = 1'000'000;
    // A deadline counts as reached at the exact nanosecond: with a 1 ms timeout, 999,999 ns leaves
    // the request pending and 1,000,000 ns ends it. The largest timeout cannot be expressed in
    // nanoseconds in 64 bits, so it has to saturate; a wrapped value could lie in the past and
    // expire at once.
    const Case cases[] = {
        {"none", nullptr, 1000 * ms, false},
        {"zero", request::MakeTimeout(0), 1000 * ms, false},
        {"negative", request::MakeTimeout(-5), 1000 * ms, false},
        {"1 ms, just before", request::MakeTimeout(1), ms - 1, false},
        {"1 ms, at the deadline", request::MakeTimeout(1), ms, true},
        {"1 ms, well after", request::MakeTimeout(1), 50 * ms, true},
        {"huge: saturates", request::MakeTimeout(std::numeric_limits<std::int64_t>::max()),
         std::numeric_limits<std::int64_t>::max() / 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        net::util::ManualClock caseClock;
        // A new dispatcher for each case drops the request a previous case left pending and starts
        // the ids at 1 again, which the expected "failure 1 code 9" needs.
        dispatcher = std::make_shared<RequestDispatcher>(caseClock.GetClock());
        events.clear();
        failures.clear();
        SendRequest(c.timeout);
        dispatcher->ProcessTimeouts();
        EXPECT_TRUE(events.empty()) << "nothing expires before time moves";
        caseClock.AdvanceNanoseconds(c.advanceNanoseconds);
        dispatcher->ProcessTimeouts();
        if (c.fails)
        {
            EXPECT_EQ(events, std::vector<std::string>{"failure 1 code 9"});
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_NE(std::dynamic_pointer_cast<LocalFailureMessage>(failures[0].message), nullptr);
            // The failure message made for an expiry carries request id 0; the id in the event
            // text comes from the request in the result.
            EXPECT_EQ(failures[0].message->GetRequestId(), 0);
            EXPECT_EQ(failures[0].channel, channel);
            EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
            EXPECT_EQ(dispatcher->GetDeadlineCount(), 0u);
            dispatcher->ProcessTimeouts();
            EXPECT_EQ(events.size(), 1u) << "fails once";
        }
        else
        {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(dispatcher->GetPendingCount(), 1u);
        }
    }
}

TEST_F(RequestDispatcherTest, ExpiriesRunInDeadlineOrderAndEqualDeadlinesInOneSweep)
{
    // Ids 1 to 4 get deadlines at 5, 2, 2 and 9 ms. The sweep at 2 ms ends ids 2 and 3, and the
    // one at 12 ms ends 1 before 4.
    SendRequest(request::MakeTimeout(5));
    SendRequest(request::MakeTimeout(2));
    SendRequest(request::MakeTimeout(2));
    SendRequest(request::MakeTimeout(9));
    clock.AdvanceMilliseconds(2);
    dispatcher->ProcessTimeouts();
    ASSERT_EQ(events.size(), 2u);
    // Compared as a set because the order between two equal deadlines is not fixed.
    EXPECT_EQ(std::set<std::string>(events.begin(), events.end()),
              (std::set<std::string>{"failure 2 code 9", "failure 3 code 9"}));
    EXPECT_NE(failures[0].message, failures[1].message) << "each expiry has its own failure";
    clock.AdvanceMilliseconds(10);
    dispatcher->ProcessTimeouts();
    EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.end()),
              (std::vector<std::string>{"failure 1 code 9", "failure 4 code 9"}));
}

TEST_F(RequestDispatcherTest, AnsweredOrCancelledRequestsNeverExpire)
{
    const std::int32_t answered = SendRequest(request::MakeTimeout(1));
    const std::int32_t cancelled = SendRequest(request::MakeTimeout(1));
    EXPECT_TRUE(Answer(answered));
    // Cancelling runs no callback, so the success of the other request must remain the sole event.
    dispatcher->CancelRequests({cancelled});
    EXPECT_EQ(dispatcher->GetDeadlineCount(), 0u) << "their deadlines left the queue with them";
    clock.AdvanceMilliseconds(5);
    dispatcher->ProcessTimeouts();
    EXPECT_EQ(events, std::vector<std::string>{"success 1"});
}

TEST_F(RequestDispatcherTest, AnOldDeadlineNeverEndsANewerRequestThatReusesTheId)
{
    const std::int32_t old = SendRequest(request::MakeTimeout(1));
    // Id 1 returns to the pool behind 2 to 256. The 255 sends below take exactly those, which
    // makes the next send reuse id 1 while the old 1 ms deadline is still ahead.
    dispatcher->CancelRequests({old});
    // Use up every other free id, so that the cancelled one is handed out again.
    for (int i = 0; i < 255; ++i)
    {
        SendRequest();
    }
    ASSERT_EQ(SendRequest(), old);
    clock.AdvanceMilliseconds(5);
    dispatcher->ProcessTimeouts();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(dispatcher->IsPending(old));
    // All 256 pool ids are pending at this point, so the counter must supply 257. Had the old
    // deadline returned id 1 once more, this send would get 1.
    EXPECT_EQ(SendRequest(), 257) << "the id did not go back to the pool a second time";
}

TEST_F(RequestDispatcherTest, ExpiryAfterTheChannelHasGoneRetiresSilently)
{
    SendRequest(request::MakeTimeout(1));
    // This drops the fixture's reference, and the test relies on the dispatcher not keeping the
    // channel alive for a pending request. On expiry such a request ends without a callback,
    // whereas FailAll still reports it with a null channel.
    channel.reset();
    clock.AdvanceMilliseconds(1);
    dispatcher->ProcessTimeouts();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
}

TEST_F(RequestDispatcherTest, FailAllEndsEveryRequestInIdOrderWithOneSharedFailure)
{
    // Pending ids 3 and 7, as in a connection that has answered the others.
    for (int i = 0; i < 7; ++i)
    {
        // The 100 ms timeout gives every request a deadline, so the test can also show that
        // FailAll clears the deadlines.
        SendRequest(request::MakeTimeout(100));
    }
    for (const std::int32_t id : {1, 2, 4, 5, 6})
    {
        Answer(id);
    }
    events.clear();
    dispatcher->FailAll(1006);
    EXPECT_EQ(events, (std::vector<std::string>{"failure 3 code 1006", "failure 7 code 1006"}));
    ASSERT_EQ(failures.size(), 2u);
    // Both results point to the same failure object, unlike expiries, where each request gets its
    // own.
    EXPECT_EQ(failures[0].message, failures[1].message);
    EXPECT_EQ(failures[0].message->GetRequestId(), 0);
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
    EXPECT_EQ(dispatcher->GetDeadlineCount(), 0u);

    EXPECT_TRUE(Answer(3)) << "a late answer is consumed";
    // Moves past the 100 ms deadlines, so one left behind by FailAll would produce a second
    // callback here.
    clock.AdvanceMilliseconds(200);
    dispatcher->ProcessTimeouts();
    EXPECT_EQ(events.size(), 2u) << "each request got exactly one callback";
}

TEST_F(RequestDispatcherTest, FailAllReportsWithoutAChannelOnceItHasGone)
{
    SendRequest();
    channel.reset();
    dispatcher->FailAll(1001);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].channel, nullptr);
}

TEST_F(RequestDispatcherTest, CallbacksMaySendAndCancelThroughTheSameDispatcher)
{
    std::int32_t resent = 0;
    // Declared before the first send because the callback captures it by reference; it gets its
    // value only after that send, but before FailAll runs the callback.
    std::int32_t victim = 0;
    const std::int32_t first = dispatcher->Send(
        channel, true, std::make_shared<TestRequest>(), nullptr,
        [&](FailureResult)
        {
            resent = SendRequest();
            dispatcher->CancelRequests({victim});
        },
        nullptr);
    victim = SendRequest();
    ASSERT_EQ(first, 1);
    // FailAll works in id order, so the callback of request 1 runs first, sends request 3 and
    // cancels request 2. FailAll must therefore notice that 2 has gone and must not extend its
    // sweep to 3.
    dispatcher->FailAll(1010);
    EXPECT_TRUE(events.empty()) << "the victim was cancelled before its turn came";
    EXPECT_TRUE(dispatcher->IsPending(resent)) << "a request sent from a FailAll callback stays pending";
    EXPECT_EQ(dispatcher->GetPendingCount(), 1u);
}

TEST_F(RequestDispatcherTest, CancelWithAnOwnerTouchesOnlyThatOwnersRequests)
{
    // Only the addresses of these two variables matter: they serve as distinct owner tags, and
    // their values are not read.
    int mine = 0;
    int theirs = 0;
    const auto send = [&](const void* owner)
    {
        return dispatcher->Send(
            channel, true, std::make_shared<TestRequest>(), [](ResponseResult) {}, nullptr, nullptr, owner);
    };
    const std::int32_t a = send(&mine);
    const std::int32_t b = send(&theirs);
    // Both ids are listed, but b was sent under another owner and must be passed over.
    dispatcher->CancelRequests({a, b}, &mine);
    EXPECT_FALSE(dispatcher->IsPending(a));
    EXPECT_TRUE(dispatcher->IsPending(b));
    // Without an owner the id alone decides, so b goes now; 500 was never handed out and is
    // ignored.
    dispatcher->CancelRequests({b, 500});
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
}

TEST_F(RequestDispatcherTest, ACallbackMayReleaseTheLastOwnerOfTheDispatcher)
{
    const auto release = [this](FailureResult) { dispatcher.reset(); };
    dispatcher->Send(channel, true, std::make_shared<TestRequest>(), nullptr, release,
                     request::MakeTimeout(1));
    // The second request falls due in the same sweep, so the dispatcher still has work in hand
    // when the first callback releases it.
    dispatcher->Send(channel, true, std::make_shared<TestRequest>(), nullptr, release,
                     request::MakeTimeout(1));
    clock.AdvanceMilliseconds(1);
    // A plain pointer adds no owner, so the reset inside the callback gives up the fixture's last
    // reference while ProcessTimeouts is running. The call must keep the dispatcher alive until it
    // returns.
    RequestDispatcher* raw = dispatcher.get();
    raw->ProcessTimeouts();
    EXPECT_EQ(dispatcher, nullptr);
}

TEST_F(RequestDispatcherTest, AnAnswerDuringSendIsPairedAtOnce)
{
    // The hook answers while Send is still running, so the request must be registered and carry
    // its id before it is handed to the channel. Send still returns 1 although that request has
    // already ended.
    channel->SetOnSend(
        [this](const std::shared_ptr<net::object::Object>& sent)
        {
            const auto request = std::dynamic_pointer_cast<TestRequest>(sent);
            Answer(request->m_requestId);
        });
    EXPECT_EQ(SendRequest(), 1);
    EXPECT_EQ(events, std::vector<std::string>{"success 1"});
    EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
}

TEST_F(RequestDispatcherTest, DestructionRunsNoCallback)
{
    SendRequest(request::MakeTimeout(1));
    SendRequest();
    // The count is taken as it stands instead of assumed, since others may hold the request too;
    // destroying the dispatcher must lower it by exactly one.
    const long held = requests[0].use_count();
    dispatcher.reset();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(requests[0].use_count(), held - 1) << "the records released their requests";
}

// A record of the caller's own type: its callbacks reach its state through a plain pointer, which must
// stay valid while each runs, however the request ends, and the record must go once it has ended.
TEST_F(RequestDispatcherTest, ACallersOwnRecordLivesWhileItsCallbacksRunAndGoesAfter)
{
    // Deriving from the dispatcher's Context puts the caller's state in the same object as the
    // callbacks, so one reference keeps both alive.
    struct Record : RequestDispatcher::Context
    {
        std::string seen;
    };
    struct Case
    {
        const char* name;
        std::function<void(std::int32_t)> end;
        std::string seen;
    };
    const Case cases[] = {
        {"answered", [this](std::int32_t id) { Answer(id); }, "success"},
        {"refused", [this](std::int32_t id) { Fail(id, 6000); }, "failure 6000"},
        {"expired",
         [this](std::int32_t)
         {
             clock.AdvanceMilliseconds(5);
             dispatcher->ProcessTimeouts();
         },
         "failure 9"},
        {"failed all", [this](std::int32_t) { dispatcher->FailAll(11); }, "failure 11"},
        {"cancelled", [this](std::int32_t id) { dispatcher->CancelRequests({id}); }, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto record = std::make_shared<Record>();
        Record* const state = record.get();
        // The callbacks capture a plain pointer on purpose: a shared_ptr to the record, stored
        // inside the record itself, would form a cycle, and the weak pointer below would never
        // expire.
        record->onSuccess = [state](ResponseResult) { state->seen = "success"; };
        record->onFailure = [state](FailureResult result)
        { state->seen = "failure " + std::to_string(result.message->GetErrorCode()); };
        const std::weak_ptr<Record> weak = record;
        auto request = std::make_shared<TestRequest>();
        const std::int32_t id = dispatcher->Send(channel, true, request, record, request::MakeTimeout(5));
        ASSERT_GT(id, 0);
        EXPECT_EQ(request->m_requestId, id);
        EXPECT_EQ(record->request, request);
        // The expected deadline starts from the current time because the cases share one clock.
        // The "expired" case moves it by 5 ms, so the next record's deadline is 10,000,000 ns.
        EXPECT_EQ(record->deadline, clock.Nanoseconds() + 5'000'000);
        c.end(id);
        EXPECT_EQ(record->seen, c.seen);
        // Gives up the test's own reference, so the weak pointer can stay valid only if the
        // dispatcher, or something it handed the record to, still holds it.
        record.reset();
        EXPECT_TRUE(weak.expired()) << "the ended request's record is released";
        EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
    }
    {
        SCOPED_TRACE("a record without callbacks, or a message that is no request, is only sent");
        auto silent = std::make_shared<Record>();
        EXPECT_EQ(dispatcher->Send(channel, true, std::make_shared<TestRequest>(), silent, nullptr), 0);
        auto response = std::make_shared<DefaultResponseMessage>(77);
        auto noted = std::make_shared<Record>();
        noted->onSuccess = [](ResponseResult) {};
        EXPECT_EQ(dispatcher->Send(channel, true, response, noted, nullptr), 0);
        EXPECT_EQ(response->m_requestId, 77);
        EXPECT_EQ(dispatcher->GetPendingCount(), 0u);
        EXPECT_EQ(noted.use_count(), 1) << "not kept";
    }
}

} // namespace
} // namespace nolva::client::core::test
