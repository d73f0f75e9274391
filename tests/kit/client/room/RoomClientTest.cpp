// The room client's requests: every operation sends its class with the client's model class and the
// right reliable flag, and ends once through its own handler and then the caller's callback, for a
// response, a failure, a time-out (9) and an answer of the wrong class (8); the local 5001 failures;
// and the state the answers leave.
#include "support/LogCapture.h"
#include "support/RoomClientTestSupport.h"

#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetResponse.h"
#include "client/match/room/message/MatchRoomKickFailedResponse.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomLeaveFailedResponse.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::room::test
{
namespace
{

using namespace room::message;
using core::message::DefaultFailureMessage;
using core::request::MakeTimeout;
using match::room::message::MatchRoomKickMessage;
using match::room::message::MatchRoomKickResponse;
using net::object::MetaClass;
using net::object::MetaClassT;
using Strings = std::vector<std::string>;

// One row of the table that both EveryOperation tests walk: how to send, what must then stand on
// the channel, and which log lines each ending must leave. Rows are written as brace lists in
// field order, so a new field belongs at the end with a default, as inRoom has, or every row must
// change.
struct OperationCase
{
    const char* name;
    // Sends with a time-out of 100 ms; the fixture's callbacks log.
    std::function<void(RoomClientFixture&)> send;
    // Compared as a pointer with the class of the sent message and again with that of its decoded
    // copy.
    const MetaClass* requestClass;
    // The type parameter sent, null for a plain request.
    const MetaClass* parameterClass;
    // The flag expected on the channel, not the one passed to send. The two differ for the match
    // forms of the culled relays, which pass false and expect true.
    bool reliable;
    // A factory, not a finished object: the test builds a new answer when it needs one and then
    // writes the request id into it.
    std::function<ObjectPtr()> response;
    // The log lines of the client's own handlers in the order they must run, before the caller's
    // success line. Creating through Create expects two of them.
    Strings onResponse;
    // The test appends the error code to this, so "OnCreateFailure" becomes "OnCreateFailure
    // 5004", "OnCreateFailure 9" or "OnCreateFailure 8".
    const char* failureHandler;
    // The class name logged after "success ". The wrong-class ending also reads it to pick an
    // answer that does not fit the row.
    const char* successName;
    // Enter room 7 first: the forms that address the current room.
    bool inRoom = false;
};

// Returns a factory for default-constructed answers, for rows whose checks need no model in the
// answer. The create and join rows build theirs by hand because they carry a room and a member.
template <class T>
std::function<ObjectPtr()> Made()
{
    return [] { return std::make_shared<T>(); };
}

// A complete relay that already names its room, so it can be sent without entering one first; the
// rows that use it leave inRoom false.
std::shared_ptr<RoomRelayMessage> Relay()
{
    auto relay = std::make_shared<RoomRelayMessage>();
    relay->m_roomId = 7;
    relay->m_messageToRelay = Text("hi");
    return relay;
}

// Builds the whole table anew on each call. The rows up to GetJoinableRoomCount name their target
// themselves or need none. From DeleteRoom on, the client has to take the room or the own member
// from its state, so those rows end with true for inRoom.
std::vector<OperationCase> Operations()
{
    const MetaClass* room = RoomClass();
    const MetaClass* member = MemberClass();
    // Makes a new time-out for each send. The 100 ms are tied to the Timeout ending below, which
    // waits 99 ms and then 1 ms more. The lambdas capture t by value because they outlive this
    // function.
    const auto t = [] { return MakeTimeout(100); };
    return {
        {"CreateRoom",
         [t](RoomClientFixture& f)
         {
             f.client->CreateRoom(std::make_shared<RoomCreateMessage>(RoomClass()),
                                  f.Success<RoomCreateResponse>(), f.Failure(), t());
         },
         MetaClassT<RoomCreateMessage>::GetInstance(),
         room,
         true,
         []
         {
             // The answer holds both a room and the own member: room 7, and member 3 with the uid
             // of User(2). These same numbers stand for the client's own room and member
             // throughout the tests.
             auto r = std::make_shared<RoomCreateResponse>(RoomClass());
             r->m_model = MakeRoom(7);
             r->m_roomMember = MakeMember(3, 2, 7);
             return r;
         },
         {"OnRoomCreateResponse"},
         "OnCreateFailure",
         "RoomCreateResponse"},
        {"CreateRoom with a member name through Create",
         [t](RoomClientFixture& f)
         {
             // The callback is typed for the base CreateResponse while the answer is a
             // RoomCreateResponse. The success line must still show the answer's real class, and
             // the general create handler has to run before the room's own.
             f.client->CreateRoom(core::util::PropertyMap{}, "m", f.Success<core::message::CreateResponse>(),
                                  f.Failure(), t());
         },
         MetaClassT<RoomCreateMessage>::GetInstance(),
         room,
         true,
         []
         {
             auto r = std::make_shared<RoomCreateResponse>(RoomClass());
             r->m_model = MakeRoom(7);
             r->m_roomMember = MakeMember(3, 2, 7);
             return r;
         },
         {"OnCreateResponse", "OnRoomCreateResponse"},
         "OnCreateFailure",
         "RoomCreateResponse"},
        {"JoinRoom",
         [t](RoomClientFixture& f)
         { f.client->JoinRoom(7, "m", "pw", f.Success<RoomJoinResponse>(), f.Failure(), t()); },
         MetaClassT<match::room::message::MatchRoomJoinMessage>::GetInstance(),
         room,
         true,
         []
         {
             // The answer is made with two model classes, room first and member second, although
             // the request is expected to carry the room class alone.
             auto r = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
             r->m_room = MakeRoom(7);
             r->m_joinedMember = MakeMember(3, 2, 7);
             return r;
         },
         {"OnRoomJoinResponse"},
         "OnRoomJoinFailed",
         "RoomJoinResponse"},
        {"LeaveRoom",
         [t](RoomClientFixture& f)
         {
             // This form sends the caller's message, so the caller supplies the key. The row
             // enters no room, and the client has none to take it from.
             auto m = std::make_shared<RoomLeaveMessage>(RoomClass());
             m->m_primaryKey = 7;
             f.client->LeaveRoom(m, f.Success<RoomLeaveResponse>(), f.Failure(), t());
         },
         MetaClassT<RoomLeaveMessage>::GetInstance(),
         room,
         true,
         Made<RoomLeaveResponse>(),
         {"OnRoomLeaveResponse"},
         "OnRoomLeaveFailed",
         "RoomLeaveResponse"},
        {"SetRoom with an id",
         [t](RoomClientFixture& f)
         {
             // With an explicit id the client need not be in a room. The form without an id,
             // further down, takes the current room and so sets inRoom.
             f.client->SetRoom(9, {{"state", std::make_shared<net::object::Int32Number>(1)}},
                               f.Success<core::message::SetResponse>(), f.Failure(), t());
         },
         MetaClassT<core::message::SetMessage>::GetInstance(),
         room,
         true,
         Made<core::message::SetResponse>(),
         {"OnSetResponse"},
         "OnSetFailure",
         "SetResponse"},
        {"GetRoomMembers",
         [t](RoomClientFixture& f)
         {
             f.client->GetRoomMembers(std::make_shared<RoomGetMembersMessage>(RoomClass()),
                                      f.Success<RoomGetMembersResponse>(), f.Failure(), t());
         },
         MetaClassT<RoomGetMembersMessage>::GetInstance(),
         room,
         true,
         Made<RoomGetMembersResponse>(),
         {"OnRoomGetMembersResponse"},
         "OnRoomGetMembersFailed",
         "RoomGetMembersResponse"},
        {"SetRoomMember with an id",
         [t](RoomClientFixture& f)
         { f.client->SetRoomMember(3, {}, f.Success<RoomSetMemberResponse>(), f.Failure(), t()); },
         MetaClassT<RoomSetMemberMessage>::GetInstance(),
         member,
         true,
         Made<RoomSetMemberResponse>(),
         {"OnRoomSetMemberResponse"},
         "OnRoomSetMemberFailed",
         "RoomSetMemberResponse"},
        {"SendRoomRelay unreliable",
         [t](RoomClientFixture& f)
         { f.client->SendRoomRelay(false, Relay(), f.Success<RoomRelayResponse>(), f.Failure(), t()); },
         MetaClassT<RoomRelayMessage>::GetInstance(),
         nullptr,
         false,
         Made<RoomRelayResponse>(),
         {"OnRoomRelayResponse"},
         "OnRoomRelayFailed",
         "RoomRelayResponse"},
        {"SendRoomRelayCulled reliable",
         [t](RoomClientFixture& f)
         {
             // Takes a finished message, and here flag and expectation agree. The match form that
             // wraps a payload is the one that changes the flag.
             f.client->SendRoomRelayCulled(true, std::make_shared<RoomRelayCulledMessage>(),
                                           f.Success<RoomRelayCulledResponse>(), f.Failure(), t());
         },
         MetaClassT<RoomRelayCulledMessage>::GetInstance(),
         nullptr,
         true,
         Made<RoomRelayCulledResponse>(),
         {"OnRoomRelayCulledResponse"},
         "OnRoomRelayCulledFailed",
         "RoomRelayCulledResponse"},
        {"SendRoomDirectRelay unreliable",
         [t](RoomClientFixture& f)
         {
             f.client->SendRoomDirectRelay(false, std::make_shared<RoomDirectRelayMessage>(),
                                           f.Success<RoomDirectRelayResponse>(), f.Failure(), t());
         },
         MetaClassT<RoomDirectRelayMessage>::GetInstance(),
         nullptr,
         false,
         Made<RoomDirectRelayResponse>(),
         {"OnRoomDirectRelayResponse"},
         "OnRoomDirectRelayFailed",
         "RoomDirectRelayResponse"},
        {"SendRoomDirectRelayCulled unreliable",
         [t](RoomClientFixture& f)
         {
             f.client->SendRoomDirectRelayCulled(false, std::make_shared<RoomDirectRelayCulledMessage>(),
                                                 f.Success<RoomDirectRelayCulledResponse>(), f.Failure(),
                                                 t());
         },
         MetaClassT<RoomDirectRelayCulledMessage>::GetInstance(),
         nullptr,
         false,
         Made<RoomDirectRelayCulledResponse>(),
         {"OnRoomDirectRelayCulledResponse"},
         "OnRoomDirectRelayCulledFailed",
         "RoomDirectRelayCulledResponse"},
        {"KickMember with a message",
         [t](RoomClientFixture& f)
         {
             // The message form works without a current room, while the form by uid below needs
             // one.
             f.client->KickMember(std::make_shared<MatchRoomKickMessage>(RoomClass()),
                                  f.Success<MatchRoomKickResponse>(), f.Failure(), t());
         },
         MetaClassT<MatchRoomKickMessage>::GetInstance(),
         room,
         true,
         Made<MatchRoomKickResponse>(),
         {"OnMatchRoomKickResponse"},
         "OnMatchRoomKickFailed",
         "MatchRoomKickResponse"},
        {"SearchJoinableRooms",
         [t](RoomClientFixture& f) {
             // Searching is expected as a general SearchMessage that names the room class as its
             // parameter, not as a message class of its own. Counting works the same way with
             // GetCountMessage.
             f.client->SearchJoinableRooms(10, 0, f.Success<core::message::SearchResponse>(), f.Failure(),
                                           t());
         },
         MetaClassT<core::message::SearchMessage>::GetInstance(),
         room,
         true,
         Made<core::message::SearchResponse>(),
         {"OnSearchResponse"},
         "OnSearchFailure",
         "SearchResponse"},
        {"GetJoinableRoomCount",
         [t](RoomClientFixture& f)
         { f.client->GetJoinableRoomCount(f.Success<core::message::GetCountResponse>(), f.Failure(), t()); },
         MetaClassT<core::message::GetCountMessage>::GetInstance(),
         room,
         true,
         Made<core::message::GetCountResponse>(),
         {"OnGetCountResponse"},
         "OnGetCountFailure",
         "GetCountResponse"},
        {"DeleteRoom",
         [t](RoomClientFixture& f)
         { f.client->DeleteRoom(f.Success<core::message::DeleteResponse>(), f.Failure(), t()); },
         MetaClassT<core::message::DeleteMessage>::GetInstance(),
         room,
         true,
         Made<core::message::DeleteResponse>(),
         {"OnDeleteResponse"},
         "OnDeleteFailure",
         "DeleteResponse",
         true},
        {"LeaveRoom of the current room",
         [t](RoomClientFixture& f) { f.client->LeaveRoom(f.Success<RoomLeaveResponse>(), f.Failure(), t()); },
         MetaClassT<RoomLeaveMessage>::GetInstance(),
         room,
         true,
         Made<RoomLeaveResponse>(),
         {"OnRoomLeaveResponse"},
         "OnRoomLeaveFailed",
         "RoomLeaveResponse",
         true},
        {"SetRoom of the current room",
         [t](RoomClientFixture& f) {
             // An empty property map is no reason to skip the request: the row expects one message
             // on the channel like the others.
             f.client->SetRoom(core::util::PropertyMap{}, f.Success<core::message::SetResponse>(),
                               f.Failure(), t());
         },
         MetaClassT<core::message::SetMessage>::GetInstance(),
         room,
         true,
         Made<core::message::SetResponse>(),
         {"OnSetResponse"},
         "OnSetFailure",
         "SetResponse",
         true},
        {"SetRoomMember of the own member",
         [t](RoomClientFixture& f) {
             // No member id is passed, so the client must know its own member, which entering the
             // room gives it. The parameter is the member class here, not the room class.
             f.client->SetRoomMember(core::util::PropertyMap{}, f.Success<RoomSetMemberResponse>(),
                                     f.Failure(), t());
         },
         MetaClassT<RoomSetMemberMessage>::GetInstance(),
         member,
         true,
         Made<RoomSetMemberResponse>(),
         {"OnRoomSetMemberResponse"},
         "OnRoomSetMemberFailed",
         "RoomSetMemberResponse",
         true},
        {"KickMember by uid",
         [t](RoomClientFixture& f)
         { f.client->KickMember(User(1), f.Success<MatchRoomKickResponse>(), f.Failure(), t()); },
         MetaClassT<MatchRoomKickMessage>::GetInstance(),
         room,
         true,
         Made<MatchRoomKickResponse>(),
         {"OnMatchRoomKickResponse"},
         "OnMatchRoomKickFailed",
         "MatchRoomKickResponse",
         true},
        {"match SendRoomRelay keeps the caller's flag",
         [t](RoomClientFixture& f) {
             // Passes a bare payload, which the client has to wrap in a RoomRelayMessage for the
             // current room. The flag false must reach the channel as false, unlike in the culled
             // match forms.
             f.client->SendRoomRelay(false, ObjectPtr(Text("hi")), f.Success<RoomRelayResponse>(),
                                     f.Failure(), t());
         },
         MetaClassT<RoomRelayMessage>::GetInstance(),
         nullptr,
         false,
         Made<RoomRelayResponse>(),
         {"OnRoomRelayResponse"},
         "OnRoomRelayFailed",
         "RoomRelayResponse",
         true},
        {"match SendRoomDirectRelay",
         [t](RoomClientFixture& f)
         {
             // Sent with true, where the message form above is sent with false, so the direct
             // relay is checked with both flags across its two forms.
             f.client->SendRoomDirectRelay(true, User(1), ObjectPtr(Text("hi")),
                                           f.Success<RoomDirectRelayResponse>(), f.Failure(), t());
         },
         MetaClassT<RoomDirectRelayMessage>::GetInstance(),
         nullptr,
         true,
         Made<RoomDirectRelayResponse>(),
         {"OnRoomDirectRelayResponse"},
         "OnRoomDirectRelayFailed",
         "RoomDirectRelayResponse",
         true},
        {"match SendRoomRelayCulled goes reliably",
         [t](RoomClientFixture& f)
         {
             // The caller passes false and the row expects true: this form ignores the caller's
             // flag. A change that simply hands the flag on would fail here.
             f.client->SendRoomRelayCulled(false, ObjectPtr(Text("hi")), 1,
                                           f.Success<RoomRelayCulledResponse>(), f.Failure(), t());
         },
         MetaClassT<RoomRelayCulledMessage>::GetInstance(),
         nullptr,
         true,
         Made<RoomRelayCulledResponse>(),
         {"OnRoomRelayCulledResponse"},
         "OnRoomRelayCulledFailed",
         "RoomRelayCulledResponse",
         true},
        {"match SendRoomDirectRelayCulled goes reliably",
         [t](RoomClientFixture& f)
         {
             // The same rule as for the culled room relay: false goes in, and a reliable message
             // must come out.
             f.client->SendRoomDirectRelayCulled(false, User(1), 1, ObjectPtr(Text("hi")),
                                                 f.Success<RoomDirectRelayCulledResponse>(), f.Failure(),
                                                 t());
         },
         MetaClassT<RoomDirectRelayCulledMessage>::GetInstance(),
         nullptr,
         true,
         Made<RoomDirectRelayCulledResponse>(),
         {"OnRoomDirectRelayCulledResponse"},
         "OnRoomDirectRelayCulledFailed",
         "RoomDirectRelayCulledResponse",
         true},
    };
}

// Joins the test framework's base with the room fixture, which brings the client, the connection
// and the log. A new object is made for each test, so no room, pending request or log line passes
// from one test to the next.
class RoomClientTest : public ::testing::Test, public RoomClientFixture
{
protected:
    // Captures for the whole test. Tests clear it just before the step they examine, so that a
    // later Count or Contains sees only what that step wrote.
    LogCapture m_capture;
};

// Sends each row once and looks at the message twice, as handed to the channel and as decoded from
// it, so that a request that cannot be read back fails too.
TEST_F(RoomClientTest, EveryOperationSendsItsRequest)
{
    for (const OperationCase& c : Operations())
    {
        SCOPED_TRACE(c.name);
        if (c.inRoom)
        {
            EnterRoom(7);
        }
        // Read after EnterRoom, so that anything entering a room sends is not counted as the row's
        // own request.
        const std::size_t before = SentCount();
        c.send(*this);
        // Must stop the test on failure, since the next line takes the last element of the sent
        // list.
        ASSERT_EQ(SentCount(), before + 1);
        const auto& sent = connection.channel->GetSent().back();
        EXPECT_EQ(sent.reliable, c.reliable);
        EXPECT_EQ(sent.message->GetMetaClass(), c.requestClass);
        const ObjectPtr read = connection.channel->DecodeLastSent();
        ASSERT_NE(read, nullptr) << "the request crosses the wire";
        EXPECT_EQ(read->GetMetaClass(), c.requestClass);
        // Relays have a null parameter class and skip this. For the others the cast to a reference
        // throws if the message is no ParameterMessage, and the list must hold exactly the one
        // expected class.
        if (c.parameterClass != nullptr)
        {
            EXPECT_EQ(dynamic_cast<const core::message::ParameterMessage&>(*read).m_parameterClasses,
                      std::vector<const MetaClass*>{c.parameterClass});
        }
        // Gives the next row a channel on which nothing has been sent and moves the client over to
        // it. The dispatchers stay the same.
        connection.channel = std::make_shared<core::test::FakeMessageChannel>();
        client->Initialize(connection.channel, connection.requestDispatcher);
        // Ties the new channel to both dispatchers. The old tie belonged to the old channel, and a
        // row that enters a room first depends on answers getting through.
        connection.channel->AddListener(std::make_shared<core::request::RequestMessageChannelListener>(
            connection.messageDispatcher, connection.requestDispatcher));
    }
}

// Own handler first, then the caller's callback, exactly once, for every way a request ends.
TEST_F(RoomClientTest, EveryOperationEndsOnceThroughItsHandlers)
{
    // The trace prints these as numbers, so "ending 2" in a failed run means Timeout. Keep the
    // order in mind when adding one.
    enum class Ending
    {
        Response,
        Failure,
        Timeout,
        WrongClass,
    };
    for (const OperationCase& c : Operations())
    {
        for (const Ending ending : {Ending::Response, Ending::Failure, Ending::Timeout, Ending::WrongClass})
        {
            SCOPED_TRACE(std::string(c.name) + " ending " + std::to_string(static_cast<int>(ending)));
            // An earlier ending may have left the client in a room, as a successful create does.
            // Each ending starts without one, and rows that need a room enter it anew.
            client->ResetRoomState();
            if (c.inRoom)
            {
                EnterRoom(7);
            }
            // Cleared after entering the room, so that the lines this leaves in the log do not mix
            // with those of the operation.
            log.clear();
            c.send(*this);
            Strings expected;
            switch (ending)
            {
            case Ending::Response:
            {
                const ObjectPtr response = c.response();
                // The answer finds its request by id alone, so it gets the id of the request just
                // sent. The factory returns a plain object pointer, hence the cast to reach
                // SetRequestId.
                std::dynamic_pointer_cast<core::message::ResponseMessage>(response)->SetRequestId(
                    connection.LastRequestId());
                connection.channel->Deliver(response);
                // Builds the full order. For the row through Create this gives "OnCreateResponse",
                // "OnRoomCreateResponse", "success RoomCreateResponse".
                expected = c.onResponse;
                expected.push_back(std::string("success ") + c.successName);
                break;
            }
            case Ending::Failure:
                // The code 5004 has to arrive unchanged both in the own handler and in the
                // caller's callback.
                Answer(std::make_shared<DefaultFailureMessage>(0, 5004));
                expected = {std::string(c.failureHandler) + " 5004", "failure 5004"};
                break;
            case Ending::Timeout:
                // Pins the limit from both sides: at 99 ms of the 100 nothing may have ended, and
                // 1 ms more ends the request with code 9.
                Timeout(99);
                EXPECT_TRUE(log.empty());
                Timeout(1);
                expected = {std::string(c.failureHandler) + " 9", "failure 9"};
                break;
            case Ending::WrongClass:
            {
                // A DeleteResponse fits no row but DeleteRoom. There it would be the right answer,
                // so that row is sent a RoomRelayResponse instead. The id matches in both cases
                // and only the class is wrong, which must end in code 8.
                auto other = std::make_shared<core::message::DeleteResponse>(RoomClass());
                if (std::string(c.successName) == "DeleteResponse")
                {
                    Answer(std::make_shared<RoomRelayResponse>());
                }
                else
                {
                    Answer(other);
                }
                expected = {std::string(c.failureHandler) + " 8", "failure 8"};
                break;
            }
            }
            // Compares the whole log, so a missing line, a doubled line or a callback that runs
            // before the own handler fails alike.
            EXPECT_EQ(log, expected);
            // Nothing more ends it later.
            Timeout(1000);
            // The wait of 1000 ms is far past the 100 ms time-out. A request that was answered but
            // still on the clock would add its failure lines here.
            EXPECT_EQ(log, expected);
            // An ended request must also leave the pending list, whichever way it ended.
            EXPECT_TRUE(client->GetPendingRequestIds().empty());
        }
    }
}

// A smaller row for operations that never reach the channel: no reliable flag, answer or handler
// names, since the expected outcome is the same for all of them.
struct LocalCase
{
    const char* name;
    std::function<void(RoomClientFixture&)> send;
    const MetaClass* requestClass;
};

// Without a room (or an own member) each of these fails at once with 5001 and request id 0, the unsent
// request in the result; nothing is sent, no id is taken, no own handler runs; an empty callback is skipped.
TEST_F(RoomClientTest, OperationsThatNeedARoomFailLocally)
{
    // These are the forms that take the room or the own member from the client's state. The test
    // never enters a room, so that state is empty for every row. No time-out is passed, because
    // the failure must not depend on one.
    const LocalCase cases[] = {
        {"LeaveRoom",
         [](RoomClientFixture& f)
         { f.client->LeaveRoom(f.Success<RoomLeaveResponse>(), f.Failure(), nullptr); },
         MetaClassT<RoomLeaveMessage>::GetInstance()},
        {"DeleteRoom",
         [](RoomClientFixture& f)
         { f.client->DeleteRoom(f.Success<core::message::DeleteResponse>(), f.Failure(), nullptr); },
         MetaClassT<core::message::DeleteMessage>::GetInstance()},
        {"SetRoom",
         [](RoomClientFixture& f) {
             f.client->SetRoom({{"state", Text("x")}}, f.Success<core::message::SetResponse>(), f.Failure(),
                               nullptr);
         },
         MetaClassT<core::message::SetMessage>::GetInstance()},
        {"SetRoomMember",
         [](RoomClientFixture& f) {
             f.client->SetRoomMember({{"name", Text("x")}}, f.Success<RoomSetMemberResponse>(), f.Failure(),
                                     nullptr);
         },
         MetaClassT<RoomSetMemberMessage>::GetInstance()},
        {"KickMember",
         [](RoomClientFixture& f)
         { f.client->KickMember(User(1), f.Success<MatchRoomKickResponse>(), f.Failure(), nullptr); },
         MetaClassT<MatchRoomKickMessage>::GetInstance()},
        {"SendRoomRelay",
         [](RoomClientFixture& f)
         {
             f.client->SendRoomRelay(true, ObjectPtr(Text("hi")), f.Success<RoomRelayResponse>(), f.Failure(),
                                     nullptr);
         },
         MetaClassT<RoomRelayMessage>::GetInstance()},
        {"SendRoomDirectRelay",
         [](RoomClientFixture& f)
         {
             f.client->SendRoomDirectRelay(true, User(1), ObjectPtr(Text("hi")),
                                           f.Success<RoomDirectRelayResponse>(), f.Failure(), nullptr);
         },
         MetaClassT<RoomDirectRelayMessage>::GetInstance()},
        {"SendRoomRelayCulled",
         [](RoomClientFixture& f)
         {
             f.client->SendRoomRelayCulled(true, ObjectPtr(Text("hi")), 1,
                                           f.Success<RoomRelayCulledResponse>(), f.Failure(), nullptr);
         },
         MetaClassT<RoomRelayCulledMessage>::GetInstance()},
        {"SendRoomDirectRelayCulled",
         [](RoomClientFixture& f)
         {
             f.client->SendRoomDirectRelayCulled(true, User(1), 1, ObjectPtr(Text("hi")),
                                                 f.Success<RoomDirectRelayCulledResponse>(), f.Failure(),
                                                 nullptr);
         },
         MetaClassT<RoomDirectRelayCulledMessage>::GetInstance()},
    };
    for (const LocalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        c.send(*this);
        // Checked straight after the send, with no answer delivered and no time passed, so the
        // callback has to run inside the call itself.
        EXPECT_EQ(log, Strings{"failure 5001"});
        // Counts from the start of the test, not from the row, so a message sent by an earlier row
        // would show up here as well.
        EXPECT_EQ(SentCount(), 0u);
        EXPECT_TRUE(client->GetPendingRequestIds().empty());
    }
    // The result in full, and an empty callback skipped.
    std::vector<FailureResult> results;
    // Leaves out the success callback on purpose and keeps the whole failure result, which the log
    // line shortens to its code.
    client->LeaveRoom(
        nullptr, [&results](FailureResult r) { results.push_back(std::move(r)); }, nullptr);
    // Must stop the test on failure, since the lines below index the first result.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].channel, connection.channel);
    ASSERT_NE(results[0].request, nullptr);
    // The request is held through a type that does not offer GetMetaClass here, so it is cast to
    // Object to ask for its class.
    EXPECT_EQ(dynamic_cast<const net::object::Object&>(*results[0].request).GetMetaClass(),
              MetaClassT<RoomLeaveMessage>::GetInstance());
    EXPECT_EQ(results[0].request->GetRequestId(), 0);
    ASSERT_NE(results[0].message, nullptr);
    EXPECT_EQ(results[0].message->GetErrorCode(), 5001);
    EXPECT_EQ(results[0].message->GetRequestId(), 0);
    log.clear();
    // Calling an empty std::function throws std::bad_function_call, so a client that did not test
    // the callback before reporting 5001 would fail here.
    EXPECT_NO_THROW(client->LeaveRoom(nullptr, nullptr, nullptr));
    EXPECT_NO_THROW(client->KickMember(User(1), nullptr, nullptr, nullptr));
    EXPECT_NO_THROW(client->SetRoomMember(core::util::PropertyMap{}, nullptr, nullptr, nullptr));
    EXPECT_EQ(SentCount(), 0u);
}

// Takes one client through a join, a leave answer for another room, the real leave, a second entry
// and a delete. The steps build on each other: each request without an id needs the room that the
// step before left in place.
TEST_F(RoomClientTest, JoinLeaveAndDeleteAnswers)
{
    std::vector<RoomJoinedEventArgs> joined;
    std::vector<RoomLeftEventArgs> left;
    std::vector<RoomDeletedEventArgs> deleted;
    client->AddRoomJoinedHandler([&](RoomJoinedEventArgs a) { joined.push_back(a); });
    client->AddRoomLeftHandler(
        [&](RoomLeftEventArgs a)
        {
            // Runs inside the event, when the room data is already empty. A handler therefore has
            // to take the room and member from the event's arguments.
            EXPECT_EQ(client->GetRoomData()->GetRoom(), nullptr) << "reset before the event";
            left.push_back(a);
        });
    client->AddRoomDeletedHandler([&](RoomDeletedEventArgs a) { deleted.push_back(a); });

    auto join = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
    join->m_room = MakeRoom(7);
    join->m_joinedMember = MakeMember(3, 2, 7);
    // The second entry shares the uid of User(2) with the own member but has key 4 instead of 3,
    // to show what happens when one uid comes twice.
    join->m_otherRoomMembers.m_value = {MakeMember(1, 1, 7, "a"), MakeMember(4, 2, 7, "again"),
                                        MakeMember(5, 5, 7, "b")};
    // No callbacks are given, yet the joined event and the room data must follow from the client's
    // own handling of the answer.
    client->JoinRoom(7, "m", nullptr, nullptr, nullptr);
    Answer(join);
    ASSERT_EQ(joined.size(), 1u);
    // Kept for the rest of the test. The later checks read this same object, so the client must
    // empty its room data and not swap in a new one.
    const auto data = client->GetRoomData();
    ASSERT_NE(data->GetRoom(), nullptr);
    EXPECT_EQ(data->GetRoom()->GetPrimaryKey(), 7);
    // The own member stays 3, even though the map now holds member 4 under the same uid.
    EXPECT_EQ(data->GetJoinedMember()->GetPrimaryKey(), 3);
    // Own member plus three others makes four, but uid 2 occurs twice, so the map ends with the
    // three uids 1, 2 and 5.
    ASSERT_EQ(data->GetMembers().size(), 3u);
    EXPECT_EQ(data->GetMembers().at(User(2))->GetPrimaryKey(), 4) << "the last of one uid in list order";

    auto otherLeave = std::make_shared<RoomLeaveResponse>(RoomClass());
    // The request was for the current room 7 but the answer names room 8. The key in the answer
    // decides, so neither the state nor the event may change.
    otherLeave->m_primaryKey = 8;
    client->LeaveRoom(nullptr, nullptr, nullptr);
    Answer(otherLeave);
    EXPECT_TRUE(left.empty());
    EXPECT_NE(data->GetRoom(), nullptr);

    auto leave = std::make_shared<RoomLeaveResponse>(RoomClass());
    leave->m_primaryKey = 7;
    // Can be sent only because the room survived the answer before; without a room this call would
    // end locally with 5001 and send nothing.
    client->LeaveRoom(nullptr, nullptr, nullptr);
    Answer(leave);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].room->GetPrimaryKey(), 7);
    EXPECT_EQ(left[0].member->GetPrimaryKey(), 3);
    EXPECT_EQ(data->GetJoinedMember(), nullptr);
    EXPECT_TRUE(data->GetMembers().empty());

    // The leave emptied the state, and DeleteRoom without an id needs a current room.
    EnterRoom(7);
    auto deletedAnswer = std::make_shared<core::message::DeleteResponse>(RoomClass());
    deletedAnswer->m_primaryKey = 7;
    client->DeleteRoom(nullptr, nullptr, nullptr);
    // The caller passed no key, so the 7 must have come from the client's current room.
    EXPECT_EQ(dynamic_cast<const core::message::DeleteMessage&>(*connection.channel->GetSent().back().message)
                  .m_primaryKey,
              7);
    Answer(deletedAnswer);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].room->GetPrimaryKey(), 7);
    // A delete answer for the current room clears it as a leave does, but raises the deleted
    // event.
    EXPECT_EQ(data->GetRoom(), nullptr);
}

// A join answer without a room or member of the client's classes changes nothing and raises nothing; a
// create answer's model of another class is no room, and a plain CreateResponse has no member.
TEST_F(RoomClientTest, AnswersWithoutUsableModels)
{
    std::size_t joinedCount = 0;
    std::vector<RoomCreatedEventArgs> created;
    client->AddRoomJoinedHandler([&](RoomJoinedEventArgs) { ++joinedCount; });
    client->AddRoomCreatedHandler([&](RoomCreatedEventArgs a) { created.push_back(a); });

    // The fields are plain object pointers so that a row can hold a model of any class. They are
    // cast to the answer's types when the answer is built.
    struct JoinCase
    {
        const char* name;
        ObjectPtr room;
        ObjectPtr member;
    };
    auto memberWithoutUid = MakeMember(3, 2, 7);
    // The member map is keyed by uid, so a member without one cannot be stored and the whole join
    // counts as incomplete.
    memberWithoutUid->m_uid = nullptr;
    // Passes the cast to Room below, so it does reach the answer; it is refused later because it
    // is not of the client's own room class.
    auto plainRoom = std::make_shared<match::room::model::MatchRoom>();
    const JoinCase cases[] = {
        {"no room", nullptr, MakeMember(3, 2, 7)},
        {"no member", MakeRoom(7), nullptr},
        {"a room of the base class", plainRoom, MakeMember(3, 2, 7)},
        {"a member without uid", MakeRoom(7), memberWithoutUid},
    };
    for (const JoinCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so that the count of 1 below belongs to this row alone.
        m_capture.Clear();
        auto join = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
        // A null pointer stays null through the cast, which is how the "no room" and "no member"
        // rows reach the client.
        join->m_room = std::dynamic_pointer_cast<model::Room>(c.room);
        join->m_joinedMember = std::dynamic_pointer_cast<model::RoomMember>(c.member);
        client->JoinRoom(7, "m", Success<RoomJoinResponse>(), Failure(), nullptr);
        Answer(join);
        EXPECT_EQ(
            m_capture.Count("RoomJoin was successful but no room or room member information was returned"),
            1u);
        // The counter is never set back, so it also catches an event from an earlier row.
        EXPECT_EQ(joinedCount, 0u);
        EXPECT_EQ(client->GetRoomData()->GetRoom(), nullptr);
        EXPECT_TRUE(client->GetRoomData()->GetMembers().empty());
    }

    m_capture.Clear();
    // The base answer has a model but no place for a member. The created event still carries room
    // 7, while the room data stays empty, because the client enters a room only with both parts.
    auto plainCreate = std::make_shared<core::message::CreateResponse>(RoomClass());
    plainCreate->m_model = MakeRoom(7);
    client->Create(std::make_shared<RoomCreateMessage>(RoomClass()), nullptr, nullptr, nullptr);
    Answer(plainCreate);
    ASSERT_EQ(created.size(), 1u);
    ASSERT_NE(created[0].room, nullptr);
    EXPECT_EQ(created[0].room->GetPrimaryKey(), 7);
    EXPECT_EQ(client->GetRoomData()->GetRoom(), nullptr);
    EXPECT_TRUE(
        m_capture.Contains("RoomCreate was successful but no room or room member information was returned"));

    // Here the model is a member, not a room. The event is raised all the same, with a null room,
    // so created handlers must expect null. The valid own member in the answer is not stored
    // either.
    auto wrongModel = std::make_shared<RoomCreateResponse>(RoomClass());
    wrongModel->m_model = MakeMember(1, 1, 7);
    wrongModel->m_roomMember = MakeMember(3, 2, 7);
    client->CreateRoom(std::make_shared<RoomCreateMessage>(RoomClass()), nullptr, nullptr, nullptr);
    Answer(wrongModel);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1].room, nullptr);
    EXPECT_EQ(client->GetRoomData()->GetRoom(), nullptr);
    EXPECT_TRUE(client->GetRoomData()->GetMembers().empty()) << "never an empty map key";

    // The same request with a complete answer does fill the room data, which shows that the
    // refusals above came from the answers and not from the state of the client.
    auto full = std::make_shared<RoomCreateResponse>(RoomClass());
    full->m_model = MakeRoom(7);
    full->m_roomMember = MakeMember(3, 2, 7);
    client->CreateRoom(std::make_shared<RoomCreateMessage>(RoomClass()), nullptr, nullptr, nullptr);
    Answer(full);
    EXPECT_EQ(client->GetRoomData()->GetRoom()->GetPrimaryKey(), 7);
    EXPECT_EQ(client->GetRoomData()->GetMembers().size(), 1u);
}

// An unreliable relay without a time-out of its own ends in 9 after the settings' relay time-out.
TEST_F(RoomClientTest, AnUnreliableRelayWithoutATimeoutGetsTheRelayTimeout)
{
    // Pins the default that the waits of 9999 ms and 1 ms below add up to.
    EXPECT_EQ(client->GetSettings().m_relayTimeoutMs, 10000);
    client->SendRoomRelay(false, Relay(), Success<RoomRelayResponse>(), Failure(), nullptr);
    // A time-out of 0 counts as none, so this relay gets the 10000 ms as well.
    client->SendRoomRelay(false, Relay(), Success<RoomRelayResponse>(), Failure(), MakeTimeout(0));
    // The counterpart: a reliable relay without a time-out is given none and goes on waiting.
    client->SendRoomRelay(true, Relay(), Success<RoomRelayResponse>(), Failure(), nullptr);
    Timeout(9999);
    EXPECT_TRUE(log.empty());
    Timeout(1);
    // Two unreliable relays end at 10000 ms, each with its own handler line and then its callback
    // line, in the order they were sent.
    EXPECT_EQ(log, (Strings{"OnRoomRelayFailed 9", "failure 9", "OnRoomRelayFailed 9", "failure 9"}));
    EXPECT_EQ(client->GetPendingRequestIds().size(), 1u) << "the reliable one waits on";

    RoomClientSettings settings;
    settings.m_relayTimeoutMs = 50;
    // The new value counts for requests sent from now on. The reliable relay from above is still
    // pending and must stay silent through the next wait.
    client->SetSettings(settings);
    log.clear();
    // Another kind of relay, to show that the setting covers direct relays too and is not tied to
    // SendRoomRelay.
    client->SendRoomDirectRelay(false, std::make_shared<RoomDirectRelayMessage>(), nullptr, Failure(),
                                nullptr);
    Timeout(50);
    EXPECT_EQ(log, (Strings{"OnRoomDirectRelayFailed 9", "failure 9"}));
}

// The member map holds at most the settings' bound; an entry already there is still replaced.
TEST_F(RoomClientTest, TheMemberMapIsBounded)
{
    RoomClientSettings settings;
    // The own member and two others make three uids for two places, so the join below has to leave
    // one out.
    settings.m_maxMembers = 2;
    client->SetSettings(settings);
    auto join = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
    join->m_room = MakeRoom(7);
    join->m_joinedMember = MakeMember(3, 2, 7);
    join->m_otherRoomMembers.m_value = {MakeMember(1, 1, 7), MakeMember(5, 5, 7)};
    client->JoinRoom(7, "m", nullptr, nullptr, nullptr);
    // Cleared just before the answer, so that the message about the full map must come from this
    // join.
    m_capture.Clear();
    Answer(join);
    EXPECT_EQ(client->GetRoomData()->GetMembers().size(), 2u);
    EXPECT_TRUE(m_capture.Contains("member map full at 2 members"));
    // Has the uid of User(1), which is already in the map, but key 9 instead of 1. The bound is
    // for new uids, so the full map must still accept it.
    auto replaced = std::make_shared<RoomSetMemberNotification>(MemberClass());
    replaced->m_member = MakeMember(9, 1, 7, "new");
    connection.channel->Deliver(replaced);
    // Also shows which member the join left out: User(1), first in the list, was kept, and User(5)
    // found the map full. For a missing uid at would throw.
    EXPECT_EQ(client->GetRoomData()->GetMembers().at(User(1))->GetPrimaryKey(), 9);
}

// The SetResponse answers here carry no values. The client has to take them from the request it
// sent and write them into its cached models, and only once the answer has arrived.
TEST_F(RoomClientTest, SetAnswersApplyTheRequestToTheCachedModels)
{
    EnterRoom(7);
    std::vector<RoomSetEventArgs> sets;
    client->AddRoomSetHandler([&](RoomSetEventArgs a) { sets.push_back(a); });
    // Taken before the request, so the checks below see whether the values went into the cached
    // object itself and not into a new one.
    const auto room = std::dynamic_pointer_cast<CustomizableMatchRoom>(client->GetRoomData()->GetRoom());

    // One known and one unknown field together: the unknown one is logged and skipped, and must
    // not stop "state" from being set to 4.
    client->SetRoom({{"state", std::make_shared<net::object::Int32Number>(4)}, {"nope", Text("x")}}, nullptr,
                    nullptr, nullptr);
    m_capture.Clear();
    Answer(std::make_shared<core::message::SetResponse>(RoomClass()));
    EXPECT_EQ(room->m_state, 4);
    EXPECT_TRUE(m_capture.Contains("Field \"nope\" not found in"));

    // Asks for 5 on room 8 while the client is in room 7, so the cached state has to stay at 4.
    client->SetRoom(8, {{"state", std::make_shared<net::object::Int32Number>(5)}}, nullptr, nullptr, nullptr);
    Answer(std::make_shared<core::message::SetResponse>(RoomClass()));
    EXPECT_EQ(room->m_state, 4) << "another room id changes nothing";

    client->SetRoomMember({{"name", Text("n")}}, nullptr, nullptr, nullptr);
    // No member id was passed; the client filled in the key of its own member.
    EXPECT_EQ(
        dynamic_cast<const RoomSetMemberMessage&>(*connection.channel->GetSent().back().message).m_primaryKey,
        3);
    Answer(std::make_shared<RoomSetMemberResponse>(MemberClass()));
    const auto own =
        std::dynamic_pointer_cast<CustomizableMatchRoomMember>(client->GetRoomData()->GetJoinedMember());
    EXPECT_EQ(own->m_name, "n");
    EXPECT_EQ(client->GetRoomData()->GetMembers().at(User(2)), own) << "the map holds the same member";

    // Unlike SetResponse, this answer brings the models themselves. Of the four, the member raises
    // no event, so the rooms 9, 7 and 8 give three events.
    auto setBy = std::make_shared<core::message::SetByResponse>(RoomClass());
    setBy->m_models.m_value = {MakeRoom(9), MakeRoom(7, 1, "new"), MakeMember(1, 1, 7), MakeRoom(8)};
    client->SetBy(std::make_shared<core::message::SetByMessage>(RoomClass()), nullptr, nullptr, nullptr);
    // Drops the events of the SetRoom answers above, so that the count of three belongs to this
    // answer.
    sets.clear();
    Answer(setBy);
    ASSERT_EQ(sets.size(), 3u) << "once per room of the client's class";
    // Events follow the list order: room 9 is at index 0, and the current room 7, second in the
    // list, at index 1.
    EXPECT_EQ(sets[1].room->GetPrimaryKey(), 7);
    // Read again from the room data, since this answer brings a room object of its own and the
    // pointer taken at the start need not be the current one any more.
    const auto current = std::dynamic_pointer_cast<CustomizableMatchRoom>(client->GetRoomData()->GetRoom());
    EXPECT_EQ(current->m_name->m_value, "new");
}

// Enters a room and then plays the channel's part by calling its listeners directly, first with an
// error and then with a close, to tell the effects of the two apart.
TEST_F(RoomClientTest, ChannelCloseResetsWithoutEvents)
{
    EnterRoom(7);
    std::size_t events = 0;
    client->AddRoomLeftHandler([&](RoomLeftEventArgs) { ++events; });
    const std::shared_ptr<net::message::MessageChannel> channel = connection.channel;
    for (const auto& listener : connection.channel->GetListeners())
    {
        listener->OnError({channel, 1006});
    }
    // An error alone keeps the room; only the close that follows clears it.
    EXPECT_NE(client->GetRoomData()->GetRoom(), nullptr);
    for (const auto& listener : connection.channel->GetListeners())
    {
        listener->OnClose({channel});
    }
    EXPECT_EQ(client->GetRoomData()->GetRoom(), nullptr);
    EXPECT_TRUE(client->GetRoomData()->GetMembers().empty());
    // A left handler does not hear of a lost connection, so code that depends on the left event
    // must watch the channel as well.
    EXPECT_EQ(events, 0u);
}

// A client destroyed with requests pending: no handler or callback of theirs ever runs, whatever arrives.
TEST_F(RoomClientTest, DestroyedWithRequestsPending)
{
    client->JoinRoom(7, "m", Success<RoomJoinResponse>(), Failure(), MakeTimeout(100));
    // Kept now because the relay below takes an id of its own, after which the last id is no
    // longer that of the join.
    const std::int32_t id = connection.LastRequestId();
    client->SendRoomRelay(false, Relay(), Success<RoomRelayResponse>(), Failure(), nullptr);
    const std::size_t listeners = connection.channel->GetListeners().size();
    // Both requests are still open at this point, one with a time-out of its own and one with the
    // relay time-out.
    client.reset();
    EXPECT_EQ(connection.channel->GetListeners().size(), listeners - 1) << "the channel listener is removed";
    EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 0u) << "both listeners are detached";
    auto join = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
    // Written by hand with the saved id, so that the late answer is aimed at the join and not at
    // the relay sent last.
    join->m_requestId = id;
    connection.channel->Deliver(join);
    // Goes past both limits, the 100 ms of the join and the default 10000 ms of the relay, so a
    // request still on the clock would log here.
    Timeout(20000);
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace nolva::client::room::test

namespace nolva::client::room::test
{
namespace
{

// The plain room client keeps its state in the room data it was made with, or the one set later.
TEST(PlainRoomClientTest, KeepsItsStateInItsRoomData)
{
    // No fixture runs for this test, so it registers the classes, makes the connection and wires
    // up the client itself.
    RegisterRoomTestClasses();
    core::test::TestConnection connection;
    auto data = std::make_shared<DefaultRoomData>();
    auto client = std::make_shared<RoomClient>(data, RoomClass(), MemberClass());
    client->Initialize(connection.channel, connection.requestDispatcher);
    // A separate step from Initialize: notifications such as the join further down reach the
    // client through this dispatcher. The count below is exact, so a new handler means changing it
    // too.
    client->SetNotificationDispatcher(connection.messageDispatcher);
    EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 7u);

    auto join = std::make_shared<message::RoomJoinResponse>(RoomClass(), MemberClass());
    join->m_room = MakeRoom(7);
    join->m_joinedMember = MakeMember(3, 2, 7);
    client->JoinRoom(std::make_shared<message::RoomJoinMessage>(RoomClass()), nullptr, nullptr, nullptr);
    // The answer is built before the request is sent, so its id can be filled in only now. Without
    // the right id it would not be matched to the join.
    join->m_requestId = connection.LastRequestId();
    connection.channel->Deliver(join);
    ASSERT_NE(data->GetRoom(), nullptr);
    EXPECT_EQ(data->GetMembers().size(), 1u);

    auto other = std::make_shared<DefaultRoomData>();
    // Swaps the room data while the client is in a room. The new object starts empty, and what the
    // client learns from now on goes there.
    client->SetRoomData(other);
    EXPECT_EQ(client->GetRoomData(), other);
    auto joined = std::make_shared<message::RoomJoinNotification>(RoomClass());
    // Member 5 must arrive in the new data only. Both maps then hold one member, but not the same
    // one: 5 in the new data and 3 in the old.
    joined->m_newlyJoinedMember = MakeMember(5, 5, 7);
    connection.channel->Deliver(joined);
    EXPECT_EQ(other->GetMembers().size(), 1u);
    EXPECT_EQ(data->GetMembers().size(), 1u);

    data->SetMembers(data->GetMembers());
    EXPECT_EQ(data->GetMembers().size(), 1u) << "given its own map, SetMembers keeps it";
    // SetMembers replaces and does not merge: the new data held member 5 and afterwards has only
    // member 3, so the size stays 1 and the key tells the difference.
    other->SetMembers(data->GetMembers());
    EXPECT_EQ(other->GetMembers().size(), 1u);
    EXPECT_EQ(other->GetMembers().begin()->second->GetPrimaryKey(), 3);
}

} // namespace
} // namespace nolva::client::room::test
