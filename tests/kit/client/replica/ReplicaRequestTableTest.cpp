// Each request of the replica client on an in-memory connection, as one table: the class it sends with
// Replica as its parameter, the reliable flag, and the client's own handler (a subclass's override) running
// before the caller's callback, for answers and for the delete's failure.
#include "client/replica/ReplicaClient.h"

#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteByResponse.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "support/ClientTestSupport.h"
#include "support/ReplicaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::replica
{
namespace
{

namespace core_message = core::message;
using core::request::FailureResult;
using core::request::RequestResult;
using net::object::MetaClassT;
using nolva::replica::test::ReplicaClass;

// Logs each own handler it runs, then runs the real one.
class RecordingReplicaClient final : public ReplicaClient
{
public:
    // The log is kept by reference and must outlive the client; the test declares it before the
    // client for that reason.
    explicit RecordingReplicaClient(std::vector<std::string>& log) : ReplicaClient(ReplicaClass()), m_log(log)
    {
    }

// #Handler turns the method name into the logged text, so the expected logs hold the exact
// override names. Logging comes before the base call because the base may run further handlers:
// for Create, OnReplicaCreateResponse follows OnCreateResponse, and logging afterwards would
// reverse them. The qualified call skips virtual dispatch; without it the override would call
// itself forever. The result is moved, so nothing may read it after that.
#define NOLVA_RECORD(Handler, Answer)                                                                        \
    void Handler(RequestResult<std::shared_ptr<Answer>> result) override                                     \
    {                                                                                                        \
        m_log.push_back(#Handler);                                                                           \
        ReplicaClient::Handler(std::move(result));                                                           \
    }
    // Only handlers listed here or overridden below are logged; a new own handler needs its line
    // too, or its calls go unnoticed.
    NOLVA_RECORD(OnCreateResponse, core_message::CreateResponse)
    NOLVA_RECORD(OnSetResponse, core_message::SetResponse)
    NOLVA_RECORD(OnSetByResponse, core_message::SetByResponse)
    NOLVA_RECORD(OnDeleteResponse, core_message::DeleteResponse)
    NOLVA_RECORD(OnDeleteByResponse, core_message::DeleteByResponse)
    NOLVA_RECORD(OnReplicaCreateResponse, message::ReplicaCreateResponse)
#undef NOLVA_RECORD
    void OnDeleteFailure(FailureResult result) override
    {
        // Written out because a failure result has no answer type for the macro to fill in. It
        // keeps the same order, log first and then the base.
        m_log.push_back("OnDeleteFailure");
        ReplicaClient::OnDeleteFailure(std::move(result));
    }

private:
    std::vector<std::string>& m_log;
};

// Builds requests and answers alike, so T needs a constructor that takes the parameter class.
template <class T>
std::shared_ptr<T> Generic()
{
    return std::make_shared<T>(ReplicaClass());
}

// Each case sends one request on its own connection, decodes the recorded bytes, delivers an
// answer with the same request id and compares the order of the handlers that ran.
TEST(ReplicaRequestTableTest, EachRequestSendsItsClassReliablyAndRunsItsOwnHandlerFirst)
{
    RegisterReplicaClasses();
    using Send = std::function<void(ReplicaClient&, std::vector<std::string>&)>;
    // The caller's callbacks, logging after the own handler.
    const auto success = [](std::vector<std::string>& log)
    { return [&log](auto) { log.push_back("caller success"); }; };
    // The failure callback has one fixed argument type, while the success callback takes auto
    // because each request gives a different result type. Both write to the case's log by
    // reference, so that log must live until the answer is delivered.
    const auto failure = [](std::vector<std::string>& log)
    { return [&log](FailureResult) { log.push_back("caller failure"); }; };
    struct Case
    {
        const char* name;
        Send send;
        // The class expected in the decoded bytes, not just the one handed to the client.
        const net::object::MetaClass* sent;
        // A factory instead of a finished object, so each case builds its answer after the request
        // has gone out and its id is known.
        std::function<std::shared_ptr<net::object::Object>()> answer;
        // The complete expected order of calls, own handlers before the caller's callback.
        std::vector<std::string> log;
    };
    // The send lambdas capture the two callback makers by reference; both live until the test
    // ends. SetReplica sends its own message class but expects the plain SetResponse, so it shares
    // OnSetResponse with Set.
    const Case cases[] = {
        {"Create",
         [&](ReplicaClient& c, auto& log)
         { c.Create(Generic<core_message::CreateMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<core_message::CreateMessage>::GetInstance(),
         [] { return Generic<core_message::CreateResponse>(); },
         {"OnCreateResponse", "OnReplicaCreateResponse", "caller success"}},
        {"CreateReplica",
         [&](ReplicaClient& c, auto& log)
         { c.CreateReplica(Generic<message::ReplicaCreateMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<message::ReplicaCreateMessage>::GetInstance(),
         [] { return Generic<message::ReplicaCreateResponse>(); },
         {"OnReplicaCreateResponse", "caller success"}},
        {"Set",
         [&](ReplicaClient& c, auto& log)
         { c.Set(Generic<core_message::SetMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<core_message::SetMessage>::GetInstance(),
         [] { return Generic<core_message::SetResponse>(); },
         {"OnSetResponse", "caller success"}},
        {"SetReplica",
         [&](ReplicaClient& c, auto& log)
         { c.SetReplica(Generic<message::ReplicaSetMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<message::ReplicaSetMessage>::GetInstance(),
         [] { return Generic<core_message::SetResponse>(); },
         {"OnSetResponse", "caller success"}},
        {"Delete",
         [&](ReplicaClient& c, auto& log)
         { c.Delete(Generic<core_message::DeleteMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<core_message::DeleteMessage>::GetInstance(),
         [] { return Generic<core_message::DeleteResponse>(); },
         {"OnDeleteResponse", "caller success"}},
        {"Delete refused",
         [&](ReplicaClient& c, auto& log)
         { c.Delete(Generic<core_message::DeleteMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<core_message::DeleteMessage>::GetInstance(),
         []
         {
             // The request is the same as in the Delete case; only the answer's class differs, and
             // it alone leads to the failure path. The expected log has no success entry, so a
             // success callback running as well would fail the case.
             auto refused = Generic<core_message::DeleteFailedResponse>();
             refused->SetErrorCode(6000);
             return refused;
         },
         {"OnDeleteFailure", "caller failure"}},
        {"SetBy",
         [&](ReplicaClient& c, auto& log)
         { c.SetBy(Generic<core_message::SetByMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<core_message::SetByMessage>::GetInstance(),
         [] { return Generic<core_message::SetByResponse>(); },
         {"OnSetByResponse", "caller success"}},
        {"DeleteBy",
         [&](ReplicaClient& c, auto& log)
         { c.DeleteBy(Generic<core_message::DeleteByMessage>(), success(log), failure(log), nullptr); },
         MetaClassT<core_message::DeleteByMessage>::GetInstance(),
         [] { return Generic<core_message::DeleteByResponse>(); },
         {"OnDeleteByResponse", "caller success"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new connection for each case, so the count of sent messages and the last request id
        // belong to this request alone.
        core::test::TestConnection connection;
        std::vector<std::string> log;
        const auto client = std::make_shared<RecordingReplicaClient>(log);
        // Comes before the send, since it gives the client the channel and the request dispatcher
        // it works with.
        client->Initialize(connection.channel, connection.requestDispatcher);
        c.send(*client, log);
        // An assertion that stops the test, because the next line takes the last element and needs
        // one to exist. It also shows that one call sends exactly one message.
        ASSERT_EQ(connection.channel->GetSent().size(), 1U);
        const auto& sent = connection.channel->GetSent().back();
        EXPECT_TRUE(sent.reliable);
        // Decoding the recorded bytes checks what would reach the other side, including the class
        // and its parameter.
        const auto decoded = nolva::test::Decode(sent.bytes);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.object->GetMetaClass(), c.sent);
        const auto* generic = dynamic_cast<const core_message::ParameterMessage*>(decoded.object.get());
        // The cast gives null for a message without class parameters, and the next line reads
        // through the pointer.
        ASSERT_NE(generic, nullptr);
        // Compares the whole list, so an extra or missing parameter fails as well as a wrong one.
        EXPECT_EQ(generic->m_parameterClasses, std::vector<const net::object::MetaClass*>{ReplicaClass()});
        // No handler or callback may run on sending alone; they wait for the answer.
        EXPECT_TRUE(log.empty());
        const auto answer = c.answer();
        // The answer must carry the id of the request it belongs to. Responses and failures are
        // separate types here, each with its own way to set the id, so the second cast is tried
        // only when the first gives null.
        if (auto* response = dynamic_cast<core_message::ResponseMessage*>(answer.get()))
        {
            response->SetRequestId(connection.LastRequestId());
        }
        else if (auto* refused = dynamic_cast<core_message::FailureMessage*>(answer.get()))
        {
            refused->SetRequestId(connection.LastRequestId());
        }
        // The handlers have to run within this call, since the log is compared right after it. For
        // Create it must then hold "OnCreateResponse", "OnReplicaCreateResponse" and "caller
        // success", in that order.
        connection.channel->Deliver(answer);
        EXPECT_EQ(log, c.log);
    }
}

} // namespace
} // namespace nolva::client::replica
