// The devserver's replica service in memory: the room service and the replica service on connections
// over in-memory channels. Shows the request table with every refusal (nothing changes, nobody hears of
// it), notifications to the other members only, a joiner's replicas, the three leave rules under leave,
// kick and close, a deleted or emptied room's silent end, the bounds, and the requests no replica takes.
#include "devserver/replica/ReplicaService.h"

#include "ReplicaServiceFixture.h"

#include <gtest/gtest.h>

namespace nolva::devserver
{
namespace
{

using namespace replica_test;

// One replica of B's goes through its whole life. After each of the three requests the sender's
// channel must hold no replica notification, and the channels of A and C exactly one, which also
// shows that nothing is sent twice.
TEST_F(ReplicaServiceTest, CreateSetAndDeleteReachTheOthersAndNeverTheSender)
{
    ASSERT_TRUE(m_replicasRegistered);
    const std::int64_t roomId = RoomOfThree();
    // Covers three things a map could lose on the way: the flags under key 0, a negative key and a
    // nil value.
    const NumberedPropertyMap initial = {
        {0, Int32(ReplicaService::kPassOnLeave)}, {-3, Text("x")}, {9, nullptr}};
    const ObjectPtr created = Read(Create(B(), roomId, initial, 42));
    const auto* response = dynamic_cast<const replica_message::ReplicaCreateResponse*>(created.get());
    ASSERT_NE(response, nullptr) << "code " << CodeOf(created);
    // Create has just counted m_requestId up, so this is the id of that very request.
    EXPECT_EQ(response->m_requestId, m_requestId);
    EXPECT_EQ(response->m_parameterClasses, std::vector{ReplicaClass()});
    const auto replica = std::dynamic_pointer_cast<Replica>(response->m_model);
    ASSERT_NE(replica, nullptr);
    EXPECT_GT(replica->m_primaryKey, 0);
    EXPECT_EQ(replica->m_roomId, roomId);
    EXPECT_EQ(replica->m_objectType, 42);
    EXPECT_TRUE(SameUid(replica->m_ownerUid, Uid(B())));
    EXPECT_EQ(Bytes(replica->m_properties.at(-3)), Bytes(Text("x")));
    // Checked apart from the value: a key that is present with nil differs from a missing key, and
    // at() would throw on the latter.
    EXPECT_EQ(replica->m_properties.count(9), 1U);
    EXPECT_EQ(replica->m_properties.at(9), nullptr);
    EXPECT_TRUE(ReplicaNotes(B()).empty()) << "the sender hears only its answer";
    for (Member* other : {&A(), &C()})
    {
        const auto notes = ReplicaNotes(*other);
        ASSERT_EQ(notes.size(), 1U);
        const auto* note = dynamic_cast<const replica_message::ReplicaCreateNotification*>(notes[0].get());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->m_parameterClasses, std::vector{ReplicaClass()});
        ASSERT_NE(note->m_replica, nullptr);
        // Comparing the encodings covers the whole replica at once, with its id, room, owner, type
        // and properties, so the others learn exactly what the creator was told.
        EXPECT_EQ(nolva::test::Encode(note->m_replica), nolva::test::Encode(replica));
    }
    const std::int64_t id = replica->m_primaryKey;

    // Replaces one key and adds another, while keys 0 and 9 are not mentioned.
    const ObjectPtr set = Read(Set(B(), id, {{-3, Text("y")}, {12, Bool(false)}}));
    const auto* setResponse = dynamic_cast<const core_message::SetResponse*>(set.get());
    ASSERT_NE(setResponse, nullptr) << "code " << CodeOf(set);
    EXPECT_EQ(setResponse->m_primaryKey, id);
    EXPECT_EQ(setResponse->m_parameterClasses, std::vector{ReplicaClass()});
    // A set merges and does not replace the map: -3 has its new text, 12 is added, and 0 and 9
    // stay, which makes four entries out of the three created.
    EXPECT_EQ(StoredValues(m_replicas.Find(id)),
              (std::map<int, std::string>{{-3, Bytes(Text("y"))},
                                          {0, Bytes(Int32(ReplicaService::kPassOnLeave))},
                                          {9, Bytes(nullptr)},
                                          {12, Bytes(Bool(false))}}));
    EXPECT_TRUE(ReplicaNotes(B()).empty());
    for (Member* other : {&A(), &C()})
    {
        const auto notes = ReplicaNotes(*other);
        ASSERT_EQ(notes.size(), 1U);
        const auto* note = dynamic_cast<const replica_message::ReplicaSetNotification*>(notes[0].get());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->m_replicaId, id);
        // The others get the change and not the merged map, so two entries arrive although four
        // are stored.
        ASSERT_EQ(note->m_properties.size(), 2U) << "only the sent entries";
        EXPECT_EQ(Bytes(note->m_properties.at(-3)), Bytes(Text("y")));
        EXPECT_EQ(Bytes(note->m_properties.at(12)), Bytes(Bool(false)));
    }

    const ObjectPtr deleted = Read(Delete(B(), id));
    const auto* deleteResponse = dynamic_cast<const core_message::DeleteResponse*>(deleted.get());
    ASSERT_NE(deleteResponse, nullptr) << "code " << CodeOf(deleted);
    EXPECT_EQ(deleteResponse->m_primaryKey, id);
    EXPECT_EQ(m_replicas.Find(id), nullptr);
    // The count is checked besides the lookup, so a replica still counted under no findable id
    // would show.
    EXPECT_EQ(m_replicas.GetReplicaCount(), 0U);
    EXPECT_TRUE(ReplicaNotes(B()).empty());
    for (Member* other : {&A(), &C()})
    {
        const auto notes = ReplicaNotes(*other);
        ASSERT_EQ(notes.size(), 1U);
        const auto* note = dynamic_cast<const replica_message::ReplicaDeleteNotification*>(notes[0].get());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->m_replicaId, id);
    }
}

// The requests run one after another against the same replica of B's. After each, the code and the
// class of the failure are checked, then that the replica is unchanged and that no member was
// told. Since state is shared, a refusal that changed something would also spoil the cases after
// it.
TEST_F(ReplicaServiceTest, EveryRefusalChangesNothingAndTellsNobody)
{
    const std::int64_t roomId = NewRoom(A());
    Join(B(), roomId);
    // A room on the other listener, of the member there.
    const std::int64_t elsewhere = NewRoom(Elsewhere());
    const std::int64_t owned = NewReplica(B(), roomId, {{5, Text("kept")}});
    ForgetReceived();
    // A copy taken once; every case below is compared with it.
    const auto before = StoredValues(m_replicas.Find(owned));
    const NumberedPropertyMap roomOwnerOnly = {{0, Int32(ReplicaService::kRoomOwnerCreates)}};

    // Carries A's uid, so login and membership are in order and only the listener can be the
    // reason for the refusal. Its id of 50 is outside the fixture's lookup.
    Connection master(50, Transport::kMasterTcp, std::make_shared<FakeMessageChannel>());
    master.SetUid(Uid(A()));
    // The reverse: a connection on the right listener that has no uid, so it counts as not logged
    // in.
    Connection stranger(51, Transport::kRoomTcp, std::make_shared<FakeMessageChannel>());

    struct Case
    {
        const char* name;
        // Held as a function, so the request is sent inside the loop, under the case's own trace
        // and after the checks of the case before.
        std::function<ObjectPtr()> send;
        std::int32_t code;
        // Failure classes differ by the kind of request, and a peer tells them apart by class.
        // Comparing pointers is enough, because GetInstance returns the one object of that class.
        const net::object::MetaClass* failureClass;
    };
    const auto* createFailed = MetaClassT<core_message::CreateFailedResponse>::GetInstance();
    const auto* setFailed = MetaClassT<core_message::SetFailedResponse>::GetInstance();
    const auto* deleteFailed = MetaClassT<core_message::DeleteFailedResponse>::GetInstance();
    // Does the work of Handle for a connection that is no Member, but without the flush; the loop
    // below flushes after each case.
    const auto handleOn = [this](Connection& connection, const ObjectPtr& request)
    {
        const HandlerTable::Entry* entry = m_table.Find(*request);
        return entry != nullptr ? entry->handler(connection, request) : nullptr;
    };
    const auto createOn = [&](Connection& connection)
    {
        auto request = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
        request->m_roomId = roomId;
        return handleOn(connection, request);
    };
    const Case cases[] = {
        {"create in no room", [&] { return Create(A(), roomId + 100, {}); }, RoomErrorCode::RoomNotFound,
         createFailed},
        {"create in a room of another listener", [&] { return Create(A(), elsewhere, {}); },
         RoomErrorCode::RoomNotFound, createFailed},
        {"create by a non-member", [&] { return Create(C(), roomId, {}); }, ReplicaErrorCode::NotRoomMember,
         createFailed},
        {"create of a room-owner kind by a member", [&] { return Create(B(), roomId, roomOwnerOnly); },
         ReplicaErrorCode::NotRoomOwner, createFailed},
        {"create with flags as text",
         [&] {
             // Flags must be a 32-bit number; text that reads as a number is refused and not
             // converted.
             return Create(B(), roomId, {{0, Text("2")}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"create with flags as a 64-bit number",
         [&] {
             // The value 2 would be fine as a 32-bit number. Only its type is wrong, so the type
             // itself is checked.
             return Create(B(), roomId, {{0, std::make_shared<net::object::Int64Number>(2)}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"create with nil flags",
         [&] {
             // A nil under key 0 is refused, whereas leaving the key out is allowed and gives a
             // replica without flags.
             return Create(B(), roomId, {{0, nullptr}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"create with cullable as a number",
         [&] {
             // Key 21 does not take a number, not even 1 in place of true.
             return Create(B(), roomId, {{21, Int32(1)}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"create with main replica nil",
         [&] {
             return Create(B(), roomId, {{22, nullptr}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"create with the server's culled state",
         [&] {
             // Key 23 belongs to the server, so a member may not give it even with the value 0.
             return Create(B(), roomId, {{23, Int32(0)}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, createFailed},
        {"create on the master listener", [&] { return createOn(master); }, codes::IncorrectMessageType,
         createFailed},
        {"create without a login", [&] { return createOn(stranger); }, codes::PermissionDenied, createFailed},
        {"set of no replica",
         [&] {
             return Set(B(), owned + 100, {{5, Text("no")}});
         },
         codes::ModelNotFound, setFailed},
        {"set of a replica of another listener's room", [&] { return Set(Elsewhere(), owned, {}); },
         codes::ModelNotFound, setFailed},
        {"set by a non-member",
         [&] {
             return Set(C(), owned, {{5, Text("no")}});
         },
         ReplicaErrorCode::NotRoomMember, setFailed},
        {"set by a member who does not own it",
         [&] {
             // A is the room's owner, yet that gives no right over a replica owned by another
             // member.
             return Set(A(), owned, {{5, Text("no")}});
         },
         ReplicaErrorCode::NotReplicaOwner, setFailed},
        {"set of the culled state",
         [&] {
             // Entry 5 alone would be accepted. The set must be refused as a whole, so the
             // comparison with the stored values below catches one that applies entries before
             // checking them all.
             return Set(B(), owned, {{5, Text("no")}, {23, Int32(1)}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, setFailed},
        {"set of flags as a bool",
         [&] {
             return Set(B(), owned, {{0, Bool(true)}});
         },
         ReplicaErrorCode::WrongPropertyMapFormat, setFailed},
        {"delete of no replica", [&] { return Delete(B(), owned + 100); }, codes::ModelNotFound,
         deleteFailed},
        {"delete by a non-member", [&] { return Delete(C(), owned); }, ReplicaErrorCode::NotRoomMember,
         deleteFailed},
        {"delete by a member who does not own it", [&] { return Delete(A(), owned); },
         ReplicaErrorCode::NotReplicaOwner, deleteFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectPtr answer = Read(c.send());
        // Needed for the requests that do not go through Handle; for the others there is nothing
        // left to send.
        Flush();
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(CodeOf(answer), c.code);
        EXPECT_EQ(answer->GetMetaClass(), c.failureClass);
        if (const auto* set = dynamic_cast<const core_message::SetFailedResponse*>(answer.get()))
        {
            EXPECT_NE(set->m_primaryKey, 0) << "the replica id travels back";
        }
        // Only B's replica exists throughout, so a refused create would show as 2 and a wrongly
        // accepted delete as 0.
        EXPECT_EQ(m_replicas.GetReplicaCount(), 1U);
        EXPECT_EQ(StoredValues(m_replicas.Find(owned)), before);
        EXPECT_TRUE(SameUid(m_replicas.Find(owned)->owner, Uid(B())));
        // Includes the member on the other listener, and reading also clears the marks for the
        // next case.
        for (Member& member : m_members)
        {
            EXPECT_TRUE(ReplicaNotes(member).empty());
        }
    }
    // The room owner may create what only the room owner may.
    EXPECT_GT(NewReplica(A(), roomId, roomOwnerOnly), 0);
}

// A joiner must be able to build the room's replicas before changes to them arrive. The test
// checks that the creates come in id order, carry the present values, leave out other rooms and
// precede a later set.
TEST_F(ReplicaServiceTest, AJoinerHearsOfEveryReplicaOfTheRoomFirst)
{
    const std::int64_t roomId = NewRoom(A());
    Join(B(), roomId);
    const std::int64_t first = NewReplica(A(), roomId, {{1, Text("a")}});
    const std::int64_t second = NewReplica(B(), roomId, {{1, Text("b")}});
    // The set happens before the join, so the joiner must be told "a2" and not the "a" the replica
    // was created with.
    ASSERT_EQ(Set(A(), first, {{1, Text("a2")}})->GetMetaClass(),
              MetaClassT<core_message::SetResponse>::GetInstance());
    // Another room's replica is none of the joiner's business.
    const std::int64_t other = NewRoom(C());
    // C owns this replica in a second room, and is still a member there when joining the first.
    NewReplica(C(), other);
    ForgetReceived();

    client::room::message::RoomJoinMessage join(RoomClass());
    join.m_primaryKey = roomId;
    ASSERT_EQ(CodeOf(m_rooms.Join(*C().connection, join, nullptr)), 0);
    // There is no flush between the join and this set, so the one inside Set sends both. That puts
    // the order of the creates and the set to the test, where a flush in between would settle it
    // beforehand.
    Set(B(), second, {{1, Text("b2")}});
    const auto notes = ReplicaNotes(C());
    // Two creates for the room's replicas and one set; C's own replica in the other room adds
    // nothing.
    ASSERT_EQ(notes.size(), 3U);
    const auto* firstNote = dynamic_cast<const replica_message::ReplicaCreateNotification*>(notes[0].get());
    const auto* secondNote = dynamic_cast<const replica_message::ReplicaCreateNotification*>(notes[1].get());
    ASSERT_TRUE(firstNote != nullptr && secondNote != nullptr);
    EXPECT_EQ(firstNote->m_replica->m_primaryKey, first);
    EXPECT_EQ(Bytes(firstNote->m_replica->m_properties.at(1)), Bytes(Text("a2"))) << "as it is now";
    EXPECT_TRUE(SameUid(firstNote->m_replica->m_ownerUid, Uid(A())));
    EXPECT_EQ(secondNote->m_replica->m_primaryKey, second);
    EXPECT_NE(dynamic_cast<const replica_message::ReplicaSetNotification*>(notes[2].get()), nullptr);
    // The members already in the room hear no creates again.
    EXPECT_TRUE(ReplicaNotes(A()).size() == 1U);
}

// The ways a member can get out of a room: a request of its own, a kick sent by the room's owner,
// or its connection closing.
enum class Exit
{
    kLeave,
    kKick,
    kClose,
};

// What becomes of a leaver's replica: it goes to another member, it is deleted, or it remains with
// the leaver still as its owner.
enum class Fate
{
    kPassed,
    kDeleted,
    kStays,
};

// Runs each combination of flags and exit in a new room of A, B and C. It first checks what the
// remaining members hear, then what the service holds, then that the emptied room takes its
// replicas along. Since the fixture is shared by the cases, each must end with no replicas and
// nothing unread.
TEST_F(ReplicaServiceTest, ALeaversReplicasPassGoOrStayAsTheirFlagsSay)
{
    struct Case
    {
        const char* name;
        // The number stored under key 0. The value 3 sets both leave bits, and passing on then
        // wins over deleting.
        std::int32_t flags;
        Exit exit;
        Fate fate;
    };
    const Case cases[] = {
        {"bit 2, leave", ReplicaService::kPassOnLeave, Exit::kLeave, Fate::kPassed},
        {"bit 2, kicked", ReplicaService::kPassOnLeave, Exit::kKick, Fate::kPassed},
        {"bit 2, closed", ReplicaService::kPassOnLeave, Exit::kClose, Fate::kPassed},
        {"bit 1, leave", ReplicaService::kDeleteOnLeave, Exit::kLeave, Fate::kDeleted},
        {"bit 1, kicked", ReplicaService::kDeleteOnLeave, Exit::kKick, Fate::kDeleted},
        {"bit 1, closed", ReplicaService::kDeleteOnLeave, Exit::kClose, Fate::kDeleted},
        {"no bit, leave", 0, Exit::kLeave, Fate::kStays},
        {"no bit, closed", ReplicaService::kRoomOwnerCreates, Exit::kClose, Fate::kStays},
        {"both bits: ownership passes", 3, Exit::kLeave, Fate::kPassed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::int64_t roomId = RoomOfThree();
        // The leaver's replica under test (only the room owner A may make the room-owner kind, so A leaves
        // then), a replica of B's without key 0, and one of a member who stays.
        const bool roomOwnerKind = (c.flags & ReplicaService::kRoomOwnerCreates) != 0;
        // The kick is sent by A, so a room-owner kind, which makes A the leaver, can be combined
        // with leaving or closing but not with a kick.
        Member& leaver = roomOwnerKind ? A() : B();
        const std::int64_t replica = NewReplica(leaver, roomId, {{0, Int32(c.flags)}});
        // Has no flags, so it must stay as it is. In most cases B is the leaver and leaves it
        // behind; when A leaves, B is still there.
        const std::int64_t plain = NewReplica(B(), roomId);
        // Belongs to someone who stays: A normally, and B when A is the leaver.
        const std::int64_t aOwn = NewReplica(roomOwnerKind ? B() : A(), roomId);
        // Taken before the exit, so the later checks compare with the uid the leaver had in the
        // room.
        const std::shared_ptr<client::core::UID> leaverUid = Uid(leaver);
        switch (c.exit)
        {
        case Exit::kLeave:
        {
            client::room::message::RoomLeaveMessage leave(RoomClass());
            leave.m_primaryKey = roomId;
            EXPECT_EQ(CodeOf(m_rooms.Leave(*leaver.connection, leave)), 0);
            break;
        }
        case Exit::kKick:
        {
            client::match::room::message::MatchRoomKickMessage kick(RoomClass());
            kick.m_roomId = roomId;
            kick.m_kickedPlayerUid = leaverUid;
            EXPECT_EQ(CodeOf(m_rooms.Kick(*A().connection, kick)), 0);
            break;
        }
        // Only the room service is told of the close. The Connection object lives on in the
        // fixture, so the next case can use the same member again.
        case Exit::kClose: m_rooms.OnConnectionClosed(*leaver.connection); break;
        }
        Flush();
        EXPECT_TRUE(ReplicaNotes(leaver).empty()) << "the leaver purges locally";
        // Those who remain, in join order: the earliest is the new owner.
        std::vector<Member*> remaining;
        // Follows the join order of RoomOfThree. When B leaves, the rest is A and C, and A comes
        // first; when A leaves, it is B and C, and B comes first.
        for (Member* member : {&A(), &B(), &C()})
        {
            if (member != &leaver)
            {
                remaining.push_back(member);
            }
        }
        for (Member* member : remaining)
        {
            // The new owner is among the receivers, since it too has to learn that the replica is
            // now its own.
            const auto notes = ReplicaNotes(*member);
            switch (c.fate)
            {
            case Fate::kPassed:
            {
                // Exactly one note, although B leaves two replicas behind: the one without flags
                // changes nothing and so causes no message.
                ASSERT_EQ(notes.size(), 1U);
                const auto* note =
                    dynamic_cast<const replica_message::ReplicaChangeOwnerNotification*>(notes[0].get());
                ASSERT_NE(note, nullptr);
                EXPECT_EQ(note->m_replicaId, replica);
                EXPECT_TRUE(SameUid(note->m_ownerUid, Uid(*remaining.front())));
                break;
            }
            case Fate::kDeleted:
            {
                ASSERT_EQ(notes.size(), 1U);
                const auto* note =
                    dynamic_cast<const replica_message::ReplicaDeleteNotification*>(notes[0].get());
                ASSERT_NE(note, nullptr);
                EXPECT_EQ(note->m_replicaId, replica);
                break;
            }
            // A replica that keeps its owner is not announced, even though that owner has left the
            // room.
            case Fate::kStays: EXPECT_TRUE(notes.empty()); break;
            }
        }
        // The notes above show what the members were told; here the service's own records must
        // agree with them.
        switch (c.fate)
        {
        case Fate::kPassed:
            ASSERT_NE(m_replicas.Find(replica), nullptr);
            EXPECT_TRUE(SameUid(m_replicas.Find(replica)->owner, Uid(*remaining.front())));
            // The new owner may change it now.
            EXPECT_EQ(CodeOf(Set(*remaining.front(), replica, {{4, Text("mine")}})), 0);
            break;
        case Fate::kDeleted: EXPECT_EQ(m_replicas.Find(replica), nullptr); break;
        case Fate::kStays:
            ASSERT_NE(m_replicas.Find(replica), nullptr);
            // The record still names the leaver, so a replica may have an owner who is no longer
            // in the room.
            EXPECT_TRUE(SameUid(m_replicas.Find(replica)->owner, leaverUid));
            break;
        }
        // Without key 0 a replica stays its leaver's; another member's replica is untouched.
        ASSERT_NE(m_replicas.Find(plain), nullptr);
        EXPECT_TRUE(SameUid(m_replicas.Find(plain)->owner, Uid(B())));
        ASSERT_NE(m_replicas.Find(aOwn), nullptr);
        // The leaver must not have gained a replica, whichever member owns this one.
        EXPECT_FALSE(SameUid(m_replicas.Find(aOwn)->owner, leaverUid));
        // Everyone out, for the next case: the room goes, and its replicas with it.
        for (Member* member : remaining)
        {
            m_rooms.OnConnectionClosed(*member->connection);
        }
        // After a close the leaver has already been reported as gone, so it is reported here only
        // after a leave or a kick.
        if (c.exit != Exit::kClose)
        {
            m_rooms.OnConnectionClosed(*leaver.connection);
        }
        Flush();
        // Covers the replicas that stayed with a leaver: no member present owns them, yet they end
        // with the room.
        EXPECT_EQ(m_replicas.GetReplicaCount(), 0U);
        // Clears the notes caused by the new owner's set and by the closes, which the next case
        // would otherwise count.
        ForgetReceived();
    }
}

// Key 0 is an ordinary property that the owner can set later, so a leave must go by its value at
// that moment and not by the one given at creation. One replica loses its delete flag and the
// other gains it.
TEST_F(ReplicaServiceTest, FlagsASetChangedDecideWhatALeaveDoes)
{
    const std::int64_t roomId = RoomOfThree();
    const std::int64_t kept = NewReplica(B(), roomId, {{0, Int32(ReplicaService::kDeleteOnLeave)}});
    const std::int64_t dropped = NewReplica(B(), roomId);
    // Clears the flag: from "delete on leave" to no bits, so this replica must survive.
    ASSERT_EQ(CodeOf(Set(B(), kept, {{0, Int32(0)}})), 0);
    ASSERT_EQ(CodeOf(Set(B(), dropped, {{0, Int32(ReplicaService::kDeleteOnLeave)}})), 0);
    // A set without key 0 leaves the flags as they were.
    ASSERT_EQ(CodeOf(Set(B(), dropped, {{5, Text("x")}})), 0);
    // The sets above have told A and C of changes; without this the count of one note below would
    // be wrong.
    ForgetReceived();
    client::room::message::RoomLeaveMessage leave(RoomClass());
    leave.m_primaryKey = roomId;
    ASSERT_EQ(CodeOf(m_rooms.Leave(*B().connection, leave)), 0);
    Flush();
    // It survives although its owner is gone, because no bit is set any more.
    EXPECT_NE(m_replicas.Find(kept), nullptr);
    EXPECT_EQ(m_replicas.Find(dropped), nullptr);
    const auto notes = ReplicaNotes(A());
    // The surviving replica is not mentioned, so the deletion is the only message.
    ASSERT_EQ(notes.size(), 1U);
    const auto* note = dynamic_cast<const replica_message::ReplicaDeleteNotification*>(notes[0].get());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->m_replicaId, dropped);
}

// When a room ends, its replicas end with it and no replica notification is sent, be the cause a
// delete request or the last member's leave. Flags govern a leave from a room that goes on, not
// the end of the room.
TEST_F(ReplicaServiceTest, ADeletedOrEmptiedRoomsReplicasGoSilently)
{
    const std::int64_t roomId = RoomOfThree();
    NewReplica(B(), roomId, {{0, Int32(ReplicaService::kPassOnLeave)}});
    NewReplica(C(), roomId, {{0, Int32(ReplicaService::kDeleteOnLeave)}});
    // The same message type deletes rooms and replicas. The class parameter tells the handler
    // table which service is meant, so the fixture's Delete, which uses ReplicaClass(), does not
    // fit here.
    auto remove = std::make_shared<core_message::DeleteMessage>(RoomClass());
    remove->m_primaryKey = roomId;
    ASSERT_EQ(CodeOf(Handle(A(), remove)), 0);
    EXPECT_EQ(m_replicas.GetReplicaCount(), 0U);
    for (Member* member : {&A(), &B(), &C()})
    {
        EXPECT_TRUE(ReplicaNotes(*member).empty());
    }

    // The last member leaves: the room and its replicas end, whatever the flags say.
    const std::int64_t alone = NewRoom(A());
    NewReplica(A(), alone, {{0, Int32(ReplicaService::kPassOnLeave)}});
    // Without flags this replica would stay after a leave if the room went on, so its end shows
    // that the room's end decides.
    NewReplica(A(), alone);
    client::room::message::RoomLeaveMessage leave(RoomClass());
    leave.m_primaryKey = alone;
    ASSERT_EQ(CodeOf(m_rooms.Leave(*A().connection, leave)), 0);
    Flush();
    EXPECT_EQ(m_replicas.GetReplicaCount(), 0U);
    EXPECT_TRUE(ReplicaNotes(A()).empty());
    // A new room of the same members starts empty.
    const std::int64_t again = NewRoom(A());
    // Joining would announce any replica left over from the earlier rooms, so silence here shows
    // that none carried over.
    Join(B(), again);
    EXPECT_TRUE(ReplicaNotes(B()).empty());
}

// These are general requests built with the replica class. Each must still be answered by a
// failure with the fitting code and the sender's request id, so the peer is not left waiting.
TEST_F(ReplicaServiceTest, TheRequestsNoReplicaTakesAreRefused)
{
    struct Case
    {
        const char* name;
        ObjectPtr request;
        std::int32_t code;
    };
    // The type_identity argument exists only so that T can be deduced; a generic lambda cannot be
    // called with make<T>().
    const auto make = []<class T>(std::type_identity<T>)
    {
        auto request = std::make_shared<T>(ReplicaClass());
        // Set by hand because Handle assigns no id; it is looked for in the answer below.
        request->m_requestId = 7;
        return request;
    };
    // Creating and setting are possible for replicas, but only with the number-keyed map of their
    // own messages, hence the format code. The remaining kinds do not exist for replicas and get
    // the message type code.
    const Case cases[] = {
        {"create with a string-keyed map", make(std::type_identity<core_message::CreateMessage>{}),
         ReplicaErrorCode::WrongPropertyMapFormat},
        {"set with a string-keyed map", make(std::type_identity<core_message::SetMessage>{}),
         ReplicaErrorCode::WrongPropertyMapFormat},
        {"get", make(std::type_identity<core_message::GetMessage_>{}), codes::IncorrectMessageType},
        {"count", make(std::type_identity<core_message::GetCountMessage>{}), codes::IncorrectMessageType},
        {"search", make(std::type_identity<core_message::SearchMessage>{}), codes::IncorrectMessageType},
        {"set by", make(std::type_identity<core_message::SetByMessage>{}), codes::IncorrectMessageType},
        {"delete by", make(std::type_identity<core_message::DeleteByMessage>{}), codes::IncorrectMessageType},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A is in no room here, so the refusal cannot come from a membership check.
        const ObjectPtr answer = Read(Handle(A(), c.request));
        EXPECT_EQ(CodeOf(answer), c.code);
        const auto* failure = dynamic_cast<const core_message::FailureMessage*>(answer.get());
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->GetRequestId(), 7);
    }
    // A second registration of the same keys is refused.
    EXPECT_FALSE(m_replicas.RegisterHandlers(m_table));
}

// The same fixture with limits small enough to reach in a few requests. The derived class is its
// own suite, so its tests run on these limits and the others on the defaults.
class ReplicaBoundsTest : public ReplicaServiceTest
{
protected:
    // Static, because it runs to produce the base class's argument, before any part of the object
    // exists.
    static ReplicaServiceConfig Small()
    {
        ReplicaServiceConfig config;
        config.m_maxReplicas = 3;
        // Lower than the total above, so one room fills up while the server can still take another
        // replica, and the two limits can be told apart.
        config.m_maxReplicasPerRoom = 2;
        config.m_maxPropertyEntries = 3;
        // Applies to all values of one replica taken together, not to each by itself.
        config.m_maxValueBytes = 40;
        return config;
    }
    ReplicaBoundsTest() : ReplicaServiceTest(Small()) {}
};

// Goes through the limits in turn: entries, bytes, replicas per room and replicas on the server.
// All are refused with the same code, so each step has to be arranged in such a way that only one
// limit can be the cause.
TEST_F(ReplicaBoundsTest, WhatAMemberCanMakeTheServerHoldIsBounded)
{
    const std::int64_t roomId = NewRoom(A());
    // Entries: three fit, a fourth does not; a set may replace but not add beyond.
    const std::int64_t full = NewReplica(A(), roomId, {{1, Int32(1)}, {2, Int32(2)}, {3, Int32(3)}});
    ASSERT_GT(full, 0);
    EXPECT_EQ(CodeOf(Create(A(), roomId, {{1, Int32(1)}, {2, Int32(2)}, {3, Int32(3)}, {4, Int32(4)}})),
              codes::InvalidPropertySetting);
    // Replacing key 3 keeps the count at three, so the limit must be checked against the merged
    // map and not against the sum of stored and sent entries.
    EXPECT_EQ(CodeOf(Set(A(), full, {{3, Int32(30)}})), 0);
    EXPECT_EQ(CodeOf(Set(A(), full, {{4, Int32(4)}})), codes::InvalidPropertySetting);
    // Bytes: a text value at the bound fits, one byte more does not (8 bytes of header and length).
    const std::string fits(40 - 8, 'x');
    // Confirms the arithmetic the next steps rest on: 8 + 32 = 40 bytes, exactly the limit.
    EXPECT_EQ(Bytes(Text(fits)).size(), 40U);
    // Accepted at exactly 40 bytes, so the limit is inclusive and the key is not counted. This is
    // also the second replica in the room, which fills it.
    const std::int64_t big = NewReplica(A(), roomId, {{1, Text(fits)}});
    ASSERT_GT(big, 0);
    EXPECT_EQ(CodeOf(Set(A(), big, {{1, Text(fits + "y")}})), codes::InvalidPropertySetting);
    // A nil value takes one byte, so 40 + 1 is over the limit although the entry count of two is
    // not.
    EXPECT_EQ(CodeOf(Set(A(), big, {{2, nullptr}})), codes::InvalidPropertySetting) << "41 bytes together";
    // Neither refused set has left a trace: the old text is there and key 2 is not.
    EXPECT_EQ(StoredValues(m_replicas.Find(big)), (std::map<int, std::string>{{1, Bytes(Text(fits))}}));
    // Replicas: two in the room, three on the server.
    EXPECT_EQ(CodeOf(Create(A(), roomId, {})), codes::InvalidPropertySetting);
    const std::int64_t other = NewRoom(B());
    // The third replica on the server and the first in this room, so both limits still allow it.
    EXPECT_GT(NewReplica(B(), other), 0);
    // The room holds only one of its two, so this refusal can come only from the server's limit of
    // three.
    EXPECT_EQ(CodeOf(Create(B(), other, {})), codes::InvalidPropertySetting);
    EXPECT_EQ(m_replicas.GetReplicaCount(), 3U);
    // A delete makes room again.
    EXPECT_EQ(CodeOf(Delete(A(), full)), 0);
    // After the delete two replicas remain, one of them in this room, so the new one fits within
    // both limits again.
    EXPECT_GT(NewReplica(B(), other), 0);
}

} // namespace
} // namespace nolva::devserver
