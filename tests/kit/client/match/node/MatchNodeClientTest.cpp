// The match node client: each node operation sends the caller's message reliably over the right class and
// answers through its own handler pair (a subclass's override first) and then the caller; a wrong answer
// class fails with 8; the joinable forms build, or change in place, the caller's condition.
#include "client/match/node/CustomizableMatchNodeClient.h"

#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/Value.h"
#include "client/match/RegisterMatchClasses.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/ClientTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::match
{
namespace
{

using namespace core::message;
using client::node::message::NodeRoomSearchResponse;
using core::request::FailureResult;
using core::request::RequestResult;
using net::object::MetaClass;
using net::object::MetaClassT;
namespace filter = core::model::manager::filter;

// Drives the match node client over a test connection and checks what goes out and how each answer
// comes back. A table turns each node operation into a send function, the message and parameter
// classes expected on the wire, and a maker for the answer, so one loop can run them all. The
// client's handlers and the caller's callbacks append to one shared log, so comparing the log with
// a list checks their order as well as their content. An answer must follow a send, because it
// borrows the id of the last request. The joinable tests instead look into the condition tree of
// the message.
const MetaClass* NodeClass() { return MetaClassT<node::model::CustomizableMatchServerNode>::GetInstance(); }
// Node-room searches and joinable counts carry this class as their parameter, although the
// client's model class is the node class.
const MetaClass* RoomClass()
{
    return MetaClassT<node::model::CustomizableMatchServerNodeRoom>::GetInstance();
}

using Log = std::vector<std::string>;

// Overrides the handler pair of all eight node operations and logs which one ran. A success logs
// the handler's name alone, a failure adds the error code, as in "OnSetNodeFailed 8".
class RecordingClient : public CustomizableMatchNodeClient
{
public:
    explicit RecordingClient(Log& log) : m_log(log) {}

// Op is both pasted into the method names and turned into the logged text, so the entry always
// matches the handler that ran. The failure handler reads the code through the result's message,
// which therefore has to be set.
#define NOLVA_RECORD(Op, AnswerClass)                                                                        \
    void On##Op##Response(RequestResult<std::shared_ptr<AnswerClass>>) override                              \
    {                                                                                                        \
        m_log.push_back("On" #Op "Response");                                                                \
    }                                                                                                        \
    void On##Op##Failed(FailureResult result) override                                                       \
    {                                                                                                        \
        m_log.push_back("On" #Op "Failed " + std::to_string(result.message->GetErrorCode()));                \
    }
    // The second argument has to be the answer class in the base handler's signature, or the
    // override does not compile.
    NOLVA_RECORD(CreateNode, CreateResponse)
    NOLVA_RECORD(GetNode, GetResponse)
    NOLVA_RECORD(GetNodeCount, GetCountResponse)
    NOLVA_RECORD(SetNode, SetResponse)
    NOLVA_RECORD(SetNodeBy, SetByResponse)
    NOLVA_RECORD(DeleteNode, DeleteResponse)
    NOLVA_RECORD(DeleteNodeBy, DeleteByResponse)
    NOLVA_RECORD(SearchNodeRooms, NodeRoomSearchResponse)
#undef NOLVA_RECORD
    // The core's own handlers stay out of the node operations.
    void OnCreateResponse(RequestResult<std::shared_ptr<CreateResponse>>) override
    {
        // No expected log contains this entry, so a create answer that also ran the core handler
        // would fail the comparison.
        m_log.push_back("core");
    }
    void OnSearchResponse(RequestResult<std::shared_ptr<SearchResponse>>) override
    {
        // A node-room search sends a core SearchMessage too; an answer that came through here
        // would add an extra entry to its log.
        m_log.push_back("core");
    }

private:
    Log& m_log;
};

// Builds the caller's success callback. The logged name comes from the meta class of the message
// received, so the entry shows which class really arrived.
template <class Response>
core::RequestClient::TypedCallback<Response> Success(Log& log)
{
    // The log is captured by reference and written when the answer is delivered, so it has to
    // outlive the pending request.
    return [&log](RequestResult<std::shared_ptr<Response>> result)
    { log.push_back("callback " + result.message->GetMetaClass()->GetDisplayName()); };
}

// No template here: a failure result has the same type whatever the operation.
core::request::FailureCallback Failure(Log& log)
{
    return [&log](FailureResult result)
    { log.push_back("failure callback " + std::to_string(result.message->GetErrorCode())); };
}

// One row of the operation table: how to send, what must then be on the wire, and what to answer
// with.
struct OperationCase
{
    const char* name;
    // Sends the operation with a message over `parameter`; the callbacks append to the log.
    std::function<void(CustomizableMatchNodeClient&, Log&)> send;
    // Expected class of the sent message, compared by pointer with the decoded message's meta
    // class.
    const MetaClass* requestClass;
    // Expected as the only parameter class of the sent message; the failure answer is built over
    // it as well.
    const MetaClass* parameterClass;
    // A function and not a ready object, since a row is answered with success twice and each
    // answer gets its request id written into it.
    std::function<std::shared_ptr<ParameterResponseMessage>()> makeAnswer;
    // The operation's name without "On" and without "Response" or "Failed". Both room-search rows
    // share one, because both forms answer through the same pair.
    const char* handler;
};

// Wraps a pointer to a NodeClient operation as a send function. Request and Response are deduced
// from the pointer's type, which also selects the matching success callback. An operation that
// takes no message, such as the query form of the room search, does not fit and needs its own
// lambda.
template <class Request, class Response>
std::function<void(CustomizableMatchNodeClient&, Log&)>
Sender(void (client::node::NodeClient::*operation)(std::shared_ptr<Request>,
                                                   core::RequestClient::TypedCallback<Response>,
                                                   core::request::FailureCallback,
                                                   core::request::RequestTimeout),
       const MetaClass* parameter)
{
    // The pointer and the parameter are captured by value, because the lambda is called long after
    // Sender has returned. Each call makes a new request message.
    return [operation, parameter](CustomizableMatchNodeClient& client, Log& log) {
        (client.*operation)(std::make_shared<Request>(parameter), Success<Response>(log), Failure(log),
                            nullptr);
    };
}

// T appears only in the result, so the caller has to name it. Each call of the returned function
// makes a new response.
template <class T>
std::function<std::shared_ptr<ParameterResponseMessage>()> Maker(const MetaClass* parameter)
{
    return [parameter] { return std::make_shared<T>(parameter); };
}

// The node-room answer names two parameter classes, so it is filled by hand here; Maker passes
// just one.
std::shared_ptr<ParameterResponseMessage> MakeNodeRoomAnswer()
{
    auto answer = std::make_shared<NodeRoomSearchResponse>();
    // The order is the node class first, then the room class.
    answer->m_parameterClasses = {NodeClass(), RoomClass()};
    return answer;
}

// Lists the operations with their expected messages and answers. SearchNodeRooms has more than one
// form, so the SearchRooms type and the static_cast pick the one that takes a message; the last
// row calls the query form through its own lambda.
std::vector<OperationCase> OperationCases()
{
    using client::node::NodeClient;
    using SearchRooms = void (NodeClient::*)(std::shared_ptr<SearchMessage>,
                                             core::RequestClient::TypedCallback<NodeRoomSearchResponse>,
                                             core::request::FailureCallback, core::request::RequestTimeout);
    return {
        {"CreateNode", Sender(&NodeClient::CreateNode, NodeClass()), MetaClassT<CreateMessage>::GetInstance(),
         NodeClass(), Maker<CreateResponse>(NodeClass()), "CreateNode"},
        {"GetNode", Sender(&NodeClient::GetNode, NodeClass()), MetaClassT<GetMessage_>::GetInstance(),
         NodeClass(), Maker<GetResponse>(NodeClass()), "GetNode"},
        {"GetNodeCount", Sender(&NodeClient::GetNodeCount, NodeClass()),
         MetaClassT<GetCountMessage>::GetInstance(), NodeClass(), Maker<GetCountResponse>(NodeClass()),
         "GetNodeCount"},
        {"SetNode", Sender(&NodeClient::SetNode, NodeClass()), MetaClassT<SetMessage>::GetInstance(),
         NodeClass(), Maker<SetResponse>(NodeClass()), "SetNode"},
        {"SetNodeBy", Sender(&NodeClient::SetNodeBy, NodeClass()), MetaClassT<SetByMessage>::GetInstance(),
         NodeClass(), Maker<SetByResponse>(NodeClass()), "SetNodeBy"},
        {"DeleteNode", Sender(&NodeClient::DeleteNode, NodeClass()), MetaClassT<DeleteMessage>::GetInstance(),
         NodeClass(), Maker<DeleteResponse>(NodeClass()), "DeleteNode"},
        {"DeleteNodeBy", Sender(&NodeClient::DeleteNodeBy, NodeClass()),
         MetaClassT<DeleteByMessage>::GetInstance(), NodeClass(), Maker<DeleteByResponse>(NodeClass()),
         "DeleteNodeBy"},
        {"SearchNodeRooms with a message",
         Sender(static_cast<SearchRooms>(&NodeClient::SearchNodeRooms), RoomClass()),
         MetaClassT<SearchMessage>::GetInstance(), RoomClass(), MakeNodeRoomAnswer, "SearchNodeRooms"},
        {"SearchNodeRooms with a query",
         [](CustomizableMatchNodeClient& client, Log& log)
         {
             // No message is passed in, so the client has to build the SearchMessage itself, and
             // the row expects the same classes as the message form. The limit 5 and offset 2 are
             // not checked by the table's loop.
             client.SearchNodeRooms(nullptr, nullptr, 5, 2, Success<NodeRoomSearchResponse>(log),
                                    Failure(log), nullptr);
         },
         MetaClassT<SearchMessage>::GetInstance(), RoomClass(), MakeNodeRoomAnswer, "SearchNodeRooms"},
    };
}

// Gives each test a fresh connection, an empty log and two clients. The recording client shows
// which overridable handler ran; the plain one shows what happens when nothing is overridden.
class MatchNodeClientTest : public testing::Test
{
protected:
    MatchNodeClientTest()
    {
        // The fixture is built once per test, so registering again in the same process has to be
        // harmless.
        RegisterMatchClasses();
        // Both clients use one channel and one dispatcher, so the last message and the last
        // request id belong to whichever client sent most recently.
        recording->Initialize(connection.channel, connection.requestDispatcher);
        plain->Initialize(connection.channel, connection.requestDispatcher);
    }

    // Stamps the answer with the last request id and delivers it. This changes the object passed
    // in, and an object that is neither a response nor a failure is delivered without an id.
    void Answer(const std::shared_ptr<net::object::Object>& answer)
    {
        if (auto* response = dynamic_cast<ResponseMessage*>(answer.get()))
        {
            response->SetRequestId(connection.LastRequestId());
        }
        // A separate test and not an else, so success and failure answers both get their id
        // whichever branch of the message classes they come from.
        if (auto* failure = dynamic_cast<FailureMessage*>(answer.get()))
        {
            failure->SetRequestId(connection.LastRequestId());
        }
        connection.channel->Deliver(answer);
    }

    // Gives the last sent message as decoded by the channel, not the caller's own object. It is
    // null when the message is not a T, so callers assert before reading fields.
    template <class T>
    std::shared_ptr<T> LastSent()
    {
        return std::dynamic_pointer_cast<T>(connection.channel->DecodeLastSent());
    }

    // Declared first and so destroyed last, after the clients that were given its channel and
    // dispatcher.
    core::test::TestConnection connection;
    // Has to stand before the recording client, whose initializer takes a reference to it: members
    // are built in the order they are declared.
    Log log;
    std::shared_ptr<RecordingClient> recording = std::make_shared<RecordingClient>(log);
    std::shared_ptr<CustomizableMatchNodeClient> plain = std::make_shared<CustomizableMatchNodeClient>();
};

TEST_F(MatchNodeClientTest, MadeWithoutArgumentsForTheCustomizableClasses)
{
    EXPECT_EQ(plain->GetModelClass(), NodeClass());
    EXPECT_EQ(plain->GetNodeRoomClass(), RoomClass());
    // A new client is needed here, because the fixture has already given the plain one a channel.
    EXPECT_EQ(std::make_shared<CustomizableMatchNodeClient>()->GetMessageChannel(), nullptr);
}

// Each row is sent three times: by the recording client for a success, by the same client for a
// failure, and by the plain client for a success.
TEST_F(MatchNodeClientTest, EveryOperationSendsItsMessageAndRunsItsOwnHandlerFirst)
{
    for (const OperationCase& c : OperationCases())
    {
        SCOPED_TRACE(c.name);
        // The log is shared by all rows, so it is emptied before each send whose entries are
        // compared.
        log.clear();
        c.send(*recording, log);
        ASSERT_FALSE(connection.channel->GetSent().empty());
        EXPECT_TRUE(connection.channel->GetSent().back().reliable);
        const auto sent = LastSent<ParameterMessage>();
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->GetMetaClass(), c.requestClass);
        // The comparison is with a one-element list, so an additional parameter class fails as
        // well.
        EXPECT_EQ(sent->m_parameterClasses, std::vector<const MetaClass*>{c.parameterClass});

        const auto answer = c.makeAnswer();
        Answer(answer);
        const std::string handler = c.handler;
        // The handler's entry has to come first. For CreateNode the log reads
        // "OnCreateNodeResponse", then "callback " and the answer's display name.
        EXPECT_EQ(log,
                  (Log{"On" + handler + "Response", "callback " + answer->GetMetaClass()->GetDisplayName()}));

        log.clear();
        // The first request has been answered, so the failure needs a request of its own.
        c.send(*recording, log);
        auto failure = std::make_shared<ParameterFailureMessage>(c.parameterClass);
        // The same code has to reach both the handler and the caller, as the two entries below
        // show.
        failure->m_errorCode = 4001;
        Answer(failure);
        EXPECT_EQ(log, (Log{"On" + handler + "Failed 4001", "failure callback 4001"}));

        // The base client's own handlers are empty: the answer goes straight to the caller.
        log.clear();
        c.send(*plain, log);
        Answer(c.makeAnswer());
        // The answer kept from the first round has the same class as the one just delivered, so
        // its name serves for both.
        EXPECT_EQ(log, (Log{"callback " + answer->GetMetaClass()->GetDisplayName()}));
        // All three requests must be settled by now; an id left over would mean an answer did not
        // complete its request.
        EXPECT_TRUE(recording->GetPendingRequestIds().empty());
        EXPECT_TRUE(plain->GetPendingRequestIds().empty());
    }
}

// The first row shows that the parameter class does not rescue an answer: a plain search response
// over the room class is still refused for a node-room search. The success callbacks are null, and
// a success handler that ran would show as an extra entry.
TEST_F(MatchNodeClientTest, AWrongAnswerClassFailsWithEight)
{
    const struct
    {
        const char* name;
        std::function<void()> send;
        // One ready object per row is enough here, since each is delivered once.
        std::shared_ptr<net::object::Object> answer;
        const char* handler;
    } cases[] = {
        {"a plain search response to a node-room search",
         [this] { recording->SearchNodeRooms(nullptr, nullptr, 1, 0, nullptr, Failure(log), nullptr); },
         std::make_shared<SearchResponse>(RoomClass()), "OnSearchNodeRoomsFailed 8"},
        {"a delete response to a set",
         [this]
         { recording->SetNode(std::make_shared<SetMessage>(NodeClass()), nullptr, Failure(log), nullptr); },
         std::make_shared<DeleteResponse>(NodeClass()), "OnSetNodeFailed 8"},
        {"a node-room answer to a count",
         [this] {
             recording->GetNodeCount(std::make_shared<GetCountMessage>(NodeClass()), nullptr, Failure(log),
                                     nullptr);
         },
         MakeNodeRoomAnswer(), "OnGetNodeCountFailed 8"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        c.send();
        Answer(c.answer);
        // A refused answer takes the same path as a failure sent by the server: the operation's
        // own handler, then the caller.
        EXPECT_EQ(log, (Log{c.handler, "failure callback 8"}));
    }
}

// The joinable condition as the server reads it: capacity != memberCount and isJoinable == true.
void ExpectJoinable(const std::shared_ptr<filter::Condition>& condition)
{
    // Goes down the tree one level at a time and asserts each cast before using it. An ASSERT
    // leaves only this helper, so the calling test continues after the failure is recorded.
    const auto junction = std::dynamic_pointer_cast<filter::And>(condition);
    ASSERT_NE(junction, nullptr);
    ASSERT_EQ(junction->m_conditions.size(), 2u);
    const auto notFull = std::dynamic_pointer_cast<filter::NotEquals>(junction->m_conditions[0]);
    ASSERT_NE(notFull, nullptr);
    // The right side may be a field, as here, or a value, as in the second condition, so it needs
    // a cast; the left side is used as a field directly.
    const auto right = std::dynamic_pointer_cast<filter::Field>(notFull->m_right);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(notFull->m_left->m_fieldName, "capacity");
    EXPECT_EQ(right->m_fieldName, "memberCount");
    const auto joinable = std::dynamic_pointer_cast<filter::Equals>(junction->m_conditions[1]);
    ASSERT_NE(joinable, nullptr);
    EXPECT_EQ(joinable->m_left->m_fieldName, "isJoinable");
    const auto value = std::dynamic_pointer_cast<filter::Value>(joinable->m_right);
    ASSERT_NE(value, nullptr);
    const auto flag = std::dynamic_pointer_cast<net::object::BoolObject>(value->m_value);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->m_value);
}

// A condition on a field that the joinable part does not use, so the two cannot be confused.
std::shared_ptr<filter::Condition> NameIsNull()
{
    return std::make_shared<filter::IsNull>(std::make_shared<filter::Field>("name"));
}

// Runs each form with and without a condition of the caller's and inspects the decoded message.
// Without one, the joinable condition is sent bare; with one, it is nested as the first of two.
TEST_F(MatchNodeClientTest, JoinableSearchesAndCountsCarryTheJoinableCondition)
{
    const auto extra = NameIsNull();
    const struct
    {
        const char* name;
        std::function<void()> send;
        bool withExtra;
    } cases[] = {
        {"search, page form", [this] { plain->SearchJoinableNodeRooms(50, 0, nullptr, nullptr, nullptr); },
         false},
        {"search, query form without a condition",
         [this] { plain->SearchJoinableNodeRooms(nullptr, nullptr, 50, 0, nullptr, nullptr, nullptr); },
         false},
        {"search, query form with a condition",
         [&] { plain->SearchJoinableNodeRooms(extra, nullptr, 50, 0, nullptr, nullptr, nullptr); }, true},
        {"count, bare form", [this] { plain->GetJoinableNodeRoomCount(nullptr, nullptr, nullptr); }, false},
        {"count, condition form", [&] { plain->GetJoinableNodeRoomCount(extra, nullptr, nullptr, nullptr); },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.send();
        const auto sent = LastSent<ParameterMessage>();
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->m_parameterClasses, std::vector<const MetaClass*>{RoomClass()});
        std::shared_ptr<filter::Condition> condition;
        // Searches and counts keep their condition in different message classes. If the message is
        // neither, the condition stays null and the assertion below fails.
        if (const auto search = std::dynamic_pointer_cast<SearchMessage>(sent))
        {
            condition = search->m_condition;
            EXPECT_EQ(search->m_limit, 50);
        }
        else if (const auto count = std::dynamic_pointer_cast<GetCountMessage>(sent))
        {
            condition = count->m_condition;
        }
        ASSERT_NE(condition, nullptr);
        if (!c.withExtra)
        {
            ExpectJoinable(condition);
            continue;
        }
        const auto junction = std::dynamic_pointer_cast<filter::And>(condition);
        ASSERT_NE(junction, nullptr);
        ASSERT_EQ(junction->m_conditions.size(), 2u);
        ExpectJoinable(junction->m_conditions[0]);
        ASSERT_NE(junction->m_conditions[1], nullptr);
        // The decoded condition is a different object from the caller's, so it is compared by
        // value.
        EXPECT_EQ(junction->m_conditions[1]->Compare(*extra), 0);
    }
}

TEST_F(MatchNodeClientTest, TheMessageFormsChangeTheCallersMessage)
{
    const auto extra = NameIsNull();
    auto search = std::make_shared<SearchMessage>(RoomClass());
    search->m_condition = extra;
    // The combined condition is written back into the caller's message, so using that message
    // again would start from the joinable form.
    plain->SearchJoinableNodeRooms(search, nullptr, nullptr, nullptr);
    const auto combined = std::dynamic_pointer_cast<filter::And>(search->m_condition);
    ASSERT_NE(combined, nullptr);
    ASSERT_EQ(combined->m_conditions.size(), 2u);
    ExpectJoinable(combined->m_conditions[0]);
    EXPECT_EQ(combined->m_conditions[1], extra) << "the caller's condition is shared, not copied";

    auto count = std::make_shared<GetCountMessage>(RoomClass());
    plain->GetJoinableNodeRoomCount(count, nullptr, nullptr, nullptr);
    // A message without a condition gets the bare joinable condition, not a pair with an empty
    // second entry.
    ExpectJoinable(count->m_condition);
    const auto sent = LastSent<GetCountMessage>();
    ASSERT_NE(sent, nullptr);
    // The decoded message shows that the change was made before sending, not just to the caller's
    // object.
    ExpectJoinable(sent->m_condition);
}

TEST_F(MatchNodeClientTest, APlainNodeRoomSearchSendsNilConditionAndOrder)
{
    plain->SearchNodeRooms(nullptr, nullptr, 7, 3, nullptr, nullptr, nullptr);
    const auto sent = LastSent<SearchMessage>();
    ASSERT_NE(sent, nullptr);
    // Null has to arrive as null; the plain search must not add the joinable condition.
    EXPECT_EQ(sent->m_condition, nullptr);
    EXPECT_EQ(sent->m_order, nullptr);
    // Limit and offset differ, 7 and 3, so swapped arguments would show.
    EXPECT_EQ(sent->m_limit, 7);
    EXPECT_EQ(sent->m_offset, 3);
}

TEST_F(MatchNodeClientTest, EachJoinableConditionIsNew)
{
    const auto first = plain->GetJoinableCondition();
    const auto second = plain->GetJoinableCondition();
    EXPECT_NE(first, second);
    // The inner conditions are new as well, so changing one result cannot reach into another.
    EXPECT_NE(first->m_conditions[0], second->m_conditions[0]);
    EXPECT_EQ(first->Compare(*second), 0);
    // A null extra does not collapse the result: there are still two entries, with the whole
    // joinable condition nested at index 0.
    const auto made = plain->MakeJoinableCondition(nullptr);
    ASSERT_EQ(made->m_conditions.size(), 2u);
    ExpectJoinable(made->m_conditions[0]);
}

} // namespace
} // namespace nolva::client::match
