// The typed send of the request client: own handler before the caller's callback, the pending-id set,
// local failures (time-out, FailAll, wrong answer class, no connection) and withdrawal on destruction.
#include "support/ClientTestSupport.h"

#include "client/core/RequestClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using message::DefaultFailureMessage;
using message::DefaultResponseMessage;
using net::object::MetaClassT;
using request::FailureResult;
using TestResult = request::RequestResult<std::shared_ptr<TestResponse>>;

// Adds nothing to TestResponse but a class name of its own, so that a test can answer a request
// with something more specific than the class it asked for.
class TestResponseChild : public TestResponse
{
    NOLVA_OBJECT(TestResponseChild)

public:
    using TestResponse::TestResponse;
};

void TestResponseChild::Describe(net::object::ClassDescription<TestResponseChild>& description)
{
    description.DisplayName("TestResponseChild")
        .Base<TestResponse>()
        .WireName("test.client.TestResponseChild");
}

// Sends TestRequests expecting a TestResponse; its own handlers write to the shared log and note whether
// the request's id was still pending when they ran.
class TestClient : public RequestClient
{
public:
    // Only a reference is kept, so the vector passed in must outlive the client.
    explicit TestClient(std::vector<std::string>& log) : m_log(log) {}

    // Takes a plain Object, not a request, so that a test can also push a notification down the
    // same path. Both callbacks may be null.
    void SendTest(std::shared_ptr<net::object::Object> message, TypedCallback<TestResponse> onSuccess,
                  request::FailureCallback onFailure, request::RequestTimeout timeout = nullptr)
    {
        // The two own handlers capture a raw this. That works because a destroyed client withdraws
        // its outstanding requests; otherwise a late answer would call into a dead object.
        SendRequest<TestResponse>(
            true, std::move(message), [this](TestResult result) { OnTestResponse(std::move(result)); },
            std::move(onSuccess), [this](FailureResult result) { OnTestFailure(std::move(result)); },
            std::move(onFailure), std::move(timeout));
    }

    virtual void OnTestResponse(TestResult result)
    {
        // The suffix from Pending makes an exact match on the log text also prove that the id had
        // left the set by the time this ran.
        m_log.push_back("handler response " + result.message->m_text +
                        Pending(result.request->GetRequestId()));
    }
    virtual void OnTestFailure(FailureResult result)
    {
        // Logs the code alone, without the pending mark, so the failure tests look at
        // GetPendingRequestIds themselves.
        m_log.push_back("handler failure " + std::to_string(result.message->GetErrorCode()));
    }

    std::string Pending(std::int32_t id) const
    {
        return m_pendingRequestIds.count(id) != 0 ? " (pending)" : "";
    }

private:
    std::vector<std::string>& m_log;
};

class RequestClientTest : public testing::Test
{
protected:
    RequestClientTest()
    {
        MetaClassT<TestResponseChild>::GetInstance();
        client->Initialize(connection.channel, connection.requestDispatcher);
    }

    // The returned callback reads client when it runs, so it must not be used where client may
    // already be reset; the test that releases the client passes its own lambda.
    RequestClient::TypedCallback<TestResponse> SuccessCallback()
    {
        return [this](TestResult result)
        {
            results.push_back(result);
            log.push_back("callback response " + result.message->m_text +
                          client->Pending(result.request->GetRequestId()));
        };
    }
    // Unlike the success callback, this one does not touch client; it needs only the fixture's
    // vectors.
    request::FailureCallback FailureCallback()
    {
        return [this](FailureResult result)
        {
            failures.push_back(result);
            log.push_back("callback failure " + std::to_string(result.message->GetErrorCode()));
        };
    }

    // Reads the id back from the connection right after the send, so it belongs to this request
    // only as long as nothing else is sent in between.
    std::int32_t Send(request::RequestTimeout timeout = nullptr)
    {
        client->SendTest(std::make_shared<TestRequest>(), SuccessCallback(), FailureCallback(),
                         std::move(timeout));
        return connection.LastRequestId();
    }

    // The answer finds its request by id alone. Handler and callback have run when Deliver
    // returns, which is why the tests can check the log on the next line.
    void Respond(std::int32_t id, const std::string& text = "ok")
    {
        auto response = std::make_shared<TestResponse>(MetaClassT<TestModel>::GetInstance());
        response->m_requestId = id;
        response->m_text = text;
        connection.channel->Deliver(response);
    }

    // Members are destroyed in reverse order, so client goes first, while the connection it was
    // initialized with and the log it refers to still exist. Keep client last: its initializer
    // also needs log to be constructed.
    TestConnection connection;
    std::vector<std::string> log;
    std::vector<TestResult> results;
    std::vector<FailureResult> failures;
    std::shared_ptr<TestClient> client = std::make_shared<TestClient>(log);
};

TEST_F(RequestClientTest, OwnHandlerRunsBeforeTheCallbackAndTheIdHasLeftTheSet)
{
    const std::int32_t id = Send();
    EXPECT_EQ(client->GetPendingRequestIds(), std::set<std::int32_t>{id});
    Respond(id);
    // The exact texts matter: had the id still been in the set for either call, that entry would
    // end in " (pending)".
    EXPECT_EQ(log, (std::vector<std::string>{"handler response ok", "callback response ok"}));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].channel, connection.channel);
    // The channel recorded the message as an Object, so it is cast to RequestMessage before the
    // pointers are compared. The result must carry the very object that was sent, not an equal
    // one.
    EXPECT_EQ(results[0].request.get(),
              dynamic_cast<message::RequestMessage*>(connection.channel->GetSent().back().message.get()));
    EXPECT_TRUE(client->GetPendingRequestIds().empty());
}

TEST_F(RequestClientTest, ServerFailureReachesHandlerThenCallbackWithItsCode)
{
    const std::int32_t id = Send();
    // The failure carries the request's own id, so it is matched like any answer, and its code
    // 1004 reaches both receivers unchanged.
    connection.channel->Deliver(std::make_shared<DefaultFailureMessage>(id, 1004));
    EXPECT_EQ(log, (std::vector<std::string>{"handler failure 1004", "callback failure 1004"}));
    EXPECT_TRUE(client->GetPendingRequestIds().empty());
}

TEST_F(RequestClientTest, AnswerOfTheWrongClassFailsLocallyWithCodeEight)
{
    const std::int32_t id = Send();
    // The id is right and it is a response, but not a TestResponse, so the client turns it into a
    // failure with code 8 instead of passing it on.
    connection.channel->Deliver(std::make_shared<DefaultResponseMessage>(id));
    EXPECT_EQ(log, (std::vector<std::string>{"handler failure 8", "callback failure 8"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<DefaultFailureMessage>(failures[0].message), nullptr);
    // The failure is made locally and has no id of its own. A caller that wants to know which
    // request failed must look at the result's request, which is set.
    EXPECT_EQ(failures[0].message->GetRequestId(), 0);
    EXPECT_NE(failures[0].request, nullptr);
    EXPECT_TRUE(client->GetPendingRequestIds().empty());

    // Cleared so that the second half can compare the whole log again.
    log.clear();
    const std::int32_t second = Send();
    auto child = std::make_shared<TestResponseChild>(MetaClassT<TestModel>::GetInstance());
    child->m_requestId = second;
    child->m_text = "child";
    connection.channel->Deliver(child);
    EXPECT_EQ(log, (std::vector<std::string>{"handler response child", "callback response child"}))
        << "a class derived from the expected one is accepted";
}

TEST_F(RequestClientTest, TimeoutFailsWithCodeNineAndFreesTheIdFromTheSet)
{
    Send(request::MakeTimeout(1));
    // The time-out is 1 ms and the clock moves by exactly 1 ms: reaching the deadline is enough,
    // it need not be exceeded.
    connection.clock.AdvanceMilliseconds(1);
    connection.requestDispatcher->ProcessTimeouts();
    EXPECT_EQ(log, (std::vector<std::string>{"handler failure 9", "callback failure 9"}));
    ASSERT_EQ(failures.size(), 1u);
    // A time-out is reported as a LocalFailureMessage, while the answer of the wrong class above
    // gives a DefaultFailureMessage.
    EXPECT_NE(std::dynamic_pointer_cast<message::LocalFailureMessage>(failures[0].message), nullptr);
    EXPECT_EQ(failures[0].message->GetRequestId(), 0);
    EXPECT_NE(failures[0].request, nullptr);
    EXPECT_EQ(failures[0].channel, connection.channel);
    EXPECT_TRUE(client->GetPendingRequestIds().empty());
}

// Ids are reused. If a time-out left its id in the client's set, the destructor would withdraw
// that id although it now belongs to another client's request.
TEST_F(RequestClientTest, DestructionAfterATimeoutNeverCancelsAnotherClientsRequestWithTheSameId)
{
    const std::int32_t expired = Send(request::MakeTimeout(1));
    connection.clock.AdvanceMilliseconds(1);
    connection.requestDispatcher->ProcessTimeouts();

    std::vector<std::string> otherLog;
    auto other = std::make_shared<TestClient>(otherLog);
    other->Initialize(connection.channel, connection.requestDispatcher);
    // Starts at 0, which is not the id of a registered request, so the loop below sends at least
    // once.
    std::int32_t reused = 0;
    // Every other free id first; then the expired one comes back.
    for (int i = 0; i < 256 && reused != expired; ++i)
    {
        other->SendTest(std::make_shared<TestRequest>(), nullptr, nullptr);
        reused = connection.LastRequestId();
    }
    ASSERT_EQ(reused, expired);
    // The destructor must find its own set empty here and leave the other client's entry alone.
    client.reset();
    EXPECT_TRUE(connection.requestDispatcher->IsPending(reused));
    // The count shows that all 256 sends were needed: 255 other ids were handed out before the
    // expired one came round again.
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 256u);
}

TEST_F(RequestClientTest, FailAllCallsEachRequestOnceAndEmptiesTheSet)
{
    const std::int32_t first = Send();
    Send();
    connection.requestDispatcher->FailAll(1006);
    // Each request finishes its handler and callback pair before the next one starts; the two
    // handlers do not run first as a group.
    EXPECT_EQ(log, (std::vector<std::string>{"handler failure 1006", "callback failure 1006",
                                             "handler failure 1006", "callback failure 1006"}));
    EXPECT_TRUE(client->GetPendingRequestIds().empty());
    // The request is already settled, so its answer finds no entry and the log stays at four
    // lines.
    Respond(first);
    EXPECT_EQ(log.size(), 4u) << "a late answer is dropped";
}

TEST_F(RequestClientTest, DestructionWithdrawsOutstandingRequestsAndNothingRunsAfterwards)
{
    // One request has a deadline and the other has none, so that withdrawal is checked for the
    // pending entries and the deadline list alike.
    const std::int32_t first = Send(request::MakeTimeout(5));
    const std::int32_t second = Send();
    client.reset();
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 0u);
    EXPECT_EQ(connection.requestDispatcher->GetDeadlineCount(), 0u);
    Respond(first);
    Respond(second);
    // Moves past the 5 ms deadline of the first request, which must have gone along with its
    // entry.
    connection.clock.AdvanceMilliseconds(10);
    connection.requestDispatcher->ProcessTimeouts();
    EXPECT_TRUE(log.empty()) << "no handler and no callback";
}

TEST_F(RequestClientTest, EmptyCallbacksAreSkippedAndTheHandlersStillRun)
{
    client->SendTest(std::make_shared<TestRequest>(), nullptr, nullptr);
    const std::int32_t id = connection.LastRequestId();
    EXPECT_NE(id, 0) << "the request is still registered";
    Respond(id, "quiet");
    // The own handler does not depend on the caller's callbacks: with both null it still gets the
    // answer.
    EXPECT_EQ(log, std::vector<std::string>{"handler response quiet"});
}

TEST_F(RequestClientTest, ANonRequestIsSentWithoutAnId)
{
    // A notification has no request id, so it goes out once but leaves nothing in the client's set
    // or in the dispatcher that an answer or a time-out could settle.
    client->SendTest(std::make_shared<message::DefaultNotificationMessage>(), SuccessCallback(),
                     FailureCallback());
    EXPECT_EQ(connection.channel->GetSent().size(), 1u);
    EXPECT_TRUE(client->GetPendingRequestIds().empty());
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 0u);
}

TEST_F(RequestClientTest, SendBeforeInitializeFailsWithConnectionErrorAndSendsNothing)
{
    // Never initialized, so it has neither channel nor dispatcher. It shares the fixture's log,
    // which lets the usual callbacks record the result.
    auto fresh = std::make_shared<TestClient>(log);
    auto request = std::make_shared<TestRequest>();
    fresh->SendTest(request, SuccessCallback(), FailureCallback());
    // The failure with code 11 is reported before SendTest returns, in the same order as a failure
    // from the server.
    EXPECT_EQ(log, (std::vector<std::string>{"handler failure 11", "callback failure 11"}));
    ASSERT_EQ(failures.size(), 1u);
    // The caller gets its own request back even though it was never sent. The upcast gives both
    // sides the same pointer type.
    EXPECT_EQ(failures[0].request.get(), static_cast<message::RequestMessage*>(request.get()));
    EXPECT_TRUE(connection.channel->GetSent().empty());
}

// A send needs a shared pointer to the client itself. With none owning it, as for this local
// variable, std::bad_weak_ptr is thrown before anything is registered or sent.
TEST_F(RequestClientTest, AClientNotOwnedBySharedPointerCannotSend)
{
    TestClient unowned(log);
    unowned.Initialize(connection.channel, connection.requestDispatcher);
    EXPECT_THROW(unowned.SendTest(std::make_shared<TestRequest>(), SuccessCallback(), FailureCallback()),
                 std::bad_weak_ptr);
    EXPECT_TRUE(connection.channel->GetSent().empty());
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 0u);
}

TEST_F(RequestClientTest, AnAnswerInsideTheSendLeavesNoIdBehind)
{
    // Answers from inside the channel's send, before the client's own call has returned. The id
    // must therefore be in the set before the message goes out; if it were added afterwards, the
    // removal would come too early and the id would stay behind.
    connection.channel->SetOnSend(
        [this](const std::shared_ptr<net::object::Object>& sent)
        { Respond(std::dynamic_pointer_cast<TestRequest>(sent)->m_requestId, "early"); });
    Send();
    EXPECT_EQ(log, (std::vector<std::string>{"handler response early", "callback response early"}));
    EXPECT_TRUE(client->GetPendingRequestIds().empty());
}

TEST_F(RequestClientTest, ACallbackMayReleaseTheClient)
{
    // The lambda drops the fixture's only reference to the client while the client's own answer is
    // being handled, so that code must not rely on the fixture to keep the object alive.
    client->SendTest(
        std::make_shared<TestRequest>(), [this](TestResult) { client.reset(); }, nullptr);
    Respond(connection.LastRequestId());
    EXPECT_EQ(client, nullptr);
    // The lambda logs nothing, so only the handler's line appears.
    EXPECT_EQ(log, std::vector<std::string>{"handler response ok"});
}

} // namespace
} // namespace nolva::client::core::test
