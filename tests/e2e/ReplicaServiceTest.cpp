// The devserver's replica service end to end over each room protocol: three logged-in members, each with
// a match-room client and a replica client on its connection. Shows create, set and delete reaching the
// others and never the sender, the refusals as the replica client hears them, a late joiner hearing of the
// existing replicas right after its join answer, the leave rules under leave, kick and close, and a deleted
// room's replicas going without a word.
#include "support/ReplicaMemberSupport.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/replica/ReplicaClient.h"
#include "client/replica/error/ReplicaErrorCode.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "client/room/error/RoomErrorCode.h"
#include "devserver/replica/ReplicaService.h"
#include "devserver/replica/ReplicaServiceConfig.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/HeaderForms.h"
#include "support/ReplicaTestSupport.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

namespace core_message = client::core::message;
namespace replica_message = client::replica::message;
using client::replica::error::ReplicaErrorCode;
using client::replica::model::NumberedPropertyMap;
using client::replica::model::Replica;
using client::room::error::RoomErrorCode;
using net::object::MetaClassT;
using net::object::Object;
using namespace nolva::replica::test;

// Adds to the bound clients a record of what reached the connection. The tests compare the two
// views: Find shows what the replica client holds, arrivals shows which messages brought it there.
struct Member : ReplicaMember
{
    // Held by shared pointer because ConnectMember hands it to the channel as a listener as well.
    // It records from before the login, so a test that cares about one stretch takes names.size()
    // first and looks only at what follows that index.
    std::shared_ptr<Arrivals> arrivals = std::make_shared<Arrivals>();

    // Looks in this member's own replica client, not in the server, so a null here means that this
    // client does not hold the replica. The tests ask m_server separately for the server's count.
    std::shared_ptr<Replica> Find(std::int64_t id) const { return replicas->GetReplicaData()->Find(id); }
};

// What one replica request came to.
struct Result
{
    // Set by the success callback and the failure callback alike; Wait watches this flag alone.
    // Whether the request succeeded is then read from code, which stays 0 unless Failed ran.
    bool done = false;
    // The response on success or the failure message on refusal, kept as a plain object so that
    // tests can cast it or compare its meta class. It stays null when no callback has run.
    ObjectPtr answer;
    std::int32_t code = 0;
};

// Each test starts with a fresh server and three logged-in members that are in no room yet. The
// helpers below turn the clients' callback requests into blocking calls: send, pump until a
// callback has filled a Result, then hand back the outcome. ConnectRoom takes the protocol from
// the test parameter, so each test body runs once per protocol case.
class ReplicaServiceE2eTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    void SetUp() override
    {
        StartServer();
        for (Member& member : m_members)
        {
            ConnectMember(member);
        }
    }
    // The assertion leaves only this helper, so a member whose login fails stays unbound, with a
    // null client. Test bodies can still use client without a check, because googletest skips the
    // body after a fatal failure in SetUp.
    void ConnectMember(Member& member)
    {
        ClientConnection& connection = ConnectRoom(GetParam().protocol);
        // Registered before the login and before Bind, so the record has no gap between the
        // connection's first messages and the time the clients listen.
        connection.channel->AddListener(member.arrivals);
        const auto login = Login(connection, MakeLogin(kApplicationId));
        ASSERT_NE(login.response, nullptr);
        member.Bind(connection, login.response->m_uid);
    }

    Member& A() { return m_members[0]; }
    Member& B() { return m_members[1]; }
    Member& C() { return m_members[2]; }

    // Builds the success callback for a request answered by T. It keeps a reference to result, so
    // the Result must outlive the request; the helpers do this by waiting before they return. The
    // code is left at 0, which is how callers recognise success.
    template <class T>
    client::core::RequestClient::TypedCallback<T> Done(Result& result)
    {
        return [&result](client::core::request::RequestResult<std::shared_ptr<T>> answer)
        {
            result.done = true;
            result.answer = answer.message;
        };
    }
    // The failure counterpart of Done, with the same lifetime rule for result. It keeps the
    // failure message itself besides its code, because the refusal test also checks which failure
    // class came back.
    client::core::request::FailureCallback Failed(Result& result)
    {
        return [&result](client::core::request::FailureResult failure)
        {
            result.done = true;
            result.code = failure.message->GetErrorCode();
            result.answer = std::dynamic_pointer_cast<Object>(failure.message);
        };
    }
    // Pumps the connections until a callback has run. A timeout is recorded as a non-fatal failure
    // and the caller carries on with a Result that has neither answer nor code, so callers that go
    // on to use the answer check it for null.
    void Wait(const Result& result)
    {
        EXPECT_TRUE(PumpUntil([&] { return result.done; }));
    }
    // A few passes, so that notifications sent after an answer have arrived.
    void Settle() { PumpFor(30); }

    // Makes owner the room's owner and first member. The id is read from the room client's own
    // data and not from the answer, so this also shows that the client has taken the room in. It
    // returns -1 when there is no room, and the failure message then prints the refusal code.
    std::int64_t NewRoom(Member& owner)
    {
        Result result;
        owner.rooms->CreateRoom(client::core::util::PropertyMap{}, "owner",
                                Done<core_message::CreateResponse>(result), Failed(result), nullptr);
        Wait(result);
        const auto room = owner.rooms->GetRoomData()->GetRoom();
        EXPECT_NE(room, nullptr) << "code " << result.code;
        return room != nullptr ? room->GetPrimaryKey() : -1;
    }
    void Join(Member& member, std::int64_t roomId)
    {
        Result result;
        member.rooms->JoinRoom(roomId, "member", Done<client::room::message::RoomJoinResponse>(result),
                               Failed(result), nullptr);
        Wait(result);
        EXPECT_EQ(result.code, 0);
    }
    // Joins in the fixed order A, B, C. The leave test depends on it: once B is gone, A is the
    // earliest-joined member left. The final Settle lets join notifications arrive before a test
    // starts counting messages.
    std::int64_t RoomOfThree()
    {
        const std::int64_t roomId = NewRoom(A());
        Join(B(), roomId);
        Join(C(), roomId);
        Settle();
        return roomId;
    }

    // Sends a create and returns the outcome whether it was accepted or refused, so the refusal
    // cases can use it too. It does not settle: on return the sender has its answer, but the other
    // members may not have been notified yet.
    Result Create(Member& member, std::int64_t roomId, NumberedPropertyMap properties)
    {
        auto message = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
        message->m_roomId = roomId;
        // An arbitrary type that the first test expects to find unchanged in the created replica.
        message->m_objectType = 11;
        message->m_properties = std::move(properties);
        Result result;
        member.replicas->CreateReplica(message, Done<replica_message::ReplicaCreateResponse>(result),
                                       Failed(result), nullptr);
        Wait(result);
        return result;
    }
    // For tests that need an existing replica and not the outcome of the create. A refusal or a
    // missing answer makes the casts yield null, which records a failure and returns -1. It
    // settles before returning, so the create notifications are already counted when a test takes
    // its next index into arrivals.
    std::int64_t NewReplica(Member& member, std::int64_t roomId, NumberedPropertyMap properties = {})
    {
        const Result result = Create(member, roomId, std::move(properties));
        const auto* created =
            dynamic_cast<const replica_message::ReplicaCreateResponse*>(result.answer.get());
        const auto* replica =
            created != nullptr ? dynamic_cast<const Replica*>(created->m_model.get()) : nullptr;
        EXPECT_NE(replica, nullptr) << "code " << result.code;
        Settle();
        return replica != nullptr ? replica->m_primaryKey : -1;
    }
    // The properties given here are changes to the stored map and not a replacement for it; keys
    // left out keep their values, as the first test checks with key 0.
    Result Set(Member& member, std::int64_t replicaId, NumberedPropertyMap properties)
    {
        auto message = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
        message->m_primaryKey = replicaId;
        message->m_properties = std::move(properties);
        Result result;
        member.replicas->SetReplica(message, Done<core_message::SetResponse>(result), Failed(result),
                                    nullptr);
        Wait(result);
        return result;
    }
    Result Delete(Member& member, std::int64_t replicaId)
    {
        auto message = std::make_shared<core_message::DeleteMessage>(ReplicaClass());
        message->m_primaryKey = replicaId;
        Result result;
        member.replicas->Delete(message, Done<core_message::DeleteResponse>(result), Failed(result), nullptr);
        Wait(result);
        return result;
    }

    // The index is also the login order and, in RoomOfThree, the join order. A owns the room in
    // every test here.
    Member m_members[3];
};

// Compares values by their encoded bytes, since comparing two ObjectPtr would compare addresses.
// The hex form keeps a failed expectation readable.
std::string ValueHex(const ObjectPtr& value) { return nolva::test::ToHex(nolva::test::Encode(value)); }

// Follows one replica of B's through its whole life. After each step the three clients must agree,
// and at the end the message records must show that B learned of its own changes from answers
// while A and C learned of them from notifications.
TEST_P(ReplicaServiceE2eTest, CreateSetAndDeleteReachTheOthersAndNeverTheSender)
{
    const std::int64_t roomId = RoomOfThree();
    const std::size_t seen = B().arrivals->names.size();
    // Key 0 carries the flags that the service acts on, here the leave rule, and must be an
    // integer. Key 4 is an ordinary value that the service passes along.
    const Result created =
        Create(B(), roomId, {{0, Int32(devserver::ReplicaService::kPassOnLeave)}, {4, Text("hat")}});
    const auto* response = dynamic_cast<const replica_message::ReplicaCreateResponse*>(created.answer.get());
    ASSERT_NE(response, nullptr) << "code " << created.code;
    const auto mine = std::dynamic_pointer_cast<Replica>(response->m_model);
    ASSERT_NE(mine, nullptr);
    const std::int64_t id = mine->m_primaryKey;
    EXPECT_TRUE(SameUid(mine->m_ownerUid, B().uid));
    EXPECT_EQ(mine->m_roomId, roomId);
    EXPECT_EQ(mine->m_objectType, 11);
    Settle();
    // B is included although it gets no notification: its client has to store the replica from the
    // create response.
    for (Member* member : {&A(), &B(), &C()})
    {
        const auto replica = member->Find(id);
        ASSERT_NE(replica, nullptr);
        EXPECT_TRUE(SameUid(replica->m_ownerUid, B().uid));
        EXPECT_EQ(replica->m_roomId, roomId);
        EXPECT_EQ(ValueHex(replica->m_properties.at(4)), ValueHex(Text("hat")));
    }

    // One key is overwritten, one is new and negative, and key 0 is left out. The result must be a
    // merge: key 4 goes from hat to cap, -2 appears with 9, and key 0 is still there.
    const Result set = Set(B(), id, {{4, Text("cap")}, {-2, Int32(9)}});
    ASSERT_EQ(set.code, 0);
    Settle();
    for (Member* member : {&A(), &B(), &C()})
    {
        const auto replica = member->Find(id);
        ASSERT_NE(replica, nullptr);
        EXPECT_EQ(ValueHex(replica->m_properties.at(4)), ValueHex(Text("cap")));
        EXPECT_EQ(ValueHex(replica->m_properties.at(-2)), ValueHex(Int32(9)));
        EXPECT_EQ(replica->m_properties.count(0), 1U);
    }

    const Result deleted = Delete(B(), id);
    ASSERT_EQ(deleted.code, 0);
    Settle();
    for (Member* member : {&A(), &B(), &C()})
    {
        EXPECT_EQ(member->Find(id), nullptr);
    }
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 0U);
    // Counted from the index taken before the create, so it covers all three operations. A and C
    // can be checked from the beginning of their records, since no replica existed before this
    // one.
    EXPECT_TRUE(B().arrivals->ReplicaNotes(seen).empty()) << "the sender hears its answers only";
    for (Member* member : {&A(), &C()})
    {
        EXPECT_EQ(member->arrivals->ReplicaNotes(),
                  (std::vector<std::string>{"ReplicaCreateNotification", "ReplicaSetNotification",
                                            "ReplicaDeleteNotification"}));
    }
}

// Runs the refusals one after another against a single room and a single replica owned by B. A is
// the room owner, B a plain member and C stays outside the room, which gives each kind of missing
// right a sender.
TEST_P(ReplicaServiceE2eTest, TheReplicaClientHearsEveryRefusal)
{
    const std::int64_t roomId = NewRoom(A());
    Join(B(), roomId);
    const std::int64_t owned = NewReplica(B(), roomId, {{4, Text("kept")}});
    const auto* createFailed = MetaClassT<core_message::CreateFailedResponse>::GetInstance();
    const auto* setFailed = MetaClassT<core_message::SetFailedResponse>::GetInstance();
    const auto* deleteFailed = MetaClassT<core_message::DeleteFailedResponse>::GetInstance();
    // The request is held as a function so that building the table sends nothing; each one goes
    // out inside the loop, under its own trace name.
    struct Case
    {
        const char* name;
        std::function<Result()> send;
        std::int32_t code;
        const net::object::MetaClass* failureClass;
    };
    // Adding 50 gives ids that do not exist, because the test makes one room and one replica. The
    // expected class follows the kind of request and not the reason: a create and a set that both
    // break the property format share a code but come back as different failure messages.
    const Case cases[] = {
        {"create in no room", [&] { return Create(A(), roomId + 50, {}); }, RoomErrorCode::RoomNotFound,
         createFailed},
        {"create by a non-member", [&] { return Create(C(), roomId, {}); }, ReplicaErrorCode::NotRoomMember,
         createFailed},
        {"create of a room-owner kind by a member",
         [&] {
             // B is a member, so the membership check passes and the refusal comes from the flag,
             // which reserves such replicas for the room owner.
             return Create(B(), roomId, {{0, Int32(devserver::ReplicaService::kRoomOwnerCreates)}});
         },
         ReplicaErrorCode::NotRoomOwner, createFailed},
        {"create with the culled state",
         [&] {
             // Key 23 holds the culled state, which a client may not write. The later set case
             // sends 0 where this one sends 1, so the refusal is for the key and does not depend
             // on the value.
             return Create(B(), roomId, {{23, Int32(1)}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"create with flags as text",
         [&] {
             return Create(B(), roomId, {{0, Text("1")}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"set of no replica", [&] { return Set(B(), owned + 50, {}); }, client::core::error::ModelNotFound,
         setFailed},
        {"set by a non-member",
         [&] {
             return Set(C(), owned, {{4, Text("no")}});
         },
         ReplicaErrorCode::NotRoomMember, setFailed},
        {"set by another member",
         [&] {
             return Set(A(), owned, {{4, Text("no")}});
         },
         ReplicaErrorCode::NotReplicaOwner, setFailed},
        {"set of the culled state",
         [&] {
             return Set(B(), owned, {{23, Int32(0)}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, setFailed},
        {"delete of no replica", [&] { return Delete(B(), owned + 50); }, client::core::error::ModelNotFound,
         deleteFailed},
        {"delete by another member", [&] { return Delete(A(), owned); }, ReplicaErrorCode::NotReplicaOwner,
         deleteFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Result result = c.send();
        EXPECT_EQ(result.code, c.code);
        ASSERT_NE(result.answer, nullptr);
        EXPECT_EQ(result.answer->GetMetaClass(), c.failureClass);
        Settle();
        // After each refusal B's copy must still hold its first value, so a refused set or delete
        // has changed nothing for the owner either.
        const auto stored = B().Find(owned);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(ValueHex(stored->m_properties.at(4)), ValueHex(Text("kept")));
    }
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 1U);
    for (Member* member : {&A(), &B(), &C()})
    {
        // A's single notification is the create of the owned replica. B made it and so heard only
        // the answer, and C is not in the room. Any higher count would mean that a refused request
        // had been announced.
        EXPECT_EQ(member->arrivals->ReplicaNotes().size(), member == &A() ? 1U : 0U)
            << "only A heard of the one replica made";
    }
}

TEST_P(ReplicaServiceE2eTest, ALateJoinerHearsOfTheReplicasRightAfterItsJoinAnswer)
{
    const std::int64_t roomId = NewRoom(A());
    Join(B(), roomId);
    const std::int64_t first = NewReplica(A(), roomId, {{1, Text("a")}});
    const std::int64_t second = NewReplica(B(), roomId, {{1, Text("b")}});
    // Changed before C joins, so C can learn the new value only from the create notification. This
    // tells a server that sends the current state from one that repeats the original create.
    ASSERT_EQ(Set(A(), first, {{1, Text("a2")}}).code, 0);
    Settle();

    // C's record already holds its login traffic, so the slice below starts at the join and its
    // first entry must be the join answer.
    const std::size_t seen = C().arrivals->names.size();
    Join(C(), roomId);
    Settle();
    const std::vector<std::string> arrived(C().arrivals->names.begin() + static_cast<std::ptrdiff_t>(seen),
                                           C().arrivals->names.end());
    // Fatal because the next lines index three entries. More may follow, so the size is a lower
    // bound. The order of the two notifications is not checked, only that both replicas are
    // present afterwards.
    ASSERT_GE(arrived.size(), 3U);
    EXPECT_EQ(arrived[0], "RoomJoinResponse");
    EXPECT_EQ(arrived[1], "ReplicaCreateNotification");
    EXPECT_EQ(arrived[2], "ReplicaCreateNotification");
    for (const std::int64_t id : {first, second})
    {
        ASSERT_NE(C().Find(id), nullptr);
    }
    EXPECT_EQ(ValueHex(C().Find(first)->m_properties.at(1)), ValueHex(Text("a2")));
    EXPECT_TRUE(SameUid(C().Find(second)->m_ownerUid, B().uid));
}

// Repeats one scenario for each way out of a room. A round must leave the server without rooms or
// replicas, because the next one reuses the same members and expects exact counts.
TEST_P(ReplicaServiceE2eTest, ALeaversReplicasPassGoOrStayWhateverWayItLeaves)
{
    using devserver::ReplicaService;
    enum class Exit
    {
        kLeave,
        kKick,
        kClose,
    };
    // The close has to come last: it ends B's connection, and B would be needed again by
    // RoomOfThree in a further round.
    for (const Exit exit : {Exit::kLeave, Exit::kKick, Exit::kClose})
    {
        SCOPED_TRACE(static_cast<int>(exit));
        const std::int64_t roomId = RoomOfThree();
        // One replica for each leave rule: handed to another member, deleted with its owner, or,
        // with no flag set, left as it is.
        const std::int64_t passes = NewReplica(B(), roomId, {{0, Int32(ReplicaService::kPassOnLeave)}});
        const std::int64_t goes = NewReplica(B(), roomId, {{0, Int32(ReplicaService::kDeleteOnLeave)}});
        const std::int64_t stays = NewReplica(B(), roomId, {{0, Int32(0)}});
        const std::size_t seen = B().arrivals->names.size();
        Result result;
        switch (exit)
        {
        case Exit::kLeave:
            B().rooms->LeaveRoom(Done<client::room::message::RoomLeaveResponse>(result), Failed(result),
                                 nullptr);
            Wait(result);
            break;
        case Exit::kKick:
            A().rooms->KickMember(B().uid, Done<client::match::room::message::MatchRoomKickResponse>(result),
                                  Failed(result), nullptr);
            Wait(result);
            break;
        // A close has no answer, so there is nothing to wait for and result keeps its code of 0.
        // The Settle below gives the server time to notice the lost connection and tell the
        // others.
        case Exit::kClose: B().client->channel->Close(); break;
        }
        EXPECT_EQ(result.code, 0);
        Settle();
        for (Member* member : {&A(), &C()})
        {
            const auto passed = member->Find(passes);
            ASSERT_NE(passed, nullptr);
            EXPECT_TRUE(SameUid(passed->m_ownerUid, A().uid)) << "the earliest-joined member that remains";
            EXPECT_EQ(member->Find(goes), nullptr);
            // With flags of 0 the replica stays in the room and still names B as its owner,
            // although B is gone.
            ASSERT_NE(member->Find(stays), nullptr);
            EXPECT_TRUE(SameUid(member->Find(stays)->m_ownerUid, B().uid));
        }
        EXPECT_TRUE(B().arrivals->ReplicaNotes(seen).empty()) << "the leaver purges locally";
        if (exit != Exit::kKick)
        {
            // The kick notification raises no room-left event, which is what the replica client purges on.
            EXPECT_EQ(B().Find(passes), nullptr);
            EXPECT_EQ(B().Find(stays), nullptr);
        }
        // The new owner may change what passed to it.
        EXPECT_EQ(Set(A(), passes, {{5, Text("mine")}}).code, 0);
        // Three replicas were made and one went with B, which leaves the passed one and the one
        // that stayed.
        EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 2U);
        // The room ends with its last members, and its replicas with it.
        for (Member* member : {&A(), &C()})
        {
            Result left;
            member->rooms->LeaveRoom(Done<client::room::message::RoomLeaveResponse>(left), Failed(left),
                                     nullptr);
            Wait(left);
        }
        Settle();
        // The replica that still names B is gone too, so the end of the room clears replicas
        // whoever owns them.
        EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 0U);
    }
}

// The two replicas have different leave rules, to show that neither rule comes into play when the
// room itself is deleted: nothing is handed over and no delete is announced.
TEST_P(ReplicaServiceE2eTest, ADeletedRoomsReplicasGoWithoutAWord)
{
    const std::int64_t roomId = RoomOfThree();
    NewReplica(B(), roomId, {{0, Int32(devserver::ReplicaService::kPassOnLeave)}});
    NewReplica(C(), roomId, {{0, Int32(devserver::ReplicaService::kDeleteOnLeave)}});
    // Taken for each member on its own, since each has received a different number of messages by
    // now.
    std::size_t seen[3];
    for (std::size_t i = 0; i < 3; ++i)
    {
        seen[i] = m_members[i].arrivals->names.size();
    }
    Result result;
    A().rooms->DeleteRoom(Done<core_message::DeleteResponse>(result), Failed(result), nullptr);
    Wait(result);
    ASSERT_EQ(result.code, 0);
    Settle();
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 0U);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(m_members[i].arrivals->ReplicaNotes(seen[i]).empty());
    }
}

// Engine quaternions (class -35, which nothing in this process registers), W = 1 and W = 0.5.
const char* const kQuatHex =
    "d6 0f ff ff ff dd 94 ca 3f 80 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00";
// Differs from the first value only in W, so a body that still carries the created value after the
// set is told apart from one that carries the new value.
const char* const kHalfQuatHex =
    "d6 0f ff ff ff dd 94 ca 3f 00 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00";

// Copies by range and not as a C string, because encoded bodies contain zero bytes.
std::string AsText(const nolva::test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::string Encoded(const ObjectPtr& object) { return AsText(nolva::test::Encode(object)); }

// The body with the one place that holds `from` holding `to`.
std::string Swapped(const std::string& body, const std::string& from, const std::string& to)
{
    // Replaces the first match only, so from must occur once in the body; the marker texts are
    // long enough to be unmistakable. The two parts may differ in length, and nothing else in the
    // body is adjusted. If from is missing, the test is marked failed and the body comes back
    // unchanged.
    const std::size_t at = body.find(from);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? body : body.substr(0, at) + to + body.substr(at + from.size());
}

// Takes the bodies of the classes it watches from a channel, before anything decodes them.
struct RawReceiver
{
    // The hook sees each body first and answers true to take it or false to let it through to
    // normal decoding. It holds the address of this object, so a receiver must not be copied or
    // moved once it is installed.
    explicit RawReceiver(const std::shared_ptr<net::message::MessageChannel>& channel)
    {
        EXPECT_TRUE(channel->SetBodyHook(
            [this](const std::shared_ptr<net::message::MessageChannel>&, std::span<const char> body)
            {
                // The class id ends at the sixth byte, so a shorter body cannot be matched and is
                // passed on.
                if (body.size() < 6)
                {
                    return false;
                }
                const auto* b = reinterpret_cast<const std::uint8_t*>(body.data());
                // The id is stored high byte first in bytes 2 to 5. For example ff ff ff dd
                // becomes 0xffffffdd, which is -35 as a signed number. The bytes are widened to
                // unsigned before the shift so that the top one does not run into a sign bit.
                const auto id =
                    static_cast<std::int32_t>((std::uint32_t{b[2]} << 24) | (std::uint32_t{b[3]} << 16) |
                                              (std::uint32_t{b[4]} << 8) | b[5]);
                for (const net::object::MetaClass* watched :
                     {MetaClassT<replica_message::ReplicaCreateResponse>::GetInstance(),
                      MetaClassT<replica_message::ReplicaCreateNotification>::GetInstance(),
                      MetaClassT<replica_message::ReplicaSetNotification>::GetInstance()})
                {
                    if (watched->GetClassId() == id)
                    {
                        // A body taken here does not reach the replica client, so tests that use
                        // this receiver check the stored bytes and not Find. Other messages, such
                        // as the join answer, still pass and keep Join working.
                        bodies[watched->GetDisplayName()].emplace_back(body.begin(), body.end());
                        return true;
                    }
                }
                return false;
            }));
    }
    // Bodies by class display name, in order of arrival. The tests read it with the index
    // operator, which gives an empty list for a class that has not arrived yet, so size() can be
    // polled from the start.
    std::map<std::string, std::vector<std::string>> bodies;
};

// The server has to store and forward a property value that it cannot decode. The test builds each
// expected body with a marker text in the value's place, swaps in the quaternion bytes and
// compares whole bodies, so a change anywhere in a message shows, not just one in the value.
TEST_P(ReplicaServiceE2eTest, EngineValueBytesArriveUnchangedAtARawReceiver)
{
    const std::int64_t roomId = NewRoom(A());
    Join(B(), roomId);
    Settle();
    RawReceiver atA(A().client->channel);
    RawReceiver atB(B().client->channel);
    const std::string quat = AsText(nolva::test::FromHex(kQuatHex));
    const std::string half = AsText(nolva::test::FromHex(kHalfQuatHex));
    // The requests as the kit writes them with a text in the value's place, then the value put there.
    const ObjectPtr marker = Text("the quaternion goes here");
    const std::string markerBytes = Encoded(marker);
    auto create = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
    // Set by hand because the message goes straight to the channel and no request client numbers
    // it. The same number must come back in the response.
    create->m_requestId = 1000001;
    create->m_roomId = roomId;
    create->m_objectType = 3;
    create->m_properties = {{0, Int32(devserver::ReplicaService::kPassOnLeave)}, {7, marker}};
    ASSERT_TRUE(B().client->channel->SendEncoded(Swapped(Encoded(create), markerBytes, quat), true));
    ASSERT_TRUE(PumpUntil([&] { return atB.bodies["ReplicaCreateResponse"].size() == 1; }));
    Settle();

    // The replica as every member should see it, the value in the marker's place.
    auto replica = std::make_shared<Replica>();
    replica->m_objectType = 3;
    replica->m_roomId = roomId;
    replica->m_ownerUid = B().uid;
    replica->m_properties = create->m_properties;
    const std::string answer = atB.bodies["ReplicaCreateResponse"][0];
    const nolva::test::Decoded read = nolva::test::Decode(nolva::test::Bytes(answer.begin(), answer.end()));
    // Shows that the answer really carries the foreign value. It is also why the marker is swapped
    // back in before the body is decoded.
    EXPECT_FALSE(read.ok) << "no kit reader knows the quaternion";
    const std::string readable = Swapped(answer, quat, markerBytes);
    const auto response = std::dynamic_pointer_cast<replica_message::ReplicaCreateResponse>(
        nolva::test::Decode(nolva::test::Bytes(readable.begin(), readable.end())).object);
    ASSERT_NE(response, nullptr);
    const auto made = std::dynamic_pointer_cast<Replica>(response->m_model);
    ASSERT_NE(made, nullptr);
    // The server chooses the key, so it is the one field taken from the answer. The others come
    // from what the test sent or knows, which keeps the comparison below from merely confirming
    // itself.
    replica->m_primaryKey = made->m_primaryKey;
    auto expectedResponse = std::make_shared<replica_message::ReplicaCreateResponse>(ReplicaClass());
    expectedResponse->m_requestId = 1000001;
    expectedResponse->m_model = replica;
    EXPECT_EQ(answer, Swapped(Encoded(expectedResponse), markerBytes, quat));
    auto note = std::make_shared<replica_message::ReplicaCreateNotification>(ReplicaClass());
    note->m_replica = replica;
    ASSERT_EQ(atA.bodies["ReplicaCreateNotification"].size(), 1U);
    EXPECT_EQ(atA.bodies["ReplicaCreateNotification"][0], Swapped(Encoded(note), markerBytes, quat));

    auto set = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
    set->m_requestId = 1000002;
    set->m_primaryKey = replica->m_primaryKey;
    set->m_properties = {{7, marker}};
    ASSERT_TRUE(B().client->channel->SendEncoded(Swapped(Encoded(set), markerBytes, half), true));
    ASSERT_TRUE(PumpUntil([&] { return atA.bodies["ReplicaSetNotification"].size() == 1; }));
    auto setNote = std::make_shared<replica_message::ReplicaSetNotification>(ReplicaClass());
    setNote->m_replicaId = replica->m_primaryKey;
    setNote->m_properties = {{7, marker}};
    EXPECT_EQ(atA.bodies["ReplicaSetNotification"][0], Swapped(Encoded(setNote), markerBytes, half));

    // A late joiner hears of the replica as it is now.
    RawReceiver atC(C().client->channel);
    Join(C(), roomId);
    Settle();
    ASSERT_EQ(atC.bodies["ReplicaCreateNotification"].size(), 1U);
    // The expected body is the earlier create notification with only the quaternion exchanged, so
    // the raw set must have replaced the stored value and left the flags and all other fields
    // alone.
    EXPECT_EQ(atC.bodies["ReplicaCreateNotification"][0], Swapped(Encoded(note), markerBytes, half));
    EXPECT_TRUE(atB.bodies["ReplicaSetNotification"].empty()) << "never the sender";
}

// The counterpart of the quaternion test: an unreadable value is forwarded only if its class is a
// known engine one. A refusal must still carry the request id, or the sender could not tell which
// request failed.
TEST_P(ReplicaServiceE2eTest, AValueOfAClassNobodyKnowsIsRefusedWithTheRequestsId)
{
    const std::int64_t roomId = NewRoom(A());
    const std::int64_t kept = NewReplica(A(), roomId, {{4, Text("kept")}});
    // Class 0x12345678: neither a kit class nor an engine value.
    const std::string unknown = AsText(nolva::test::FromHex("d6 0f 12 34 56 78 91 01"));
    const ObjectPtr marker = Text("the value goes here");
    auto create = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
    create->m_requestId = 2000001;
    create->m_roomId = roomId;
    create->m_properties = {{4, marker}};
    auto set = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
    set->m_requestId = 2000002;
    set->m_primaryKey = kept;
    set->m_properties = {{4, marker}};
    // Overrides the recording of its base and keeps only failures, as pairs of request id and
    // code, with their classes in a parallel list. The requests bypass the request client, so no
    // callback would report these answers.
    struct Received : Arrivals
    {
        void OnMessage(const net::message::MessageChannelMessageEvent& event) override
        {
            if (const auto* failure = dynamic_cast<const core_message::FailureMessage*>(event.message.get()))
            {
                failures.emplace_back(failure->GetRequestId(), failure->GetErrorCode());
                classes.push_back(event.message->GetMetaClass());
            }
        }
        std::vector<std::pair<std::int32_t, std::int32_t>> failures;
        std::vector<const net::object::MetaClass*> classes;
    };
    const auto received = std::make_shared<Received>();
    A().client->channel->AddListener(received);
    // The create goes first and the set second, and the expected lists below rely on the answers
    // coming back in that order.
    for (const ObjectPtr& request : {ObjectPtr(create), ObjectPtr(set)})
    {
        ASSERT_TRUE(
            A().client->channel->SendEncoded(Swapped(Encoded(request), Encoded(marker), unknown), true));
    }
    ASSERT_TRUE(PumpUntil([&] { return received->failures.size() == 2; }));
    EXPECT_EQ(received->failures, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                      {2000001, ReplicaErrorCode::WrongPropertyMapFormat},
                                      {2000002, ReplicaErrorCode::WrongPropertyMapFormat}}));
    EXPECT_EQ(received->classes, (std::vector<const net::object::MetaClass*>{
                                     MetaClassT<core_message::CreateFailedResponse>::GetInstance(),
                                     MetaClassT<core_message::SetFailedResponse>::GetInstance()}));
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 1U);
    ASSERT_NE(m_server->GetReplicas().Find(kept), nullptr);
    // The server keeps property values in encoded form, so the stored bytes are compared with a
    // fresh encoding. The refused set must not have replaced them.
    EXPECT_EQ(m_server->GetReplicas().Find(kept)->properties.at(4), Encoded(Text("kept")));
    A().client->channel->RemoveListener(received);
}

// The map bound holds in whatever header form a peer writes its request in: a map one past it is refused
// with 6003 before it is read, one at it is taken, in each form.
TEST_P(ReplicaServiceE2eTest, TheMapBoundHoldsInEveryHeaderForm)
{
    const std::int64_t roomId = NewRoom(A());
    // Read from the default configuration, so the test follows the limit if it changes.
    const std::size_t bound = devserver::ReplicaServiceConfig{}.m_maxPropertyEntries;
    // Stores one code per request id, with 0 for a created replica, so the whole outcome can be
    // compared with the wanted map whatever order the answers arrive in.
    struct Answers : Arrivals
    {
        void OnMessage(const net::message::MessageChannelMessageEvent& event) override
        {
            if (const auto* failure = dynamic_cast<const core_message::FailureMessage*>(event.message.get()))
            {
                answers.emplace(failure->GetRequestId(), failure->GetErrorCode());
            }
            else if (const auto* made =
                         dynamic_cast<const replica_message::ReplicaCreateResponse*>(event.message.get()))
            {
                answers.emplace(made->m_requestId, 0);
            }
        }
        std::map<std::int32_t, std::int32_t> answers;
    };
    const auto received = std::make_shared<Answers>();
    A().client->channel->AddListener(received);
    std::map<std::int32_t, std::int32_t> wanted;
    std::int32_t requestId = 3000000;
    for (nolva::test::HeaderForm form : nolva::test::kAllHeaderForms)
    {
        for (const std::size_t entries : {bound, bound + 1})
        {
            auto create = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
            // Incremented before use, so the first form gets 3000001 for the map at the bound and
            // 3000002 for the one past it. The ids have to be distinct, because the wait below
            // counts map entries.
            create->m_requestId = ++requestId;
            create->m_roomId = roomId;
            // Free keys, clear of the reserved ones.
            for (std::size_t key = 0; key < entries; ++key)
            {
                create->m_properties[static_cast<int>(key) + 1000] = Int32(1);
            }
            // The message is encoded normally and then given the header form under test, so the
            // forms differ in how the request is written and not in what it asks.
            const nolva::test::Bytes body = nolva::test::WithHeaderForm(nolva::test::Encode(create), form);
            ASSERT_TRUE(A().client->channel->SendEncoded(
                {reinterpret_cast<const char*>(body.data()), body.size()}, true));
            wanted[requestId] = entries > bound ? ReplicaErrorCode::WrongPropertyMapFormat : 0;
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return received->answers.size() == wanted.size(); }));
    EXPECT_EQ(received->answers, wanted);
    // One create is accepted for each header form, so this number has to change together with the
    // list of forms.
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 4U);
    A().client->channel->RemoveListener(received);
}

// Gives the parameterised tests their protocol cases; without it none of them would run.
// ProtocolName supplies the readable suffix for each case.
INSTANTIATE_TEST_SUITE_P(Protocols, ReplicaServiceE2eTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test
