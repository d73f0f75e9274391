// How the devserver answers and refuses: the failure class each built-in service registers for its
// request classes (with the request's parameter classes and, where the class has a slot, the key), the
// plain failure where a class has none or a slot is empty, the refusals of a service with their DEBUG
// line, the request id, and the rules that admit a request.
#include "devserver/Answers.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/ServerUID.h"
#include "client/core/UserUID.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/RegisterFailedResponse.h"
#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/model/Replica.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomLeaveFailedResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "devserver/DevServer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using net::object::MetaClass;
using net::object::MetaClassT;
namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace room_message = client::room::message;
namespace match_message = client::match::room::message;

// Yields the one metaclass instance of T. The tests compare these pointers directly, so a match
// means exactly that class; a subclass would not pass.
template <class T>
const MetaClass* Class()
{
    return MetaClassT<T>::GetInstance();
}

// Reads the key out of a failure whatever its class, by trying in turn the three response classes
// that the key checks below can meet. A new case whose failure keeps its key in another class
// needs a branch here, or it will read as having no slot.
long long KeyOf(const net::object::Object& failure)
{
    if (const auto* set = dynamic_cast<const core_message::SetFailedResponse*>(&failure))
    {
        return set->m_primaryKey;
    }
    if (const auto* deleted = dynamic_cast<const core_message::DeleteFailedResponse*>(&failure))
    {
        return deleted->m_primaryKey;
    }
    if (const auto* join = dynamic_cast<const room_message::RoomJoinFailedResponse*>(&failure))
    {
        return join->m_primaryKey;
    }
    // No known key slot. The value has to differ from 0, which is what a slot holds when the
    // refusal was given no key: RoomJoinFailedResponse refused with 5003 reads 0,
    // CreateFailedResponse reads -1.
    return -1;
}

// Gives each test a server of its own, used just for the handler table that its services filled
// while it was created. The tests build requests by hand and call the table or a Refusals over it
// directly, so none of them needs a client or a network exchange.
class AnswersTest : public ::testing::Test
{
protected:
    // Runs once, before the first fixture object exists, so the classes are registered by the time
    // the m_server initializer creates a server. The AnswersRulesTest tests stand outside this
    // fixture and register the core classes themselves where they need them.
    static void SetUpTestSuite()
    {
        client::core::RegisterCoreClasses();
        client::match::RegisterMatchClasses();
        client::replica::RegisterReplicaClasses();
    }

    // The table of a server as its services left it.
    const HandlerTable& Table() const { return m_server->GetHandlers(); }

    // Created anew for every test, since GoogleTest constructs a fixture object per test; a change
    // to one test's server cannot reach the next.
    std::shared_ptr<DevServer> m_server = DevServer::Create(DevServerConfig{});
};

// One row of the table below: a request and the failure it must produce.
struct FailureCase
{
    const char* name;
    // A factory rather than an object, so that each request is built only when its row is checked.
    std::function<std::shared_ptr<net::object::Object>()> request;
    // Compared for identity with the failure's own metaclass, so a row that expects the plain
    // DefaultFailureMessage fails if a more specific class comes back.
    const MetaClass* failureClass;
    // The parameter classes the failure carries; empty for a failure without them.
    std::vector<const MetaClass*> parameterClasses;
};

// Asks the table for a failure to each request without running any handler, then checks class,
// request id, code and parameter classes. Rows that share a failure class, such as create and
// replica create, are told apart by the parameter alone.
TEST_F(AnswersTest, EachBuiltInRequestClassFailsInItsOwnClassWithItsParameterClasses)
{
    const MetaClass* model = Class<client::core::UserUID>();
    const MetaClass* replica = Class<client::replica::model::Replica>();
    const MetaClass* room = Class<client::match::room::model::CustomizableMatchRoom>();
    // The lambdas capture the metaclass pointers by value. The message constructors take the
    // parameter class at run time, so the same pointer serves for the request and for the expected
    // list in parameterClasses.
    const FailureCase cases[] = {
        {"login",
         [] { return std::make_shared<client::core::auth::message::LoginMessage>(); },
         Class<client::core::auth::message::LoginFailedResponse>(),
         {}},
        // No handler takes it; its refusal for want of one comes in its own class.
        {"register",
         [] { return std::make_shared<client::core::auth::message::RegisterMessage>(); },
         Class<client::core::auth::message::RegisterFailedResponse>(),
         {}},
        {"create",
         [model] { return std::make_shared<core_message::CreateMessage>(model); },
         Class<core_message::CreateFailedResponse>(),
         {model}},
        // The store refuses these itself in ParameterFailureMessage; the rest of the server as ever.
        {"get",
         [model] { return std::make_shared<core_message::GetMessage_>(model); },
         Class<core_message::DefaultFailureMessage>(),
         {}},
        {"get count",
         [model] { return std::make_shared<core_message::GetCountMessage>(model); },
         Class<core_message::DefaultFailureMessage>(),
         {}},
        {"sync time",
         [] { return std::make_shared<client::core::time::message::SyncTimeMessage>(); },
         Class<core_message::DefaultFailureMessage>(),
         {}},
        {"replica create",
         [replica] { return std::make_shared<client::replica::message::ReplicaCreateMessage>(replica); },
         Class<core_message::CreateFailedResponse>(),
         {replica}},
        {"replica set",
         [replica] { return std::make_shared<client::replica::message::ReplicaSetMessage>(replica); },
         Class<core_message::SetFailedResponse>(),
         {replica}},
        {"replica delete",
         [replica] { return std::make_shared<core_message::DeleteMessage>(replica); },
         Class<core_message::DeleteFailedResponse>(),
         {replica}},
        {"room create",
         [room] { return std::make_shared<room_message::RoomCreateMessage>(room); },
         Class<core_message::CreateFailedResponse>(),
         {room}},
        {"join",
         [room] { return std::make_shared<room_message::RoomJoinMessage>(room); },
         Class<room_message::RoomJoinFailedResponse>(),
         {room}},
        {"match join",
         [room] { return std::make_shared<match_message::MatchRoomJoinMessage>(room); },
         Class<room_message::RoomJoinFailedResponse>(),
         {room}},
        {"leave",
         [room] { return std::make_shared<room_message::RoomLeaveMessage>(room); },
         Class<room_message::RoomLeaveFailedResponse>(),
         {room}},
        {"set member",
         [room] { return std::make_shared<room_message::RoomSetMemberMessage>(room); },
         Class<room_message::RoomSetMemberFailedResponse>(),
         {room}},
        {"kick",
         [room] { return std::make_shared<match_message::MatchRoomKickMessage>(room); },
         Class<match_message::MatchRoomKickFailedResponse>(),
         {room}},
        {"relay",
         [] { return std::make_shared<room_message::RoomRelayMessage>(); },
         Class<core_message::DefaultFailureMessage>(),
         {}},
        // A slot that did not arrive: the plain failure, which needs none.
        {"create with an empty slot",
         [] { return std::make_shared<core_message::CreateMessage>(nullptr); },
         Class<core_message::DefaultFailureMessage>(),
         {}},
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The id 17 and the code 1234 are arbitrary but different, so a swap of the two arguments
        // would show below. The request is a temporary that lives until the end of this statement;
        // the failure is examined after it is gone.
        const auto failure = Table().MakeFailure(*c.request(), 17, 1234);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->GetMetaClass(), c.failureClass);
        // Id and code are read through the common base, which every row must have, the plain
        // failure included. The assertion stops the test before a null pointer is used.
        const auto* asFailure = dynamic_cast<const core_message::FailureMessage*>(failure.get());
        ASSERT_NE(asFailure, nullptr);
        EXPECT_EQ(asFailure->GetRequestId(), 17);
        EXPECT_EQ(asFailure->GetErrorCode(), 1234);
        const auto* generic = dynamic_cast<const core_message::ParameterMessage*>(failure.get());
        // A failure that is no ParameterMessage counts as one with an empty list, so the rows with
        // {} need no separate check. For replica set the list must hold the Replica metaclass and
        // nothing else.
        EXPECT_EQ(generic != nullptr ? generic->m_parameterClasses : std::vector<const MetaClass*>{},
                  c.parameterClasses);
    }
}

// Each case refuses one of three prepared requests and checks the code, the key as KeyOf reads it,
// and what was logged. The part after the loop covers the handler that refuses everything and a
// Refusals without a table.
TEST_F(AnswersTest, ARefusalCarriesTheKeyWhereItsClassHasASlotAndLogsItsDetail)
{
    nolva::test::LogCapture log;
    const Refusals refusals(Table());
    const MetaClass* room = Class<client::match::room::model::CustomizableMatchRoom>();
    // The ids 4, 5 and 6 differ so that a log line shows which request it belongs to. Only this
    // request has a key of its own, 31, which the store error case must hand on without being
    // given it.
    core_message::SetMessage set(room);
    set.m_requestId = 4;
    set.m_primaryKey = 31;
    room_message::RoomJoinMessage join(room);
    join.m_requestId = 5;
    core_message::CreateMessage create(room);
    create.m_requestId = 6;
    struct Case
    {
        const char* name;
        // Captures the requests and the refusals by reference, so these locals must stay alive
        // until the loop has called every case.
        std::function<std::shared_ptr<net::object::Object>()> refuse;
        std::int32_t code;
        // What KeyOf must return: 77 as passed in, 0 for a slot that was given no key, 31 taken
        // from the request, -1 for a class without a slot even though 9 was passed.
        long long key;
        // Empty: no DEBUG line.
        const char* logged;
    };
    const Case cases[] = {
        {"a code, a key and no detail", [&] { return refusals.Refuse(join, 5004, {}, 77); }, 5004, 77, ""},
        {"a code with a detail", [&] { return refusals.Refuse(join, 5003, "full"); }, 5003, 0,
         "RoomJoinMessage id 5 refused with 5003: full"},
        // A store error takes the request's own key, and is always logged.
        {"a store error", [&] { return refusals.Refuse(set, store::Fail(codes::NoSuchProperty, "no such")); },
         codes::NoSuchProperty, 31, "SetMessage id 4 refused with 6: no such"},
        {"a class without a key slot", [&] { return refusals.Refuse(create, codes::InternalError, {}, 9); },
         codes::InternalError, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Must come before the refusal. A line left over from an earlier case would otherwise
        // satisfy the search for a later one, or break the check that nothing was logged.
        log.Clear();
        const auto failure = c.refuse();
        ASSERT_NE(failure, nullptr);
        // The cast is to a reference, so a failure of an unrelated class throws std::bad_cast and
        // fails the test instead of yielding null.
        EXPECT_EQ(dynamic_cast<const core_message::FailureMessage&>(*failure).GetErrorCode(), c.code);
        EXPECT_EQ(KeyOf(*failure), c.key);
        if (std::string(c.logged).empty())
        {
            // Stricter than a search for the refusal: no line of whatever level may have been
            // captured.
            EXPECT_TRUE(log.Lines().empty());
        }
        else
        {
            // Text and level are looked for separately, so the test does not depend on how the log
            // arranges them in a line.
            EXPECT_TRUE(log.Contains(c.logged));
            EXPECT_TRUE(log.Contains("(DEBUG)"));
        }
    }
    // A route that refuses every request answers nothing else.
    Connection connection(1, Transport::kRoomTcp, nullptr);
    // The result is an ordinary MessageHandler with the code bound in, called here the way a route
    // would call it, with a connection and a message.
    const MessageHandler every = refusals.RefuseEvery(codes::IncorrectMessageType);
    const auto refused = every(connection, std::make_shared<room_message::RoomLeaveMessage>(room));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->GetMetaClass(), Class<room_message::RoomLeaveFailedResponse>());
    // A failure message is itself no request, so it gets a null answer. Answering it would send a
    // failure in reply to a failure.
    EXPECT_EQ(every(connection, std::make_shared<core_message::DefaultFailureMessage>(1, 2)), nullptr);
    // Before a service binds its refusals: the plain failure.
    EXPECT_EQ(Refusals().Refuse(join, 1)->GetMetaClass(), Class<core_message::DefaultFailureMessage>());
}

// The failure message is built with the same 5 as the request, yet gives no id: what counts is
// whether the message is a request, not whether it carries a number.
TEST(AnswersRulesTest, TheRequestIdIsReadOnlyFromRequests)
{
    client::core::time::message::SyncTimeMessage request;
    request.m_requestId = 5;
    EXPECT_EQ(RequestIdOf(request), 5);
    EXPECT_EQ(RequestIdOf(core_message::DefaultFailureMessage(5, 1)), std::nullopt);
}

// Covers both forms of SameUid, two pointers and a shared pointer with a reference. A null on
// either side matches nobody, so a connection without a login is never taken for a user.
TEST(AnswersRulesTest, TheSameUserIsOneOfTheSameClassAndValue)
{
    client::core::RegisterCoreClasses();
    const client::core::ServerUID server(7);
    // A second object with the same value, so that a comparison of addresses would fail the first
    // expectation.
    const client::core::ServerUID same(7);
    const client::core::ServerUID other(8);
    const client::core::UserUID user;
    EXPECT_TRUE(SameUid(&server, &same));
    EXPECT_FALSE(SameUid(&server, &other));
    EXPECT_FALSE(SameUid(&server, &user));
    EXPECT_FALSE(SameUid(nullptr, &server));
    EXPECT_FALSE(SameUid(&server, nullptr));
    EXPECT_TRUE(SameUid(std::make_shared<client::core::ServerUID>(7), server));
    EXPECT_FALSE(SameUid(std::shared_ptr<client::core::UID>(), server));
}

// Runs the room rule and both directory rules on the same connection. The listener is judged
// before the login: a room request on the master listener gets IncorrectMessageType even without a
// login, and PermissionDenied appears only where the listener is the right one.
TEST(AnswersRulesTest, RoomsWantARoomListenerAndALoginTheDirectoryTheMasterAndForChangesAnAdministrator)
{
    client::core::RegisterCoreClasses();
    struct Case
    {
        const char* name;
        Transport transport;
        bool loggedIn;
        // Set independently of the login, which lets the last case combine the flag with no login:
        // reading the directory is still admitted there, changing it is not.
        bool nodeAdmin;
        // In this and the two following fields 0 means admitted; another value is the error code
        // of the refusal.
        std::int32_t room;
        std::int32_t directoryRead;
        std::int32_t directoryChange;
    };
    const Case cases[] = {
        {"room listener, logged in", Transport::kRoomTcp, true, false, 0, codes::IncorrectMessageType,
         codes::IncorrectMessageType},
        {"room listener, no login", Transport::kRoomMultiPort, false, false, codes::PermissionDenied,
         codes::IncorrectMessageType, codes::IncorrectMessageType},
        {"master, logged in", Transport::kMasterTcp, true, false, codes::IncorrectMessageType, 0,
         codes::PermissionDenied},
        {"master, node administrator", Transport::kMasterTcp, true, true, codes::IncorrectMessageType, 0, 0},
        {"master, administrator flag without a login", Transport::kMasterTcp, false, true,
         codes::IncorrectMessageType, 0, codes::PermissionDenied},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The channel is null because nothing is sent here; transport, user and administrator flag
        // are all that the cases vary.
        Connection connection(1, c.transport, nullptr);
        if (c.loggedIn)
        {
            // Having a user is what counts as logged in. Without this call the connection keeps
            // none, and the room rule answers PermissionDenied.
            connection.SetUid(std::make_shared<client::core::ServerUID>(3));
        }
        connection.SetNodeAdmin(c.nodeAdmin);
        EXPECT_EQ(RoomAdmission(connection), c.room);
        EXPECT_EQ(DirectoryAdmission(connection, false).code, c.directoryRead);
        // The second argument tells a change from a read. On the master listener a logged-in user
        // without the flag gets 0 for the read above and PermissionDenied here.
        EXPECT_EQ(DirectoryAdmission(connection, true).code, c.directoryChange);
    }
}

} // namespace
} // namespace nolva::devserver::test
