// The CRUD client: every operation sends its request reliably and pairs the answer with the operation's
// own handler pair (overridable) before the caller's callbacks; the search forms build their message.
#include "support/ClientTestSupport.h"

#include "client/core/CRUDClient.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/Value.h"
#include "net/object/NumberImpl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::test
{
namespace
{

using namespace nolva::client::core::message;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;
using request::FailureResult;
using request::RequestResult;

// The one model class given to the clients and messages here. Tests compare meta classes by
// pointer, so they rely on GetInstance returning the same object each time.
const MetaClass* ModelClass() { return MetaClassT<TestModel>::GetInstance(); }

// Overrides all sixteen handlers, as the room and replica clients override the ones they need.
class RecordingClient : public CRUDClient
{
public:
    // Keeps a reference to the log, so the log must outlive the client.
    explicit RecordingClient(std::vector<std::string>& log) : CRUDClient(ModelClass()), m_log(log) {}

// Writes the response and failure overrides for one operation. They only log and forward nothing,
// so a callback entry that follows must come from the base client. Failure entries also carry the
// error code, as in "OnSetFailure 5003". A misspelt operation does not compile, because override
// would find no matching virtual.
#define NOLVA_RECORD(Op, AnswerClass)                                                                        \
    void On##Op##Response(RequestResult<std::shared_ptr<AnswerClass>>) override                              \
    {                                                                                                        \
        m_log.push_back("On" #Op "Response");                                                                \
    }                                                                                                        \
    void On##Op##Failure(FailureResult result) override                                                      \
    {                                                                                                        \
        m_log.push_back("On" #Op "Failure " + std::to_string(result.message->GetErrorCode()));               \
    }
    // Eight uses with two handlers each. The answer class is passed along because the response
    // handlers differ in parameter type, while the failure handlers share one.
    NOLVA_RECORD(Create, CreateResponse)
    NOLVA_RECORD(Get, GetResponse)
    NOLVA_RECORD(GetCount, GetCountResponse)
    NOLVA_RECORD(Set, SetResponse)
    NOLVA_RECORD(SetBy, SetByResponse)
    NOLVA_RECORD(Delete, DeleteResponse)
    NOLVA_RECORD(DeleteBy, DeleteByResponse)
    NOLVA_RECORD(Search, SearchResponse)
#undef NOLVA_RECORD

private:
    std::vector<std::string>& m_log;
};

// Creates the meta classes these tests need before a message is decoded. Int32Number is named
// separately because a search condition carries one across the wire.
void TouchCrudClasses()
{
    RegisterCoreClasses();
    MetaClassT<net::object::Int32Number>::GetInstance();
}

// One row of the operation table: how to send the request, what must be sent, and how to build
// both kinds of answer.
struct OperationCase
{
    const char* name;
    // Sends the operation's request through the client; the callbacks append to the log.
    std::function<void(CRUDClient&, std::vector<std::string>&)> send;
    // Compared with the class of the decoded message, so a request of the wrong type is noticed
    // even if its contents look right.
    const MetaClass* requestClass;
    // A factory and not a ready message, because answering writes the request id into the message.
    std::function<std::shared_ptr<ParameterResponseMessage>()> makeResponse;
    std::function<std::shared_ptr<ParameterFailureMessage>()> makeFailure;
    // Middle part of the expected handler name: "Create" stands for "OnCreateResponse" and
    // "OnCreateFailure". It is separate from name, since the row "Search with a message" still
    // ends in OnSearchResponse.
    const char* handler;
};

// Request and Response are deduced from the member function pointer, so a row cannot pair an
// operation with callbacks of another type. The result hides those types, which lets all
// operations share one table.
template <class Request, class Response>
std::function<void(CRUDClient&, std::vector<std::string>&)>
Sender(void (CRUDClient::*operation)(std::shared_ptr<Request>, RequestClient::TypedCallback<Response>,
                                     request::FailureCallback, request::RequestTimeout))
{
    // The member pointer is copied into the lambda and outlives this call. The log is captured by
    // reference and must exist until the answer has been delivered.
    return [operation](CRUDClient& client, std::vector<std::string>& log)
    {
        (client.*operation)(
            std::make_shared<Request>(ModelClass()),
            [&log](RequestResult<std::shared_ptr<Response>> result)
            { log.push_back("callback " + result.message->GetMetaClass()->GetDisplayName()); },
            [&log](FailureResult result)
            { log.push_back("failure callback " + std::to_string(result.message->GetErrorCode())); },
            nullptr);
    };
}

// Returns the concrete type. The table's std::function fields accept it because a shared_ptr to a
// derived message converts to one of its base.
template <class T>
std::function<std::shared_ptr<T>()> Maker()
{
    return [] { return std::make_shared<T>(ModelClass()); };
}

// Search is overloaded, so its address is ambiguous until a cast to SearchOperation picks the form
// that takes a message. The other operations need no cast.
std::vector<OperationCase> OperationCases()
{
    using SearchOperation =
        void (CRUDClient::*)(std::shared_ptr<SearchMessage>, RequestClient::TypedCallback<SearchResponse>,
                             request::FailureCallback, request::RequestTimeout);
    // Get and GetCount have the general ParameterFailureMessage as their failure, while the other
    // rows use a failure class of their own.
    return {
        {"Create", Sender(&CRUDClient::Create), MetaClassT<CreateMessage>::GetInstance(),
         Maker<CreateResponse>(), Maker<CreateFailedResponse>(), "Create"},
        {"Get", Sender(&CRUDClient::Get), MetaClassT<GetMessage_>::GetInstance(), Maker<GetResponse>(),
         Maker<ParameterFailureMessage>(), "Get"},
        {"GetCount", Sender(&CRUDClient::GetCount), MetaClassT<GetCountMessage>::GetInstance(),
         Maker<GetCountResponse>(), Maker<ParameterFailureMessage>(), "GetCount"},
        {"Set", Sender(&CRUDClient::Set), MetaClassT<SetMessage>::GetInstance(), Maker<SetResponse>(),
         Maker<SetFailedResponse>(), "Set"},
        {"SetBy", Sender(&CRUDClient::SetBy), MetaClassT<SetByMessage>::GetInstance(), Maker<SetByResponse>(),
         Maker<SetByFailedResponse>(), "SetBy"},
        {"Delete", Sender(&CRUDClient::Delete), MetaClassT<DeleteMessage>::GetInstance(),
         Maker<DeleteResponse>(), Maker<DeleteFailedResponse>(), "Delete"},
        {"DeleteBy", Sender(&CRUDClient::DeleteBy), MetaClassT<DeleteByMessage>::GetInstance(),
         Maker<DeleteByResponse>(), Maker<DeleteByFailedResponse>(), "DeleteBy"},
        {"Search with a message", Sender(static_cast<SearchOperation>(&CRUDClient::Search)),
         MetaClassT<SearchMessage>::GetInstance(), Maker<SearchResponse>(), Maker<SearchFailedResponse>(),
         "Search"},
    };
}

// Puts a recording client and a plain one on the same test connection. A request goes out through
// the channel, which keeps it for inspection; Answer then delivers a reply with the same request
// id, and the request dispatcher leads it to the waiting client. Handlers and callbacks write to
// one log, so its order is the order in which they ran.
class CRUDClientTest : public testing::Test
{
protected:
    // Both clients are already constructed by their member initializers at this point. They must
    // be initialized with the channel and dispatcher before a test sends through them.
    CRUDClientTest()
    {
        TouchCrudClasses();
        recording->Initialize(connection.channel, connection.requestDispatcher);
        plain->Initialize(connection.channel, connection.requestDispatcher);
    }

    // Answers the latest request, so it has to be called after the send. With several requests
    // open, the earlier ones stay unanswered.
    template <class T>
    void Answer(std::shared_ptr<T> answer)
    {
        answer->SetRequestId(connection.LastRequestId());
        connection.channel->Deliver(answer);
    }

    TestConnection connection;
    // Declared before the clients, so it is created first and destroyed last; the recording client
    // refers to it.
    std::vector<std::string> log;
    std::shared_ptr<RecordingClient> recording = std::make_shared<RecordingClient>(log);
    std::shared_ptr<CRUDClient> plain = std::make_shared<CRUDClient>(ModelClass());
};

// Sends each operation twice, once answered with success and once with failure. The log is
// compared as a whole, so a wrong order, a missing entry or an extra one fails the test.
TEST_F(CRUDClientTest, EveryOperationSendsReliablyAndRunsItsOwnHandlerFirst)
{
    for (const OperationCase& c : OperationCases())
    {
        SCOPED_TRACE(c.name);
        log.clear();
        c.send(*recording, log);
        // Fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(connection.channel->GetSent().empty());
        const auto& sent = connection.channel->GetSent().back();
        EXPECT_TRUE(sent.reliable);
        // Checks the request as decoded from what was sent, not the object handed to the client,
        // so encoding is covered as well.
        const auto decoded =
            std::dynamic_pointer_cast<ParameterMessage>(connection.channel->DecodeLastSent());
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->GetMetaClass(), c.requestClass);
        EXPECT_EQ(decoded->m_parameterClasses, std::vector<const MetaClass*>{ModelClass()});

        const auto response = c.makeResponse();
        Answer(response);
        const std::string handler = c.handler;
        EXPECT_EQ(log, (std::vector<std::string>{"On" + handler + "Response",
                                                 "callback " + response->GetMetaClass()->GetDisplayName()}));

        log.clear();
        c.send(*recording, log);
        auto failure = c.makeFailure();
        // The code has to reach both the handler and the callback unchanged; Create, for example,
        // must log "OnCreateFailure 5003" and then "failure callback 5003".
        failure->SetErrorCode(5003);
        Answer(failure);
        EXPECT_EQ(log, (std::vector<std::string>{"On" + handler + "Failure 5003", "failure callback 5003"}));
        // Both requests have been answered, so neither may remain registered.
        EXPECT_TRUE(recording->GetPendingRequestIds().empty());
    }
}

// The default handlers leave no trace: the caller's callback is the single log entry.
TEST_F(CRUDClientTest, TheBaseClientPassesAnswersStraightToTheCallbacks)
{
    for (const OperationCase& c : OperationCases())
    {
        SCOPED_TRACE(c.name);
        log.clear();
        c.send(*plain, log);
        const auto response = c.makeResponse();
        Answer(response);
        EXPECT_EQ(log, std::vector<std::string>{"callback " + response->GetMetaClass()->GetDisplayName()});
    }
}

// The answer carries the right request id but the wrong class. It must not be dropped or passed on
// as success: the pending Set ends as a failure with code 8, seen by its handler and then by the
// callback.
TEST_F(CRUDClientTest, AnotherOperationsResponseIsNotTakenForTheExpectedOne)
{
    recording->Set(
        std::make_shared<SetMessage>(ModelClass()), nullptr,
        [this](FailureResult result)
        { log.push_back("failure callback " + std::to_string(result.message->GetErrorCode())); },
        nullptr);
    Answer(std::make_shared<DeleteResponse>(ModelClass()));
    EXPECT_EQ(log, (std::vector<std::string>{"OnSetFailure 8", "failure callback 8"}));
}

// The short form takes only a limit and an offset. The client has to fill in the model class
// itself and leave condition and order null, and those nulls must survive encoding.
TEST_F(CRUDClientTest, SearchByLimitAndOffsetBuildsAnEmptyQueryForTheModelClass)
{
    recording->Search(
        10, 0, [this](RequestResult<std::shared_ptr<SearchResponse>>) { log.push_back("callback"); }, nullptr,
        nullptr);
    const auto sent = std::dynamic_pointer_cast<SearchMessage>(connection.channel->DecodeLastSent());
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(connection.channel->GetSent().back().reliable);
    EXPECT_EQ(sent->m_parameterClasses, std::vector<const MetaClass*>{ModelClass()});
    EXPECT_EQ(sent->m_limit, 10);
    EXPECT_EQ(sent->m_offset, 0);
    EXPECT_EQ(sent->m_condition, nullptr);
    EXPECT_EQ(sent->m_order, nullptr);
    Answer(std::make_shared<SearchResponse>(ModelClass()));
    // The short form ends in the same OnSearchResponse handler as the form that takes a message.
    EXPECT_EQ(log, (std::vector<std::string>{"OnSearchResponse", "callback"}));
}

TEST_F(CRUDClientTest, SearchWithAQueryCarriesConditionOrderLimitAndOffset)
{
    using namespace nolva::client::core::model::manager::filter;
    const auto condition =
        std::make_shared<Equals>(std::make_shared<Field>("name"),
                                 std::make_shared<Value>(std::make_shared<net::object::Int32Number>(3)));
    const auto order = std::make_shared<Order>("name", OrderType::Descending);
    plain->Search(condition, order, 5, 20, nullptr, nullptr, nullptr);
    // Looks at the message object before decoding. Condition and order are compared by pointer, so
    // the client must put in the caller's objects and not copies.
    const auto sent = std::dynamic_pointer_cast<SearchMessage>(connection.channel->GetSent().back().message);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->m_condition, condition);
    EXPECT_EQ(sent->m_order, order);
    EXPECT_EQ(sent->m_limit, 5);
    EXPECT_EQ(sent->m_offset, 20);
    const auto decoded = std::dynamic_pointer_cast<SearchMessage>(connection.channel->DecodeLastSent());
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(decoded->m_condition, nullptr);
    // Decoding creates a new condition, so it is compared by content; a pointer comparison would
    // fail here.
    EXPECT_EQ(decoded->m_condition->Compare(*condition), 0) << "the condition crossed the wire intact";
}

// The success callback logs too, so a wrong call would appear as an extra "success" entry.
TEST_F(CRUDClientTest, ACreateFailureNeverReachesTheSuccessCallback)
{
    auto create = std::make_shared<CreateMessage>(ModelClass());
    recording->Create(
        create, [this](RequestResult<std::shared_ptr<CreateResponse>>) { log.push_back("success"); },
        [this](FailureResult result)
        { log.push_back("failure " + std::to_string(result.message->GetErrorCode())); },
        nullptr);
    auto failure = std::make_shared<CreateFailedResponse>(ModelClass());
    failure->m_errorCode = 5002;
    Answer(failure);
    EXPECT_EQ(log, (std::vector<std::string>{"OnCreateFailure 5002", "failure 5002"}));
}

TEST_F(CRUDClientTest, NotificationDispatcherIsKeptUntilReplaced)
{
    EXPECT_EQ(plain->GetNotificationDispatcher(), nullptr);
    plain->SetNotificationDispatcher(connection.messageDispatcher);
    EXPECT_EQ(plain->GetNotificationDispatcher(), connection.messageDispatcher);
    // Clearing leaves the dispatcher in place; it changes only when another one is set. Callers
    // cannot expect null after this call.
    plain->ClearNotificationDispatcher();
    EXPECT_EQ(plain->GetNotificationDispatcher(), connection.messageDispatcher);
    auto other = std::make_shared<message::DefaultParameterMessageDispatcher>();
    plain->SetNotificationDispatcher(other);
    EXPECT_EQ(plain->GetNotificationDispatcher(), other);
    EXPECT_EQ(plain->GetModelClass(), ModelClass());
}

// Both requests are left open on purpose, since only pending requests can show that the destructor
// withdraws them.
TEST_F(CRUDClientTest, DestroyingTheClientWithdrawsItsRequests)
{
    recording->Get(std::make_shared<GetMessage_>(ModelClass()), nullptr, nullptr, nullptr);
    recording->Delete(std::make_shared<DeleteMessage>(ModelClass()), nullptr, nullptr, nullptr);
    // Belongs to the Delete, the later of the two requests, and is kept for the late answer below.
    const std::int32_t last = connection.LastRequestId();
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 2u);
    // The fixture holds the only reference in this test, so this destroys the client. If the
    // dispatcher kept the client alive, the count would stay at 2.
    recording.reset();
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 0u);
    auto late = std::make_shared<DeleteResponse>(ModelClass());
    late->m_requestId = last;
    // A late answer to a withdrawn request must find no handler; calling one would reach into a
    // destroyed client.
    connection.channel->Deliver(late);
    EXPECT_TRUE(log.empty());
}

// Needs no connection, so it runs without the fixture.
TEST(ModelTest, IsAnAbstractClassWithItsWireName)
{
    const MetaClass* model = MetaClassT<model::Model>::GetInstance();
    // The full name identifies the class on the wire, so renaming the C++ class must not change
    // it. The display name is just its last part.
    EXPECT_EQ(model->GetName(), "kestrune.nolva.server.core.model.Model");
    EXPECT_EQ(model->GetDisplayName(), "Model");
    EXPECT_TRUE(model->GetProperties().empty());
    // An abstract class is known to the registry but cannot be instantiated, so creation yields
    // null.
    EXPECT_EQ(model->CreateInstance(), nullptr);
    EXPECT_EQ(MetaClass::FindByClassId(model->GetClassId()), model);

    TestModel record;
    // The key is set and read through the base reference, the way code that knows only Model would
    // use a record.
    model::Model& asModel = record;
    asModel.SetPrimaryKey(41);
    EXPECT_EQ(asModel.GetPrimaryKey(), 41);
    EXPECT_TRUE(record.IsInstanceOf(model));
}

} // namespace
} // namespace nolva::client::core::test
