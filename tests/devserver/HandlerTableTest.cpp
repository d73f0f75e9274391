// The devserver's handler table: which registration a message reaches (by class, and by class and
// parameter classes, never by a derived class), refused double registrations, the one failure class of a
// request class and the start it stops without one, and over real channels the
// codes a client hears: 8 for a class nobody registered, the permission denial before a login, the
// fault modes ahead of every handler.
#include "devserver/HandlerTable.h"

#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/PermissionDeniedMessage.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "devserver/DevServer.h"
#include "support/CrudTestSupport.h"
#include "support/E2eSupport.h"
#include "support/LogCapture.h"
#include "support/MessageClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using client::core::auth::message::PermissionDeniedMessage;
using client::core::message::CreateFailedResponse;
using client::core::message::CreateMessage;
using client::core::message::CreateResponse;
using client::core::message::DefaultFailureMessage;
using client::core::message::DefaultResponseMessage;
using client::core::test::TestRequest;
using client::core::test::TestResponse;
using client::test::RoomCreateMessage;
using client::test::RoomModel;
using net::object::MetaClass;
using net::object::MetaClassT;

// Tests the handler table first by itself and then inside a DevServer. The tests of the bare table
// add entries, look one up with Find and run its handler; the names collected in calls tell which
// entry was chosen. Others read the return values and the captured log to see what was refused and
// why. The fixture near the end starts a server, adds handlers to it while it runs, logs in where
// a case needs it and compares what the client receives. Classes are registered before a test uses
// them, as the table's keys are metaclass pointers.
template <class T>
const MetaClass* Class()
{
    return MetaClassT<T>::GetInstance();
}

// Puts the captured log into a failure message. The text is built only when a check fails, because
// the framework does not evaluate the streamed part otherwise.
std::string Joined(const nolva::test::LogCapture& log)
{
    std::string text;
    for (const std::string& line : log.Lines())
    {
        text += line + "\n";
    }
    return text;
}

// A handler that answers nothing and records that it ran under its name.
MessageHandler Recording(std::vector<std::string>& calls, std::string name)
{
    // The vector is held by reference and must outlive the table that keeps the handler; the name
    // is copied.
    return [&calls, name](Connection&, const std::shared_ptr<net::object::Object>&)
    {
        calls.push_back(name);
        return std::shared_ptr<net::object::Object>();
    };
}

// Sets the list directly, which allows the shapes the routing cases need: several classes in a
// chosen order, an empty slot, or no slot at all.
std::shared_ptr<CreateMessage> CreateWith(std::vector<const MetaClass*> parameterClasses)
{
    auto create = std::make_shared<CreateMessage>();
    create->m_parameterClasses = std::move(parameterClasses);
    return create;
}

struct RouteCase
{
    const char* name;
    // A function rather than a finished message, so that each message is built when its own case
    // runs.
    std::function<std::shared_ptr<net::object::Object>()> message;
    // The registration it reaches; empty: none.
    const char* reaches;
};

// Find looks for the message's exact class with its exact list of parameter classes and then falls
// back to the entry for the class alone. The list is compared in order: RoomModel then
// TestResponse reaches "pairs", while TestResponse then RoomModel matches no list and ends at
// "store".
TEST(HandlerTableTest, AMessageReachesItsClassAndParameterEntryElseItsClassEntry)
{
    client::test::RegisterCrudClasses();
    HandlerTable table;
    std::vector<std::string> calls;
    // Added without parameter classes, this entry is the fallback for creates that no narrower
    // entry claims.
    ASSERT_TRUE(table.Add(Class<CreateMessage>(), Access::kNeedsLogin, Recording(calls, "store")));
    ASSERT_TRUE(table.Add(Class<CreateMessage>(), {Class<RoomModel>()}, Access::kNeedsLogin,
                          Recording(calls, "rooms")));
    ASSERT_TRUE(table.Add(Class<CreateMessage>(), {Class<RoomModel>(), Class<TestResponse>()}, Access::kOpen,
                          Recording(calls, "pairs")));
    ASSERT_TRUE(table.Add(Class<TestResponse>(), Access::kOpen, Recording(calls, "responses")));
    // Three of the entries share CreateMessage and differ only in their parameter lists, yet each
    // counts as one.
    EXPECT_EQ(table.GetCount(), 4U);

    const RouteCase cases[] = {
        {"create of a room", [] { return CreateWith({Class<RoomModel>()}); }, "rooms"},
        {"create of another class", [] { return CreateWith({Class<TestResponse>()}); }, "store"},
        {"create with two parameters, registered",
         [] {
             return CreateWith({Class<RoomModel>(), Class<TestResponse>()});
         },
         "pairs"},
        {"create with two parameters in the other order",
         [] {
             return CreateWith({Class<TestResponse>(), Class<RoomModel>()});
         },
         "store"},
        // An empty slot names no class; the class entry takes it and answers for it.
        {"create with an empty slot", [] { return CreateWith({nullptr}); }, "store"},
        {"create with no slot", [] { return CreateWith({}); }, "store"},
        {"a derived create is not a create",
         [] { return std::make_shared<RoomCreateMessage>(Class<RoomModel>()); }, ""},
        {"a plain message", [] { return std::make_shared<TestResponse>(); }, "responses"},
        {"a class nobody registered", [] { return std::make_shared<TestRequest>(); }, ""},
    };
    for (const RouteCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        calls.clear();
        const std::shared_ptr<net::object::Object> message = c.message();
        // Find sees the message and no connection, so it returns entries that need a login too;
        // enforcing the access is left to its caller.
        const HandlerTable::Entry* entry = table.Find(*message);
        if (std::string(c.reaches).empty())
        {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        // Has no channel, which is enough here because the recording handlers never touch the
        // connection.
        Connection connection(1, Transport::kRoomTcp, nullptr);
        EXPECT_EQ(entry->handler(connection, message), nullptr);
        // Comparing the whole list shows that the chosen handler ran once and that no other ran.
        EXPECT_EQ(calls, std::vector<std::string>{c.reaches});
    }
}

// A refused Add returns false, logs an error and leaves the table as it was. A service that
// ignores the result would go on without its handler, which is why the log line matters too.
TEST(HandlerTableTest, ATakenKeyOrAnEmptyRegistrationIsRefusedLoudlyAndTheFirstStays)
{
    client::test::RegisterCrudClasses();
    nolva::test::LogCapture log;
    HandlerTable table;
    std::vector<std::string> calls;
    ASSERT_TRUE(table.Add(Class<CreateMessage>(), Access::kOpen, Recording(calls, "first")));
    ASSERT_TRUE(
        table.Add(Class<CreateMessage>(), {Class<RoomModel>()}, Access::kOpen, Recording(calls, "room")));

    struct Case
    {
        const char* name;
        std::function<bool()> add;
        const char* logged;
    };
    const Case cases[] = {
        {"the class again",
         [&] { return table.Add(Class<CreateMessage>(), Access::kNeedsLogin, Recording(calls, "second")); },
         "handler for kestrune.nolva.server.core.message.CreateMessage registered twice"},
        {"the class and parameter again, typed",
         [&]
         {
             // The typed form shares its keys with the untyped one: CreateMessage with RoomModel
             // is already held by "room". The handler given here is never called.
             return table.Add<CreateMessage, CreateFailedResponse>(Class<RoomModel>(), Access::kOpen,
                                                                   [](Connection&, const CreateMessage&)
                                                                   { return nullptr; });
         },
         "CreateMessage [test.crud.RoomModel] registered twice"},
        {"no message class", [&] { return table.Add(nullptr, Access::kOpen, Recording(calls, "x")); },
         "no class or no handler"},
        {"an empty parameter class",
         [&] { return table.Add(Class<TestRequest>(), {nullptr}, Access::kOpen, Recording(calls, "x")); },
         "no class or no handler"},
        {"no handler", [&] { return table.Add(Class<TestRequest>(), Access::kOpen, MessageHandler()); },
         "no class or no handler"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Three cases expect the same text, so a line left over from the case before could hide a
        // missing one.
        log.Clear();
        EXPECT_FALSE(c.add());
        EXPECT_TRUE(log.Contains(c.logged)) << Joined(log);
        EXPECT_TRUE(log.Contains("(ERROR)")) << Joined(log);
    }
    // Five refused calls later the table still holds just the two entries made at the start.
    EXPECT_EQ(table.GetCount(), 2U);
    const HandlerTable::Entry* entry = table.Find(*CreateWith({Class<TestResponse>()}));
    ASSERT_NE(entry, nullptr);
    // No entry names TestResponse, so Find falls back to the class entry. Its access is still
    // kOpen, not the kNeedsLogin that the refused second registration asked for.
    EXPECT_EQ(entry->access, Access::kOpen);
    Connection connection(1, Transport::kRoomTcp, nullptr);
    entry->handler(connection, CreateWith({Class<TestResponse>()}));
    // The access alone would not show whether the handler had been swapped, so the entry is run as
    // well.
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

// Naming the same failure class again is accepted, so several handlers of one request class can
// each name it. A different one is refused and the first stays on record.
TEST(HandlerTableTest, ARequestClassHasOneFailureClassAndTheFirstStays)
{
    client::test::RegisterCrudClasses();
    nolva::test::LogCapture log;
    HandlerTable table;
    // The inner parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    ASSERT_TRUE((table.AddFailureClass<CreateMessage, CreateFailedResponse>()));
    struct Case
    {
        const char* name;
        std::function<bool()> add;
        // Empty: accepted.
        const char* logged;
    };
    const Case cases[] = {
        {"the same class again", [&] { return table.AddFailureClass<CreateMessage, CreateFailedResponse>(); },
         ""},
        {"another class", [&] { return table.AddFailureClass<CreateMessage, DefaultFailureMessage>(); },
         "DefaultFailureMessage for kestrune.nolva.server.core.message.CreateMessage refused: it has"},
        {"a handler with another class",
         [&]
         {
             // The key with RoomModel is still free. The refusal comes from the failure class
             // alone: DefaultFailureMessage clashes with the CreateFailedResponse on record.
             return table.Add<CreateMessage, DefaultFailureMessage>(Class<RoomModel>(), Access::kOpen,
                                                                    [](Connection&, const CreateMessage&)
                                                                    { return nullptr; });
         },
         "CreateMessage refused: it has"},
        {"no request class",
         [&] { return table.AddFailureClass(nullptr, FailureClass::Of<CreateFailedResponse>()); },
         "failure class for (none) refused: no class"},
        {"no failure class", [&] { return table.AddFailureClass(Class<TestRequest>(), FailureClass{}); },
         "refused: no class"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The expected log text doubles as the verdict: an empty one means that the call must
        // succeed.
        const bool accepted = std::string(c.logged).empty();
        EXPECT_EQ(c.add(), accepted);
        if (!accepted)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << Joined(log);
            EXPECT_TRUE(log.Contains("(ERROR)")) << Joined(log);
        }
    }
    const FailureClass* recorded = table.FindFailureClass(Class<CreateMessage>());
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->metaClass, Class<CreateFailedResponse>());
    // The handler refused for its failure class was not registered either.
    EXPECT_EQ(table.Find(*CreateWith({Class<RoomModel>()})), nullptr);
    // The attempt with an empty FailureClass must leave no record behind, not even an empty one.
    EXPECT_EQ(table.FindFailureClass(Class<TestRequest>()), nullptr);
}

// Until CheckFailureClasses has run, handlers and failure classes may be added in either order,
// and a gap is accepted. The check then reports each request class that still lacks one, and from
// there on Add itself refuses such a class.
TEST(HandlerTableTest, ARequestClassWithAHandlerButNoFailureClassFailsTheCheck)
{
    client::test::RegisterCrudClasses();
    // Their registration logs too, when this test runs alone: have it done before the capture.
    for (const auto* metaClass : {Class<TestRequest>(), Class<TestResponse>(), Class<CreateMessage>(),
                                  Class<RoomModel>(), Class<CreateFailedResponse>()})
        ASSERT_NE(metaClass, nullptr);
    nolva::test::LogCapture log;
    HandlerTable table;
    std::vector<std::string> calls;
    // The untyped Add names no failure class. It succeeds here only because the check has not run
    // yet.
    ASSERT_TRUE(table.Add(Class<TestRequest>(), Access::kOpen, Recording(calls, "request")));
    // A message that is no request needs none; a route that only refuses a class that has one on record
    // needs not name it.
    ASSERT_TRUE(table.Add(Class<TestResponse>(), Access::kOpen, Recording(calls, "plain")));
    ASSERT_TRUE(
        table.Add(Class<CreateMessage>(), {Class<RoomModel>()}, Access::kOpen, Recording(calls, "route")));
    // Recorded after the handler it belongs to, which is allowed as long as it happens before the
    // check.
    ASSERT_TRUE((table.AddFailureClass<CreateMessage, CreateFailedResponse>()));

    EXPECT_FALSE(table.CheckFailureClasses());
    EXPECT_TRUE(log.Contains("request class test.client.TestRequest has a handler but no failure class"))
        << Joined(log);
    // One line for TestRequest and nothing else: TestResponse is no request, and CreateMessage has
    // its failure class by now. A stray line from class registration would break this count.
    EXPECT_EQ(log.Lines().size(), 1U) << Joined(log);
    // After the check a request class without one is refused at once, and its failure class mends it.
    log.Clear();
    // This parameter list is not taken, so the missing failure class is the one reason left to
    // refuse it.
    EXPECT_FALSE(
        table.Add(Class<TestRequest>(), {Class<RoomModel>()}, Access::kOpen, Recording(calls, "late")));
    EXPECT_TRUE(log.Contains("TestRequest [test.crud.RoomModel] refused: no failure class")) << Joined(log);
    ASSERT_TRUE((table.AddFailureClass<TestRequest, DefaultFailureMessage>()));
    EXPECT_TRUE(table.CheckFailureClasses());
    // The same call as the refused one, now accepted: the failed attempt had not reserved the key.
    EXPECT_TRUE(
        table.Add(Class<TestRequest>(), {Class<RoomModel>()}, Access::kOpen, Recording(calls, "late")));
}

TEST(HandlerTableTest, ARequestClassRegisteredWithoutItsFailureClassFailsStart)
{
    client::test::RegisterCrudClasses();
    nolva::test::LogCapture log;
    const std::shared_ptr<DevServer> server = DevServer::Create(DevServerConfig{});
    std::vector<std::string> calls;
    // Has to happen between Create and Start, because Start is where a missing failure class is
    // found.
    ASSERT_TRUE(server->GetHandlers().Add(Class<TestRequest>(), Access::kOpen, Recording(calls, "request")));
    EXPECT_FALSE(server->Start());
    EXPECT_FALSE(server->IsListening());
    EXPECT_EQ(server->GetMasterPort(), 0);
    EXPECT_TRUE(log.Contains("request class test.client.TestRequest has a handler but no failure class"))
        << Joined(log);
    // Two lines are expected: the one above names the class at fault, and this one says what the
    // server made of it.
    EXPECT_TRUE(log.Contains("a request class has no failure class; not listening")) << Joined(log);
    // The built-in services name every one of theirs: without the test's class the server starts.
    const std::shared_ptr<DevServer> plain = DevServer::Create(DevServerConfig{});
    EXPECT_TRUE(plain->Start());
}

TEST(HandlerTableTest, AServiceRegisteringABuiltInClassAgainIsRefused)
{
    client::test::RegisterCrudClasses();
    nolva::test::LogCapture log;
    const std::shared_ptr<DevServer> server = DevServer::Create(DevServerConfig{});
    using client::core::auth::message::LoginFailedResponse;
    using client::core::auth::message::LoginMessage;
    // The server has not been started, yet the key is taken, so the built-in handlers are in the
    // table as soon as Create returns. The result goes into a variable because the comma between
    // the template arguments would split a macro argument.
    const bool added = server->GetHandlers().Add<LoginMessage, LoginFailedResponse>(
        Access::kOpen, [](Connection&, const LoginMessage&) { return nullptr; });
    EXPECT_FALSE(added);
    EXPECT_TRUE(log.Contains("LoginMessage registered twice")) << Joined(log);
}

// Over real channels: a service's own request class, registered by the test as a service would.
class HandlerTableServerTest : public e2e::test::E2eTest
{
protected:
    void SetUp() override { client::test::RegisterCrudClasses(); }

    // Starts a server and connects one client to it. Each call points m_client at the new
    // connection, so AddEcho and LogIn must come after it and then act on the newest server.
    void Start(std::int32_t protocol, bool requireLogin)
    {
        auto config = DefaultConfig();
        config.m_requireLogin = requireLogin;
        StartServer(config);
        m_client = &ConnectRoom(protocol);
    }

    // Adds its handler to a server that is already running, when the failure class check is over.
    // It therefore has to name a failure class, or the table would refuse a request class that has
    // none on record.
    void AddEcho(Access access)
    {
        const bool added = m_server->GetHandlers().Add<TestRequest, DefaultFailureMessage>(
            access,
            [this](Connection&, const TestRequest& request)
            {
                ++m_echoes;
                auto answer = std::make_shared<DefaultResponseMessage>();
                // Without the request's id the client could not match the answer to the request it
                // is waiting on.
                answer->m_requestId = request.GetRequestId();
                return answer;
            });
        // A failed assertion in a helper leaves only the helper; the calling test carries on, here
        // and in LogIn.
        ASSERT_TRUE(added);
    }

    void LogIn()
    {
        ASSERT_NE(Login(*m_client, e2e::test::MakeLogin(e2e::test::kApplicationId)).response, nullptr);
    }

    // Points to a connection that the test does not own; Start sets it, and it is null before
    // that.
    e2e::test::ClientConnection* m_client = nullptr;
    // Counts how often the echo handler ran, which separates an answer made by the handler from a
    // code sent without it.
    int m_echoes = 0;
};

struct ServerCase
{
    const char* name;
    std::int32_t protocol;
    bool requireLogin;
    // The test's handler, when registered.
    std::optional<Access> echo;
    bool logIn;
    // 0: answered by the test's handler.
    std::int32_t code;
};

// Each case starts its own server, since the need for a login is fixed by the config at the start.
// The code tells the client whether it was refused for want of a login or because nobody handles
// the class.
TEST_F(HandlerTableServerTest, ARequestGetsItsHandlerOrTheCodeOfWhyNot)
{
    using client::core::error::IncorrectMessageType;
    using client::core::error::PermissionDenied;
    // The login comes first: an unregistered class gets PermissionDenied before it and
    // IncorrectMessageType after it, so a client that has not logged in cannot learn which classes
    // are handled. With no login required, even a kNeedsLogin handler answers at once.
    const ServerCase cases[] = {
        {"nobody registered it, logged in", net::message::kProtocolTcp, true, std::nullopt, true,
         IncorrectMessageType},
        {"nobody registered it, no login required", net::message::kProtocolReliableUdp, false, std::nullopt,
         false, IncorrectMessageType},
        {"nobody registered it, before the login", net::message::kProtocolTcp, true, std::nullopt, false,
         PermissionDenied},
        {"needs a login, before it", net::message::kProtocolReliableUdp, true, Access::kNeedsLogin, false,
         PermissionDenied},
        {"needs a login, after it", net::message::kProtocolTcp, true, Access::kNeedsLogin, true, 0},
        {"needs a login, none required", net::message::kProtocolTcp, false, Access::kNeedsLogin, false, 0},
        {"open, before any login", net::message::kProtocolReliableUdp, true, Access::kOpen, false, 0},
    };
    for (const ServerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Start(c.protocol, c.requireLogin);
        if (c.echo)
        {
            // Follows Start, which creates the server that the handler is added to, and precedes
            // the request.
            AddEcho(*c.echo);
        }
        if (c.logIn)
        {
            LogIn();
        }
        const auto outcome = Request<DefaultResponseMessage>(*m_client, std::make_shared<TestRequest>());
        // Checked first, so that a request that got no reply at all is not read as one that got a
        // code.
        ASSERT_TRUE(outcome.done);
        if (c.code == 0)
        {
            EXPECT_NE(outcome.response, nullptr) << "code " << outcome.code;
            EXPECT_EQ(m_echoes, 1);
        }
        else
        {
            EXPECT_EQ(outcome.code, c.code);
            // A refusal must come before the handler runs, not after it has already done its work.
            EXPECT_EQ(m_echoes, 0);
        }
        if (c.code == PermissionDenied)
        {
            const auto denied = std::dynamic_pointer_cast<PermissionDeniedMessage>(outcome.failure);
            ASSERT_NE(denied, nullptr);
            // The denial names the refused request class, not merely the code, so the client can
            // tell what was denied.
            EXPECT_EQ(denied->m_messageType, Class<TestRequest>());
        }
        // Closes this case's server and client before the next Start. If an assertion leaves the
        // loop early, the framework's own call does it.
        TearDown();
        // The echo check expects exactly 1 for each answered case, so the count cannot carry over.
        m_echoes = 0;
    }
}

TEST_F(HandlerTableServerTest, ACreateOfARoomReachesTheRoomHandlerAndAnyOtherCreateTheStore)
{
    Start(net::message::kProtocolTcp, true);
    std::vector<std::string> calls;
    // CreateMessage is already served by the store, so this adds a narrower entry beside it. It
    // names CreateFailedResponse because a request class keeps one failure class and any other
    // would be refused.
    const bool added = m_server->GetHandlers().Add<CreateMessage, CreateFailedResponse>(
        Class<RoomModel>(), Access::kNeedsLogin,
        [&calls](Connection& connection, const CreateMessage& request)
        {
            // Records the connection as well, which shows that the handler is given the one the
            // request came in on.
            calls.push_back("room of connection " + std::to_string(connection.GetId()));
            auto answer = std::make_shared<CreateResponse>(Class<RoomModel>());
            answer->m_requestId = request.GetRequestId();
            answer->m_model = client::test::Hall();
            return answer;
        });
    ASSERT_TRUE(added);
    LogIn();

    const auto room = Request<CreateResponse>(*m_client, std::make_shared<CreateMessage>(Class<RoomModel>()));
    ASSERT_NE(room.response, nullptr) << "code " << room.code;
    // The model has crossed the wire, so the cast shows that it was rebuilt as a room and not only
    // as some object.
    EXPECT_NE(std::dynamic_pointer_cast<RoomModel>(room.response->m_model), nullptr);
    // The server is new and this client is its first, so the id is 1.
    EXPECT_EQ(calls, std::vector<std::string>{"room of connection 1"});
    // The store takes the same request for another class, and refuses it as no model of its own.
    const auto other =
        Request<CreateResponse>(*m_client, std::make_shared<CreateMessage>(Class<TestResponse>()));
    EXPECT_EQ(other.code, client::core::error::ModelNotFound);
    // Still one call: the create of another class went past the room handler.
    EXPECT_EQ(calls.size(), 1U);
}

// Sends two requests under two faults. An error code replaces the handler's work, while a delay
// only holds back its answer.
TEST_F(HandlerTableServerTest, AFaultTakesARequestBeforeItsHandler)
{
    Start(net::message::kProtocolTcp, true);
    AddEcho(Access::kNeedsLogin);
    LogIn();
    // The echo handler never sends this code, so receiving 4242 proves that the fault answered.
    m_server->GetFaults().Set(Class<TestRequest>(), Fault::ErrorCode(4242));
    EXPECT_EQ(Request<DefaultResponseMessage>(*m_client, std::make_shared<TestRequest>()).code, 4242);
    // Replaces the error fault on the same class; if both stayed, the next request would fail with
    // 4242 again.
    m_server->GetFaults().Set(Class<TestRequest>(), Fault::Late(50));
    const std::int64_t sent = m_clock.Nanoseconds();
    EXPECT_NE(Request<DefaultResponseMessage>(*m_client, std::make_shared<TestRequest>()).response, nullptr);
    // The clock counts nanoseconds, so the 50 ms delay is 50,000,000. Only a lower bound is
    // checked, as a slow machine may take longer.
    EXPECT_GE(m_clock.Nanoseconds() - sent, 50'000'000);
    // One run for two requests: the one answered with 4242 never reached the handler, and the
    // delayed one ran it once.
    EXPECT_EQ(m_echoes, 1);
}

} // namespace
} // namespace nolva::devserver::test
