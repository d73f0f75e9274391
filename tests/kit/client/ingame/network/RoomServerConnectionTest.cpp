// The room-server connection and its room contexts on an in-memory channel: creates and joins settle
// their own pending context whatever the order of the answers, a failure drops it, a close fails every
// pending request once and invalidates the contexts, the ends of a room invalidate once each, two rooms on
// one connection hear only their own notifications, searches and random joins, and the room operations.
#include "client/ingame/network/RoomServerConnection.h"

#include "support/FakeMessageChannel.h"
#include "support/LogCapture.h"
#include "support/RoomTestSupport.h"

#include "client/core/ServerUID.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetResponse.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "client/match/room/message/MatchRoomKickResponse.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "client/room/message/RoomSetMemberResponse.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{
namespace
{

using core::error::ErrorCategory;
using net::object::Object;
using room::test::MakeMember;
using room::test::MakeRoom;
using room::test::MemberClass;
using room::test::RoomClass;

// What a failure callback was given, reduced to values that can be compared. hasContext tells
// whether the weak m_context could still be locked at the moment of the call, which is how the
// tests tell a failure reported during the sender's life from one reported after it.
struct Failure
{
    std::int32_t code;
    ErrorCategory category;
    bool hasContext;
    bool operator==(const Failure&) const = default;
};

// Drives a real connection over a fake channel. A test makes a call, reads the id of the request
// it sent, and delivers an answer by hand; the callbacks run inside that delivery, so results can
// be checked on the next line. Time moves only when a test advances the clock, and overdue
// requests fail in the Update that follows.
class RoomServerConnectionTest : public testing::Test
{
public:
    RoomServerConnectionTest()
    {
        match::RegisterMatchClasses();
        replica::RegisterReplicaClasses();
        RegisterIngameClasses();
        connection->SetChannel(channel, 0);
        // Drops whatever was logged while the classes were registered and the channel was set, so
        // that counts in the tests start from zero.
        capture.Clear();
    }

    // Searches from the newest message back and gives the latest one of type T, or null when none
    // was sent. Messages stay in the list, so an older one of the same type is still found if the
    // call under test sent nothing.
    template <class T>
    std::shared_ptr<T> LastSent() const
    {
        const auto& sent = channel->GetSent();
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
        {
            if (auto message = std::dynamic_pointer_cast<T>(it->message))
            {
                return message;
            }
        }
        return nullptr;
    }
    // Looks at the newest message alone, so it must be read before anything else is sent, and at
    // least one message must have been sent. A message that is not a request gives 0.
    std::int32_t LastRequestId() const
    {
        const auto request =
            std::dynamic_pointer_cast<core::message::RequestMessage>(channel->GetSent().back().message);
        return request != nullptr ? request->GetRequestId() : 0;
    }
    // The request id is what ties an answer to its pending request, so it is set before the
    // delivery. That lets a test answer requests in another order than they were sent.
    template <class T>
    void Answer(std::int32_t requestId, std::shared_ptr<T> answer)
    {
        answer->SetRequestId(requestId);
        channel->Deliver(answer);
    }
    // The room and the member are both made with 2 as their second argument, and the context then
    // counts as the room's owner. AnswerJoin makes the room with 1 and the member with 2, so a
    // joined context is not the owner.
    void AnswerCreate(std::int32_t requestId, std::int64_t roomId)
    {
        auto response = std::make_shared<room::message::RoomCreateResponse>(RoomClass());
        response->m_model = MakeRoom(roomId, 2);
        response->m_roomMember = MakeMember(3, 2, roomId);
        Answer(requestId, response);
    }
    void AnswerJoin(std::int32_t requestId, std::int64_t roomId)
    {
        auto response = std::make_shared<room::message::RoomJoinResponse>(RoomClass(), MemberClass());
        response->m_room = MakeRoom(roomId, 1);
        response->m_joinedMember = MakeMember(3, 2, roomId);
        Answer(requestId, response);
    }
    // A context in room `roomId`, made by a create that the server answered.
    std::shared_ptr<RoomContext> Created(std::int64_t roomId)
    {
        std::shared_ptr<RoomContext> made;
        // The success callback writes to a local by reference, which works because the answer is
        // delivered before this method returns. Should the create fail instead, the result is null
        // and the failure is recorded.
        connection->CreateRoom(
            {}, {}, false, [&](std::shared_ptr<RoomContext> c) { made = std::move(c); }, RecordFailure(),
            nullptr);
        AnswerCreate(LastRequestId(), roomId);
        return made;
    }
    // Records failures of calls made on the connection, where the context in the event is the
    // connection itself. The weak pointer is locked during the callback, not when the test later
    // compares, so a release in between does not change the record.
    RoomServerConnection::FailureCallback RecordFailure()
    {
        return [this](ContextualFailureEventArgs<RoomServerConnection> f) {
            failures.push_back({f.m_errorCode, f.m_category, f.m_context.lock() != nullptr});
        };
    }
    // The counterpart for calls made on a room context: hasContext then speaks of the RoomContext,
    // which a test may have let go while the connection lives on.
    RoomContext::FailureCallback RecordContextFailure()
    {
        return [this](ContextualFailureEventArgs<RoomContext> f) {
            failures.push_back({f.m_errorCode, f.m_category, f.m_context.lock() != nullptr});
        };
    }
    bool Routed(std::int64_t roomId)
    {
        return connection->GetRoutingRoomNotificationListener().IsRegistered(roomId) &&
               connection->GetRoutingMatchRoomNotificationListener().IsRegistered(roomId) &&
               connection->GetRoutingReplicaNotificationListener().IsRegistered(roomId);
    }
    // Not the negation of Routed: a room registered with one or two of the three listeners
    // satisfies neither. A registration or a cleanup that stops halfway therefore fails whichever
    // check is used.
    bool Unrouted(std::int64_t roomId)
    {
        return !connection->GetRoutingRoomNotificationListener().IsRegistered(roomId) &&
               !connection->GetRoutingMatchRoomNotificationListener().IsRegistered(roomId) &&
               !connection->GetRoutingReplicaNotificationListener().IsRegistered(roomId);
    }

    test::LogCapture capture;
    net::util::ManualClock clock;
    std::shared_ptr<core::test::FakeMessageChannel> channel =
        std::make_shared<core::test::FakeMessageChannel>();
    // Declared after the clock because it is built from it. The test holds the only lasting strong
    // reference, so resetting this member ends the connection, which some tests do on purpose.
    std::shared_ptr<RoomServerConnection> connection =
        std::make_shared<RoomServerConnection>(clock.GetClock());
    std::vector<Failure> failures;
};

TEST_F(RoomServerConnectionTest, EachAnswerSettlesItsOwnPendingContextWhateverTheOrder)
{
    std::vector<std::shared_ptr<RoomContext>> made;
    auto keep = [&](std::shared_ptr<RoomContext> c) { made.push_back(std::move(c)); };
    connection->CreateRoom({}, {}, false, keep, RecordFailure(), nullptr);
    // Read at once, since the join sent next becomes the newest message and this id could no
    // longer be had from LastRequestId.
    const std::int32_t first = LastRequestId();
    // The fourth argument asks for deferred instantiation. The create above passes false, so the
    // two contexts can be told apart later by IsDeferringInstantiation as well as by room id.
    connection->JoinRoom(9, {}, "pw", true, keep, RecordFailure(), nullptr);
    const std::int32_t second = LastRequestId();
    ASSERT_NE(LastSent<room::message::RoomJoinMessage>(), nullptr);
    EXPECT_EQ(connection->GetPendingRoomContextCount(), 2u);

    // The second request is answered first. If answers were matched by order of sending, the
    // join's answer would settle the create's context, and the room ids and deferral flags below
    // would not fit.
    AnswerJoin(second, 9);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetRoomId(), 9);
    EXPECT_TRUE(made[0]->GetNetworkObjectManager()->IsDeferringInstantiation());
    EXPECT_TRUE(Routed(9));
    AnswerCreate(first, 42);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1]->GetRoomId(), 42);
    EXPECT_FALSE(made[1]->GetNetworkObjectManager()->IsDeferringInstantiation());
    EXPECT_TRUE(made[1]->IsRoomOwner());
    EXPECT_FALSE(made[0]->IsRoomOwner());
    EXPECT_TRUE(Routed(42));
    EXPECT_EQ(connection->GetPendingRoomContextCount(), 0u);
    // Compares the pointers themselves, in order: contexts are listed as they settled, room 9
    // before room 42, not as they were asked for.
    EXPECT_EQ(connection->GetRoomContexts(), made);
    EXPECT_TRUE(failures.empty());

    // Held only weakly once settled: the owner's release ends the context and its routing.
    made.clear();
    // The routing is gone as soon as the last owner lets go, before any Update has run.
    EXPECT_TRUE(Unrouted(42));
    EXPECT_TRUE(Unrouted(9));
    connection->Update();
    EXPECT_TRUE(connection->GetRoomContexts().empty());
}

TEST_F(RoomServerConnectionTest, AFailedCreateOrJoinReportsItsCodeOnceAndDropsItsContext)
{
    std::weak_ptr<RoomContext> pending;
    connection->CreateRoom(
        {}, {}, false, [](std::shared_ptr<RoomContext>) { FAIL(); }, RecordFailure(), nullptr);
    auto refusal = std::make_shared<core::message::CreateFailedResponse>(RoomClass());
    // The code set here must reach the callback unchanged. The join below uses another code, so a
    // mix-up of the two failures would show.
    refusal->SetErrorCode(5005);
    Answer(LastRequestId(), refusal);
    connection->JoinRoom(
        4, {}, "", false, [](std::shared_ptr<RoomContext>) { FAIL(); }, RecordFailure(), nullptr);
    auto joinRefusal = std::make_shared<room::message::RoomJoinFailedResponse>(RoomClass());
    joinRefusal->SetErrorCode(5001);
    Answer(LastRequestId(), joinRefusal);
    EXPECT_EQ(failures, (std::vector<Failure>{{5005, ErrorCategory::Client, true},
                                              {5001, ErrorCategory::Client, true}}));
    // A failed request must give up its context too; otherwise the connection would go on holding
    // contexts that can no longer get a room.
    EXPECT_EQ(connection->GetPendingRoomContextCount(), 0u);
    EXPECT_FALSE(capture.Contains("successful"));
}

TEST_F(RoomServerConnectionTest, ACloseFailsEveryPendingRequestOnceThenInvalidatesThenRaisesClosed)
{
    std::vector<std::string> order;
    std::shared_ptr<RoomContext> inRoom = Created(7);
    inRoom->AddInvalidateListener(
        [&](RoomContextInvalidateEventArgs a)
        { order.push_back(a.m_context.lock() == inRoom ? "invalidated" : "other"); });
    connection->AddClosedListener(
        [&](RoomServerConnectionClosedEventArgs a)
        { order.push_back(a.m_connection.lock() == connection ? "closed" : "other"); });
    // Four requests of different kinds are left open: a create, a join and a search on the
    // connection, and a relay sent through a context already in a room. Their success callbacks
    // fail the test if reached.
    connection->CreateRoom(
        {}, {}, false, [](std::shared_ptr<RoomContext>) { FAIL(); }, RecordFailure(), nullptr);
    connection->JoinRoom(
        3, {}, "", false, [](std::shared_ptr<RoomContext>) { FAIL(); }, RecordFailure(), nullptr);
    connection->SearchRoom(
        10, 0, [](RoomSearchEventArgs) { FAIL(); }, RecordFailure(), nullptr);
    inRoom->SendRoomRelay(
        true, room::test::Text("hi"), [](RoomRelayEventArgs) { FAIL(); }, RecordContextFailure(), nullptr);
    ASSERT_TRUE(failures.empty());

    connection->OnClosed();
    // One value fits all four failures: the connection and inRoom are both still held by the test,
    // so the weak context can be locked in either kind of callback.
    const Failure closed{RoomServerConnection::kConnectionError, ErrorCategory::Client, true};
    EXPECT_EQ(failures, (std::vector<Failure>{closed, closed, closed, closed}));
    EXPECT_EQ(order, (std::vector<std::string>{"invalidated", "closed"}));
    // The context outlives its room. It stays usable as an object while its owner holds it, and -1
    // marks that it has no room.
    EXPECT_EQ(inRoom->GetRoomId(), -1);
    EXPECT_TRUE(Unrouted(7));
    EXPECT_EQ(connection->GetPendingRoomContextCount(), 0u);

    // Sent on the closed connection (the room client still holds its room): failed by the next update, not
    // left waiting.
    failures.clear();
    inRoom->SetRoomMember({{"k", room::test::Text("v")}}, nullptr, RecordContextFailure(), nullptr);
    connection->SearchRoom(1, 0, nullptr, RecordFailure(), nullptr);
    // Nothing may be reported inside the calls themselves; the failures arrive with the next
    // Update, so a caller's callback does not run before its call returned.
    EXPECT_TRUE(failures.empty());
    connection->Update();
    EXPECT_EQ(failures, (std::vector<Failure>{closed, closed}));
    // A second Update must find nothing left to fail, so the count stays at two.
    connection->Update();
    EXPECT_EQ(failures.size(), 2u);
}

TEST_F(RoomServerConnectionTest, CallbacksMayReleaseTheContextsAndTheConnectionWhileTheyRun)
{
    std::shared_ptr<RoomContext> first = Created(1);
    std::shared_ptr<RoomContext> second = Created(2);
    // Weak views, because the listeners below reset the strong pointers and the test must still be
    // able to see whether the objects are gone.
    std::weak_ptr<RoomServerConnection> weakConnection = connection;
    std::weak_ptr<RoomContext> weakSecond = second;
    std::vector<std::string> seen;
    // Releases the other context as well as its own while the connection is still going through
    // its contexts. The walk has to cope with an entry that disappears ahead of it.
    first->AddInvalidateListener(
        [&](RoomContextInvalidateEventArgs)
        {
            seen.push_back("first");
            second.reset();
            first.reset();
        });
    connection->AddClosedListener(
        [&](RoomServerConnectionClosedEventArgs)
        {
            seen.push_back("closed");
            connection.reset();
        });
    // The pointer from lock() lives until the end of this statement. It keeps the connection alive
    // while its own closed listener resets the member, and lets it go once OnClosed has returned,
    // which is why the connection is expired right below.
    weakConnection.lock()->OnClosed();
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "closed"}));
    EXPECT_TRUE(weakSecond.expired());
    EXPECT_TRUE(weakConnection.expired());
}

TEST_F(RoomServerConnectionTest, AContextThatOutlivesItsConnectionLeavesTheGoneRoutingAlone)
{
    std::shared_ptr<RoomContext> context = Created(11);
    std::weak_ptr<RoutingReplicaNotificationListener> routing;
    {
        // The replica routing is shared; a weak view shows when it is gone.
        auto& replicas = connection->GetRoutingReplicaNotificationListener();
        // Taken as a weak pointer so that the test does not itself keep the routing alive. The
        // reference stays inside the block because it must not be used after the connection is
        // reset.
        routing = replicas.weak_from_this();
    }
    connection.reset();
    EXPECT_TRUE(routing.expired());
    // The context refers to its connection weakly, so holding a context does not keep a connection
    // open.
    EXPECT_TRUE(context->GetServerConnection().expired());
    int invalidated = 0;
    context->AddInvalidateListener([&](RoomContextInvalidateEventArgs) { ++invalidated; });
    // Invalidating must still clear the room and tell the listeners when there is no routing left
    // to take the room out of.
    context->Invalidate();
    EXPECT_EQ(invalidated, 1);
    EXPECT_EQ(context->GetRoomId(), -1);
    // A new room learned now sets the id but routes nowhere; the release touches nothing gone.
    context->GetRoomClient()->OnRoomJoinResponse(
        core::request::RequestResult<std::shared_ptr<room::message::RoomJoinResponse>>(
            channel, nullptr,
            []
            {
                // The answer is filled in a lambda that is called on the spot. It goes straight to
                // the room client, since there is no connection left to deliver it.
                auto r = std::make_shared<room::message::RoomJoinResponse>(RoomClass(), MemberClass());
                r->m_room = MakeRoom(12);
                r->m_joinedMember = MakeMember(3, 2, 12);
                return r;
            }()));
    EXPECT_EQ(context->GetRoomId(), 12);
    // Released here rather than at the end of the scope so that the context's end, with a room id
    // set and its connection gone, is plainly part of what is tested.
    context.reset();
}

TEST_F(RoomServerConnectionTest, EachEndOfARoomInvalidatesItsContextOnce)
{
    struct Case
    {
        const char* name;
        // Brings about one end of the room. It gets the fixture to answer or deliver with, and the
        // context to read the room id from.
        std::function<void(RoomServerConnectionTest&, RoomContext&)> end;
    };
    // All cases share one connection, so the close has to stay last: after it, a request no longer
    // waits for an answer, and Created could not make a context for a case that followed.
    const Case cases[] = {
        {"own leave",
         [](RoomServerConnectionTest& t, RoomContext& c)
         {
             // No callbacks are passed, so the invalidation must come from the answer itself and
             // not depend on the caller having asked to be told.
             c.Leave(nullptr, nullptr, nullptr);
             auto response = std::make_shared<room::message::RoomLeaveResponse>(RoomClass());
             // The id is read before the answer is delivered, as the context reports -1
             // afterwards.
             response->m_primaryKey = c.GetRoomId();
             t.Answer(t.LastRequestId(), response);
         }},
        {"own delete",
         [](RoomServerConnectionTest& t, RoomContext& c)
         {
             c.DeleteRoom(nullptr, nullptr, nullptr);
             auto response = std::make_shared<core::message::DeleteResponse>(RoomClass());
             response->m_primaryKey = c.GetRoomId();
             t.Answer(t.LastRequestId(), response);
         }},
        {"server delete",
         [](RoomServerConnectionTest& t, RoomContext& c)
         {
             // A notification answers no request, so it is delivered directly and finds its
             // context through the room id it carries.
             auto notification = std::make_shared<room::message::RoomDeleteNotification>(RoomClass());
             notification->m_primaryKey = c.GetRoomId();
             t.channel->Deliver(notification);
         }},
        {"kick",
         [](RoomServerConnectionTest& t, RoomContext& c)
         {
             auto notification =
                 std::make_shared<match::room::message::MatchRoomKickNotification>(RoomClass());
             // This notification names its room in m_roomId, where the delete uses m_primaryKey.
             notification->m_roomId = c.GetRoomId();
             t.channel->Deliver(notification);
         }},
        {"close", [](RoomServerConnectionTest& t, RoomContext&) { t.connection->OnClosed(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same room id is used in every case. That works because each end before it took room
        // 21 out of the routing, which the last check of the loop confirms.
        std::shared_ptr<RoomContext> context = Created(21);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(Routed(21));
        int invalidated = 0;
        context->AddInvalidateListener([&](RoomContextInvalidateEventArgs) { ++invalidated; });
        c.end(*this, *context);
        // Exactly one: an end may be noticed in more than one place, but the listeners must hear
        // of it once.
        EXPECT_EQ(invalidated, 1);
        EXPECT_EQ(context->GetRoomId(), -1);
        EXPECT_TRUE(Unrouted(21));
    }
}

TEST_F(RoomServerConnectionTest, TwoRoomsOnOneConnectionHearOnlyTheirOwnNotifications)
{
    std::shared_ptr<RoomContext> a = Created(1);
    std::shared_ptr<RoomContext> b = Created(2);
    std::vector<std::string> heard;
    a->GetRoomClient()->AddRoomRelayNotificationHandler([&](auto) { heard.push_back("a"); });
    b->GetRoomClient()->AddRoomRelayNotificationHandler([&](auto) { heard.push_back("b"); });
    // Room 3 belongs to no context, so its relay reaches nobody. The four deliveries for rooms 2,
    // 1, 3 and 2 are therefore heard as b, a, b.
    for (const std::int64_t roomId : {2, 1, 3, 2})
    {
        auto relay = std::make_shared<room::message::RoomRelayNotification>();
        relay->m_roomId = roomId;
        relay->m_fromUid = room::test::User(1);
        relay->m_messageToRelay = room::test::Text("x");
        channel->Deliver(relay);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"b", "a", "b"}));

    // The server's delete of room 1 ends only that context.
    int invalidatedB = 0;
    b->AddInvalidateListener([&](RoomContextInvalidateEventArgs) { ++invalidatedB; });
    auto deleted = std::make_shared<room::message::RoomDeleteNotification>(RoomClass());
    deleted->m_primaryKey = 1;
    channel->Deliver(deleted);
    // The ended context is checked beside the surviving one: a delete that went to both, or to
    // neither, would fail one of these lines.
    EXPECT_EQ(a->GetRoomId(), -1);
    EXPECT_EQ(b->GetRoomId(), 2);
    EXPECT_EQ(invalidatedB, 0);
}

TEST_F(RoomServerConnectionTest, ASecondRoomOnOneContextTakesBackTheRoutingOfTheFirst)
{
    std::shared_ptr<RoomContext> context = Created(5);
    // Joins through the room client instead of the connection, so no new context is made and the
    // existing one moves from room 5 to room 6.
    context->GetRoomClient()->JoinRoom(6, "", core::util::PropertyMap{}, nullptr, nullptr, nullptr);
    AnswerJoin(LastRequestId(), 6);
    EXPECT_EQ(context->GetRoomId(), 6);
    EXPECT_TRUE(Routed(6));
    // The old room must be unregistered when the new one is learned. Otherwise notifications for
    // room 5 would still reach a context that now speaks for room 6.
    EXPECT_TRUE(Unrouted(5));
    context->Invalidate();
    EXPECT_TRUE(Unrouted(6));
}

TEST_F(RoomServerConnectionTest, SearchesKeepOnlyRoomsAndARandomJoinTakesTheFirstOrFailsWith5010)
{
    std::vector<std::int64_t> found;
    connection->SearchJoinableRoom(
        5, 1,
        [&](RoomSearchEventArgs a)
        {
            for (const auto& r : a.m_rooms)
            {
                found.push_back(r->m_primaryKey);
            }
        },
        RecordFailure(), nullptr);
    const auto search = LastSent<core::message::SearchMessage>();
    ASSERT_NE(search, nullptr);
    // The search for joinable rooms carries a condition; what it holds is not checked here, just
    // that it is sent.
    EXPECT_NE(search->m_condition, nullptr);
    EXPECT_EQ(search->m_limit, 5);
    EXPECT_EQ(search->m_offset, 1);
    auto response = std::make_shared<core::message::SearchResponse>(RoomClass());
    // A member stands between two rooms. It is dropped by its class, and the rooms keep the
    // server's order: 8, then 4.
    response->m_modelCollection.m_value = {MakeRoom(8), MakeMember(1, 1, 8), MakeRoom(4)};
    Answer(LastRequestId(), response);
    EXPECT_EQ(found, (std::vector<std::int64_t>{8, 4}));
    EXPECT_EQ(capture.Count("SearchRoom success"), 1u);

    std::shared_ptr<RoomContext> joined;
    connection->JoinRandomRoom(
        {}, nullptr, false, [&](std::shared_ptr<RoomContext> c) { joined = std::move(c); }, RecordFailure(),
        nullptr);
    // A random join begins as a search for a single room. The join itself is sent later, from the
    // answer to that search.
    EXPECT_EQ(LastSent<core::message::SearchMessage>()->m_limit, 1);
    auto one = std::make_shared<core::message::SearchResponse>(RoomClass());
    // Gives two rooms although one was asked for, so that the choice is visible: room 12, the
    // first, is joined.
    one->m_modelCollection.m_value = {MakeRoom(12), MakeRoom(13)};
    Answer(LastRequestId(), one);
    // The join was sent while the search answer was being delivered, so it is now the newest
    // message, and LastRequestId below gives the join's id instead of the search's.
    const auto join = LastSent<room::message::RoomJoinMessage>();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->m_primaryKey, 12);
    AnswerJoin(LastRequestId(), 12);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->GetRoomId(), 12);

    connection->JoinRandomRoom(
        {}, nullptr, false, [](std::shared_ptr<RoomContext>) { FAIL(); }, RecordFailure(), nullptr);
    Answer(LastRequestId(), std::make_shared<core::message::SearchResponse>(RoomClass()));
    // The list holds a single entry, which also shows that the search and the random join before
    // it reported no failure.
    EXPECT_EQ(failures,
              (std::vector<Failure>{{RoomServerConnection::kNoRoomsAvailable, ErrorCategory::Client, true}}));
}

TEST_F(RoomServerConnectionTest, RoomOperationsLogTheirLinesAndReportWithCategoryClient)
{
    std::shared_ptr<RoomContext> context = Created(30);
    std::vector<std::string> successes;

    // Outside a room the room client fails at once with 5001, before the call returns.
    auto outside = std::make_shared<RoomContext>(connection, false);
    outside->SetRoom({}, nullptr, RecordContextFailure(), nullptr);
    EXPECT_EQ(failures, (std::vector<Failure>{{5001, ErrorCategory::Client, true}}));
    // The log names the error by its symbol, while the callback gets the number 5001.
    EXPECT_EQ(capture.Count("SetRoom failed. error = RoomErrorCode::NotRoomMember"), 1u);

    // A kick of something that is not a uid fails at once with 8 and sends nothing.
    failures.clear();
    // Noted beforehand so that the check below can tell that the refused kick put nothing on the
    // channel.
    const std::size_t sent = channel->GetSent().size();
    context->KickRoomMember(room::test::Text("not a uid"), nullptr, RecordContextFailure(), nullptr);
    EXPECT_EQ(failures, (std::vector<Failure>{{8, ErrorCategory::Client, true}}));
    EXPECT_EQ(channel->GetSent().size(), sent);
    EXPECT_EQ(capture.Count("KickRoomMember failed. error = "), 1u);

    // A success with an empty callback only logs.
    context->SendRoomRelay(true, room::test::Text("r"), nullptr, nullptr, nullptr);
    Answer(LastRequestId(), std::make_shared<room::message::RoomRelayResponse>());
    EXPECT_EQ(capture.Count("SendRoomRelay success."), 1u);

    // Failures after the context is gone: a relay's is dropped, a leave's is logged and reported.
    failures.clear();
    // The relay gets a timeout of 10 and the leave one of 20. The clock is later moved by 30 in
    // one step, so a single Update finds both overdue.
    context->SendRoomRelay(true, room::test::Text("r"), nullptr, RecordContextFailure(),
                           core::request::MakeTimeout(10));
    context->Leave(nullptr, RecordContextFailure(), core::request::MakeTimeout(20));
    // Keeps the room client alive past the context, so that just the context is missing when the
    // requests time out.
    const auto roomClient = context->GetRoomClient();
    context.reset();
    clock.AdvanceMilliseconds(30);
    connection->Update();
    // One failure from two timed-out requests: the leave's, with code 9 and no context left to
    // lock. The relay's callback is not called, and its line is missing from the log.
    EXPECT_EQ(failures, (std::vector<Failure>{{9, ErrorCategory::Client, false}}));
    EXPECT_EQ(capture.Count("SendRoomRelay failed"), 0u);
    EXPECT_EQ(capture.Count("Leave failed. error = "), 1u);
}

// The nine room operations, each in every state that matters: outside a room (the room client's 5001
// before the call returns), answered (its success line and callback), and failed after the context was
// let go (silent for the kick and the relays, logged and reported without a context for the others).
TEST_F(RoomServerConnectionTest, EachRoomOperationLogsAndReportsAsItsRowSays)
{
    using Success = std::function<void()>;
    using Call = std::function<void(RoomContext&, Success, RoomContext::FailureCallback,
                                    core::request::RequestTimeout)>;
    // One operation with the two things that differ between rows: how to call it and what the
    // server answers. The call takes a success callback without arguments, so operations with
    // different event types can share one loop.
    struct Row
    {
        const char* name;
        bool silentWhenGone;
        Call call;
        std::function<void(RoomServerConnectionTest&)> answer;
    };
    const auto uid = std::make_shared<core::ServerUID>(9);
    const auto text = room::test::Text("m");
    const Row rows[] = {
        {"SetRoom", false,
         [](RoomContext& c, Success s, auto f, auto t)
         {
             // The event is thrown away and the counter called. The callback is copied into the
             // lambda because the answer arrives after this call has returned.
             c.SetRoom(
                 {}, [s](auto) { s(); }, f, t);
         },
         [](RoomServerConnectionTest& t)
         { t.Answer(t.LastRequestId(), std::make_shared<core::message::SetResponse>(RoomClass())); }},
        {"SetRoomMember", false,
         [](RoomContext& c, Success s, auto f, auto t)
         {
             c.SetRoomMember(
                 {}, [s](auto) { s(); }, f, t);
         },
         [](RoomServerConnectionTest& t) {
             t.Answer(t.LastRequestId(),
                      std::make_shared<room::message::RoomSetMemberResponse>(MemberClass()));
         }},
        {"DeleteRoom", false,
         [](RoomContext& c, Success s, auto f, auto t) { c.DeleteRoom([s](auto) { s(); }, f, t); },
         [](RoomServerConnectionTest& t)
         { t.Answer(t.LastRequestId(), std::make_shared<core::message::DeleteResponse>(RoomClass())); }},
        {"Leave", false, [](RoomContext& c, Success s, auto f, auto t) { c.Leave([s](auto) { s(); }, f, t); },
         [](RoomServerConnectionTest& t)
         { t.Answer(t.LastRequestId(), std::make_shared<room::message::RoomLeaveResponse>(RoomClass())); }},
        {"KickRoomMember", true,
         [uid](RoomContext& c, Success s, auto f, auto t)
         {
             c.KickRoomMember(
                 uid, [s](auto) { s(); }, f, t);
         },
         [](RoomServerConnectionTest& t) {
             t.Answer(t.LastRequestId(),
                      std::make_shared<match::room::message::MatchRoomKickResponse>(RoomClass()));
         }},
        {"SendRoomRelay", true,
         [text](RoomContext& c, Success s, auto f, auto t)
         {
             c.SendRoomRelay(
                 true, text, [s](auto) { s(); }, f, t);
         },
         [](RoomServerConnectionTest& t)
         { t.Answer(t.LastRequestId(), std::make_shared<room::message::RoomRelayResponse>()); }},
        {"SendRoomDirectRelay", true,
         [uid, text](RoomContext& c, Success s, auto f, auto t)
         {
             c.SendRoomDirectRelay(
                 true, uid, text, [s](auto) { s(); }, f, t);
         },
         [](RoomServerConnectionTest& t)
         { t.Answer(t.LastRequestId(), std::make_shared<room::message::RoomDirectRelayResponse>()); }},
        {"SendRoomRelayCulled", true,
         [text](RoomContext& c, Success s, auto f, auto t)
         {
             c.SendRoomRelayCulled(
                 true, text, 1, [s](auto) { s(); }, f, t);
         },
         [](RoomServerConnectionTest& t)
         { t.Answer(t.LastRequestId(), std::make_shared<room::message::RoomRelayCulledResponse>()); }},
        {"SendRoomDirectRelayCulled", true,
         [uid, text](RoomContext& c, Success s, auto f, auto t)
         {
             c.SendRoomDirectRelayCulled(
                 true, uid, text, 1, [s](auto) { s(); }, f, t);
         },
         [](RoomServerConnectionTest& t)
         { t.Answer(t.LastRequestId(), std::make_shared<room::message::RoomDirectRelayCulledResponse>()); }},
    };
    // Raised before each use, so a row takes two rooms no other row has: the first row gets 101
    // and 102, the ninth 117 and 118.
    std::int64_t roomId = 100;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string failed = std::string(row.name) + " failed. error = ";
        // Not reset between the three parts of a row. It goes from 0 to 1 with the answered call
        // and must still be 1 at the end, which shows that the timed-out call did not also report
        // a success.
        int successes = 0;
        const Success count = [&successes] { ++successes; };

        failures.clear();
        capture.Clear();
        // Made directly, not through a create or join, so it has a connection but no room.
        auto outside = std::make_shared<RoomContext>(connection, false);
        row.call(*outside, count, RecordContextFailure(), nullptr);
        EXPECT_EQ(failures, (std::vector<Failure>{{5001, ErrorCategory::Client, true}}))
            << "before the call returned";
        // Checked in the same way for each row, so the operation's name in its log line must match
        // the name in the table.
        EXPECT_EQ(capture.Count(failed + "RoomErrorCode::NotRoomMember"), 1U);

        failures.clear();
        capture.Clear();
        std::shared_ptr<RoomContext> answered = Created(++roomId);
        row.call(*answered, count, RecordContextFailure(), nullptr);
        // Relies on the call above having sent the newest message, because the row answers
        // whatever request was sent last.
        row.answer(*this);
        EXPECT_EQ(successes, 1);
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(capture.Count(std::string(row.name) + " success."), 1U);

        capture.Clear();
        std::shared_ptr<RoomContext> released = Created(++roomId);
        // The timeout of 10 passes when the clock is advanced by 11. The context is released in
        // between, so the failure meets a context that is gone.
        row.call(*released, count, RecordContextFailure(), core::request::MakeTimeout(10));
        const auto roomClient = released->GetRoomClient();
        released.reset();
        clock.AdvanceMilliseconds(11);
        connection->Update();
        EXPECT_EQ(successes, 1);
        // Silent rows expect no callback at all. The others expect one failure with code 9 and
        // hasContext false, which means their callbacks must not count on getting a context back.
        const std::vector<Failure> late = row.silentWhenGone
                                              ? std::vector<Failure>{}
                                              : std::vector<Failure>{{9, ErrorCategory::Client, false}};
        EXPECT_EQ(failures, late);
        // The log goes with the callback: a row that reports nothing also writes no failure line,
        // and one that reports writes exactly one.
        EXPECT_EQ(capture.Count(failed), row.silentWhenGone ? 0U : 1U);
    }
}

TEST_F(RoomServerConnectionTest, AnUpdateWalkInWhichTheConnectionClosesStillVisitsEachContextThereAtItsStart)
{
    std::shared_ptr<RoomContext> first = Created(1);
    std::shared_ptr<RoomContext> second = Created(2);
    std::shared_ptr<RoomContext> third = Created(3);
    std::vector<std::int64_t> invalidated;
    for (const auto& context : {first, second, third})
    {
        // The id is copied when the listener is added, because an invalidated context answers -1
        // and could no longer be told apart. The list in the loop holds its own copies of the
        // pointers but ends with the loop, so releasing first later does free that context.
        context->AddInvalidateListener([&invalidated, id = context->GetRoomId()](
                                           RoomContextInvalidateEventArgs) { invalidated.push_back(id); });
    }
    // Every context's clock sync falls due. The second one's send releases the first context (already
    // updated) and closes the connection, whose own walk runs inside the update's: the third context is
    // still updated, as the walk found it at its start.
    int syncs = 0;
    channel->SetOnSend(
        [&](const std::shared_ptr<Object>& message)
        {
            // Counts clock syncs alone, as the increment is reached just for that message type.
            // The second sync springs the trap: it is sent from the middle of the update walk,
            // with one context behind it and one still ahead.
            if (std::dynamic_pointer_cast<core::time::message::SyncTimeMessage>(message) != nullptr &&
                ++syncs == 2)
            {
                first.reset();
                // Starts the inner walk at once, within the send. Context 1 was released a line
                // earlier, so this walk invalidates 2 and 3 before the outer walk has come to 3.
                connection->OnClosed();
            }
        });
    // A single step large enough for the clock sync of each of the three contexts to be due in the
    // same Update.
    clock.AdvanceMilliseconds(10'001);
    connection->Update();
    // Two would mean that the inner walk cut the outer one short, and more than three that a
    // context was updated twice.
    EXPECT_EQ(syncs, 3) << "each context once";
    EXPECT_EQ(invalidated, (std::vector<std::int64_t>{2, 3}));
    // The released context has left the list and the others keep their order. Being invalidated
    // does not remove a context; it stays as long as its owner holds it.
    EXPECT_EQ(connection->GetRoomContexts(), (std::vector<std::shared_ptr<RoomContext>>{second, third}));
    // The next walk meets only the two.
    channel->SetOnSend(nullptr);
    invalidated.clear();
    // Closing a second time invalidates the two remaining contexts again, and their listeners are
    // told again, so the walk still works after the nested one.
    connection->OnClosed();
    EXPECT_EQ(invalidated, (std::vector<std::int64_t>{2, 3}));
}

} // namespace
} // namespace nolva::client::ingame::network
