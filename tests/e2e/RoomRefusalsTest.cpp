// The room service's refusals as the customizable match-room clients meet them over each room protocol:
// every refusal with its code and failure class, spoofed fields included, leaving every client and room
// as it was; a client of other room classes refused everything; the owner's password guarding and
// opening the room, and never shown.
#include "support/RoomClientsSupport.h"

namespace nolva::e2e::test::rooms
{
namespace
{

// Adds nothing to the fixture; it names the suite, so that the refusal tests are instantiated over
// the protocols separately from the other room tests.
class RoomRefusalsTest : public RoomClientsFixture
{
};

TEST_P(RoomRefusalsTest, EveryRefusalLeavesEveryClientAsItWas)
{
    // Started before the locked room is created, so the password check at the end covers that
    // create and all right and wrong attempts to join.
    nolva::test::LogCapture log;
    // A owns a full room of two with B; C owns a locked room and one that is not joinable.
    const std::int64_t full = NewRoom(A(), {{"name", ToObject("Full")}, {"capacity", ToObject(2)}});
    ASSERT_NE(Join(B(), full).response, nullptr);
    Settle();
    // The member keys are read while the clients hold the full room. The table uses them to
    // address A's own member, B's member, and with bMember + 100 a member that does not exist.
    const std::int64_t bMember = B().Me()->m_primaryKey;
    const std::int64_t aMember = A().Me()->m_primaryKey;
    // C is in both of its rooms on the server; its client holds the last one.
    const std::int64_t locked = NewRoom(C(), {{"password", ToObject(kPassword)}});
    const std::int64_t shut = NewRoom(C(), {{"isJoinable", ToObject(false)}});
    Settle();
    // No room may have this id, because several rows rely on it to get RoomNotFound.
    const std::int64_t missing = 1000;
    const auto notJoining = std::make_shared<room_message::RoomCreateMessage>(RoomClass());
    // Create normally puts the creator into the room. This message asks for a room without doing
    // so, which one of the rows expects to be refused.
    notJoining->m_joinImmediately = false;

    // One refused request with the code and the failure class it must end in. The send functions
    // capture by reference and run later, in the loop. As each request is refused and changes
    // nothing, no row depends on the ones before it.
    struct Case
    {
        const char* name;
        std::function<Outcome<Object>()> send;
        std::int32_t code;
        const MetaClass* failureClass;
    };
    // Each client operation's failure, as an Outcome of Object.
    const auto failed = [](auto outcome)
    {
        Outcome<Object> result;
        result.done = outcome.done;
        result.code = outcome.code;
        result.failure = outcome.failure;
        result.response = outcome.response;
        return result;
    };
    // The expected classes differ by operation: create, set and delete fail with the core
    // messages, join, leave and set member with those of the room, and kick with the match one.
    const MetaClass* createFailed = MetaClassT<core_message::CreateFailedResponse>::GetInstance();
    const MetaClass* joinFailed = MetaClassT<room_message::RoomJoinFailedResponse>::GetInstance();
    const MetaClass* leaveFailed = MetaClassT<room_message::RoomLeaveFailedResponse>::GetInstance();
    const MetaClass* setFailed = MetaClassT<core_message::SetFailedResponse>::GetInstance();
    const MetaClass* memberFailed = MetaClassT<room_message::RoomSetMemberFailedResponse>::GetInstance();
    const MetaClass* deleteFailed = MetaClassT<core_message::DeleteFailedResponse>::GetInstance();
    const MetaClass* kickFailed = MetaClassT<match_message::MatchRoomKickFailedResponse>::GetInstance();
    // Two codes divide the property rows. NoSuchProperty is for a name the class does not have,
    // and InvalidPropertySetting for a known one that the client may not set or whose value has
    // the wrong type or range.
    const Case cases[] = {
        {"create: unknown property",
         [&] {
             return failed(Create(C(), {{"colour", ToObject(1)}}));
         },
         codes::NoSuchProperty, createFailed},
        {"create: spoofed owner",
         [&] {
             return failed(Create(C(), {{"ownerUid", A().uid}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed id",
         [&] {
             // This name is written with its m_ prefix and the owner's above without it. Both get
             // InvalidPropertySetting and not NoSuchProperty, so both spellings are recognised.
             return failed(Create(C(), {{"m_primaryKey", ToObject(1LL)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed member count",
         [&] {
             return failed(Create(C(), {{"memberCount", ToObject(0)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed member uid",
         [&] {
             // The second map holds the properties of the creator's own member, so here the
             // refusal comes from the member and not from the room. It still has to arrive as a
             // failed create.
             return failed(Create(C(), {}, {{"uid", A().uid}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: spoofed member room",
         [&] {
             return failed(Create(C(), {}, {{"roomId", ToObject(static_cast<long long>(full))}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: text for capacity",
         [&] {
             // The text is a valid number, but it is not converted.
             return failed(Create(C(), {{"capacity", ToObject("8")}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: number for joinable",
         [&] {
             // In the same way, 1 is not taken for true.
             return failed(Create(C(), {{"isJoinable", ToObject(1)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: capacity 0",
         [&] {
             return failed(Create(C(), {{"capacity", ToObject(0)}}));
         },
         codes::InvalidPropertySetting, createFailed},
        {"create: without joining",
         [&]
         {
             return failed(Call<room_message::RoomCreateResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { C().rooms->CreateRoom(notJoining, onSuccess, onFailure, {}); }));
         },
         codes::InvalidPropertySetting, createFailed},
        {"join: no such room", [&] { return failed(Join(C(), missing)); }, RoomErrorCode::RoomNotFound,
         joinFailed},
        {"join: already in", [&] { return failed(Join(B(), full)); }, RoomErrorCode::AlreadyInRoom,
         joinFailed},
        {"join: not joinable", [&] { return failed(Join(A(), shut)); }, RoomErrorCode::RoomNotJoinable,
         joinFailed},
        {"join: full", [&] { return failed(Join(C(), full)); }, RoomErrorCode::RoomFullOfMembers, joinFailed},
        {"join: no password", [&] { return failed(Join(A(), locked)); }, RoomErrorCode::WrongRoomPassword,
         joinFailed},
        {"join: wrong password", [&] { return failed(Join(A(), locked, "opensesamE")); },
         RoomErrorCode::WrongRoomPassword, joinFailed},
        {"join: password's prefix", [&] { return failed(Join(A(), locked, "opensesam")); },
         RoomErrorCode::WrongRoomPassword, joinFailed},
        {"join: spoofed member uid",
         [&] {
             // The right password is given here and in the next row, so that the refusal can only
             // come from the member property and not from the password.
             return failed(Join(A(), locked, kPassword, {{"uid", C().uid}}));
         },
         codes::InvalidPropertySetting, joinFailed},
        {"join: unknown member property",
         [&] {
             return failed(Join(A(), locked, kPassword, {{"level", ToObject(3)}}));
         },
         codes::NoSuchProperty, joinFailed},
        {"leave: no such room", [&] { return failed(LeaveRoomOf(A(), missing)); },
         RoomErrorCode::RoomNotFound, leaveFailed},
        {"leave: not a member", [&] { return failed(LeaveRoomOf(A(), locked)); },
         RoomErrorCode::NotRoomMember, leaveFailed},
        {"set: no such room",
         [&] {
             return failed(SetRoom(A(), missing, {{"state", ToObject(1)}}));
         },
         RoomErrorCode::RoomNotFound, setFailed},
        {"set: not a member",
         [&] {
             return failed(SetRoom(A(), locked, {{"state", ToObject(1)}}));
         },
         RoomErrorCode::NotRoomMember, setFailed},
        {"set: not the owner",
         [&] {
             // B is a member of this room and the change is one the owner could make, so only the
             // missing ownership is left to refuse it.
             return failed(SetRoom(B(), full, {{"state", ToObject(1)}}));
         },
         RoomErrorCode::NotRoomOwner, setFailed},
        {"set: unknown property",
         [&] {
             return failed(SetRoom(A(), full, {{"colour", ToObject(1)}}));
         },
         codes::NoSuchProperty, setFailed},
        {"set: spoofed owner",
         [&] {
             return failed(SetRoom(A(), full, {{"ownerUid", B().uid}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set: spoofed member count",
         [&] {
             return failed(SetRoom(A(), full, {{"m_memberCount", ToObject(1)}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set: text for state",
         [&] {
             return failed(SetRoom(A(), full, {{"state", ToObject("1")}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set: capacity below the members",
         [&] {
             // The new name would be fine by itself, but a capacity of 1 is below the two members.
             // The whole set must be refused, which is why the name is checked to be still "Full"
             // afterwards.
             return failed(SetRoom(A(), full, {{"name", ToObject("Gone")}, {"capacity", ToObject(1)}}));
         },
         codes::InvalidPropertySetting, setFailed},
        {"set member: no such member", [&] { return failed(SetMember(A(), bMember + 100, {})); },
         RoomErrorCode::RoomMemberNotFound, memberFailed},
        {"set member: another's",
         [&] {
             // A owns the room, yet that does not let it change B's member.
             return failed(SetMember(A(), bMember, {{"name", ToObject("x")}}));
         },
         RoomErrorCode::NotAllowedForOtherRoomMember, memberFailed},
        {"set member: unknown property",
         [&] {
             // The key is A's own member this time, so the request gets past the check above and
             // fails on the property name.
             return failed(SetMember(A(), aMember, {{"level", ToObject(1)}}));
         },
         codes::NoSuchProperty, memberFailed},
        {"set member: spoofed uid",
         [&] {
             return failed(SetMember(A(), aMember, {{"uid", B().uid}}));
         },
         codes::InvalidPropertySetting, memberFailed},
        {"set member: spoofed room",
         [&] {
             return failed(SetMember(A(), aMember, {{"roomId", ToObject(static_cast<long long>(locked))}}));
         },
         codes::InvalidPropertySetting, memberFailed},
        {"delete: no such room", [&] { return failed(DeleteRoomOf(A(), missing)); },
         RoomErrorCode::RoomNotFound, deleteFailed},
        {"delete: not a member", [&] { return failed(DeleteRoomOf(A(), locked)); },
         RoomErrorCode::NotRoomMember, deleteFailed},
        {"delete: not the owner",
         [&]
         {
             // B deletes through its own client, which acts on the room it holds. Being a member
             // is not enough for that.
             return failed(Call<core_message::DeleteResponse>(
                 [&](auto onSuccess, auto onFailure) { B().rooms->DeleteRoom(onSuccess, onFailure, {}); }));
         },
         RoomErrorCode::NotRoomOwner, deleteFailed},
        {"kick: no such room", [&] { return failed(KickIn(A(), missing, B().uid)); },
         RoomErrorCode::RoomNotFound, kickFailed},
        {"kick: another room", [&] { return failed(KickIn(A(), locked, C().uid)); },
         RoomErrorCode::NotRoomMember, kickFailed},
        {"kick: not the owner", [&] { return failed(Kick(B(), A().uid)); }, RoomErrorCode::NotRoomOwner,
         kickFailed},
        {"kick: not in the room", [&] { return failed(Kick(A(), C().uid)); },
         RoomErrorCode::RoomMemberNotFound, kickFailed},
        {"kick: nobody", [&] { return failed(Kick(A(), nullptr)); }, RoomErrorCode::RoomMemberNotFound,
         kickFailed},
        {"kick: oneself", [&] { return failed(Kick(A(), A().uid)); }, RoomErrorCode::RoomMemberNotFound,
         kickFailed},
    };
    // One mark per player, in the order of m_players, taken after the setup has settled so that
    // only events caused by the table count.
    std::vector<std::size_t> marks;
    for (const Player& player : m_players)
    {
        marks.push_back(player.events.size());
    }
    const std::size_t roomsBefore = m_server->GetRooms().GetRoomCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto outcome = c.send();
        EXPECT_EQ(outcome.response, nullptr);
        EXPECT_EQ(outcome.code, c.code);
        // The line after this one reads the failure, so a missing one ends the test here, with the
        // row's name in the trace.
        ASSERT_NE(outcome.failure, nullptr);
        EXPECT_EQ(outcome.failure->GetMetaClass(), c.failureClass);
    }
    Settle();
    // Nothing changed anywhere: no event, the same pictures, the rooms as they were on the server.
    for (std::size_t i = 0; i < std::size(m_players); ++i)
    {
        SCOPED_TRACE(m_players[i].name);
        EXPECT_EQ(Since(m_players[i], marks[i]), std::vector<std::string>{});
    }
    ExpectInStep(full, {&A(), &B()}, &A());
    // C's client must still hold its last room, although C sent all the refused creates and some
    // of the refused joins.
    ExpectInStep(shut, {&C()}, &C());
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), roomsBefore);
    // The server's copy is read through C, which is not in this room, so the values do not come
    // from the pictures A and B hold.
    const auto room = ServerRoom(C(), full);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_name->m_value, "Full");
    EXPECT_EQ(room->m_capacity, 2);
    // The refused sets asked for a state of 1, so 0 shows that none of them got through.
    EXPECT_EQ(room->m_state, 0);
    EXPECT_EQ(room->m_memberCount, 2);
    EXPECT_EQ(NameOf(room->m_ownerUid), "A");
    EXPECT_EQ(A().MemberOf(B().uid)->m_name, "B");

    // The right password still opens the locked room.
    ASSERT_NE(Join(A(), locked, kPassword).response, nullptr);

    // The room limit: creates succeed up to it, then 5011.
    while (m_server->GetRooms().GetRoomCount() < kMaxRooms)
    {
        // Each create adds one room to the count on which the loop depends. The ASSERT ends the
        // test if one is refused, since the loop would otherwise never finish.
        ASSERT_NE(Create(A(), {}).response, nullptr);
    }
    // B sends this create because its client still holds the full room, which lets the check below
    // show that a refused create does not take it out.
    const auto limited = Create(B(), {});
    EXPECT_EQ(limited.code, RoomErrorCode::MaxRoomCountReached);
    ASSERT_NE(limited.failure, nullptr);
    EXPECT_EQ(limited.failure->GetMetaClass(), createFailed);
    EXPECT_EQ(B().Room()->m_primaryKey, full) << "a refused create leaves the client in its room";
    EXPECT_FALSE(log.Contains(kPassword));
}

TEST_P(RoomRefusalsTest, AClientOfOtherRoomClassesGetsEightAndTheServerKeepsNothing)
{
    // The match-room classes the customizable ones derive from: no room of theirs exists on this server, in
    // the room service or in the record store.
    const auto plain = std::make_shared<client::match::MatchRoomClient>(
        MetaClassT<client::match::room::model::MatchRoom>::GetInstance(),
        MetaClassT<client::match::room::model::MatchRoomMember>::GetInstance());
    // The plain client uses A's channel and requests, so it shares A's connection and login. Only
    // its room classes are different, and they alone must cause the refusals.
    plain->Initialize(A().client->channel, A().client->requests);
    // A room that really exists, so that the join row is refused for its class and not because the
    // id is unknown.
    const std::int64_t roomId = NewRoom(B());
    auto search = std::make_shared<core_message::SearchMessage>(plain->GetModelClass());
    search->m_limit = 10;
    auto create = std::make_shared<core_message::CreateMessage>(plain->GetModelClass());
    create->m_properties = {{"m_capacity", ToObject(8)}, {"m_isJoinable", ToObject(true)}};
    // A success becomes 0, which differs from the expected code, so a request that is accepted
    // fails its row.
    const auto failed = [](auto outcome) { return outcome.response == nullptr ? outcome.code : 0; };
    struct Case
    {
        const char* name;
        std::function<std::int32_t()> send;
    };
    const Case cases[] = {
        {"create room",
         [&]
         {
             return failed(Call<core_message::CreateResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->CreateRoom(PropertyMap{}, "A", onSuccess, onFailure, {}); }));
         }},
        {"join",
         [&]
         {
             return failed(Call<room_message::RoomJoinResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->JoinRoom(roomId, "A", onSuccess, onFailure, {}); }));
         }},
        {"search joinable",
         [&]
         {
             return failed(Call<core_message::SearchResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->SearchJoinableRooms(search, onSuccess, onFailure, {}); }));
         }},
        {"count joinable",
         [&]
         {
             return failed(Call<core_message::GetCountResponse>(
                 [&](auto onSuccess, auto onFailure)
                 { plain->GetJoinableRoomCount(onSuccess, onFailure, {}); }));
         }},
        {"plain create",
         [&]
         {
             // This goes through Create and not CreateRoom, as for an ordinary record. The count
             // in the record store below checks that nothing was kept from it.
             return failed(Call<core_message::CreateResponse>(
                 [&](auto onSuccess, auto onFailure) { plain->Create(create, onSuccess, onFailure, {}); }));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), codes::IncorrectMessageType);
    }
    // The plain client tried both to create and to join, and neither attempt may leave a room in
    // its own data.
    EXPECT_EQ(plain->GetMatchRoomData()->GetRoom(), nullptr);
    EXPECT_EQ(m_server->GetStore().Count(plain->GetModelClass()), 0U);
    // The one room is B's.
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 1U);
}

TEST_P(RoomRefusalsTest, TheOwnerSetsTheRoomsPasswordAndANilOrEmptyOneOpensIt)
{
    nolva::test::LogCapture log;
    // The capacity of 3 leaves a place for B in every row, so the password alone decides whether
    // it gets in.
    const std::int64_t roomId = NewRoom(A(), {{"capacity", ToObject(3)}});
    // A code of 0 means that B is expected to get in. A null password is sent as nil.
    struct Case
    {
        const char* name;
        std::shared_ptr<Object> password;
        const char* tried;
        std::int32_t code;
    };
    // Each row sets the password, then B tries to join with what it tried (and leaves when it got in).
    const Case cases[] = {
        {"none yet", nullptr, "", 0},
        {"set", ToObject(kPassword), "", RoomErrorCode::WrongRoomPassword},
        {"set, right one", ToObject(kPassword), kPassword, 0},
        {"set, wrong one", ToObject(kPassword), "opensesamE", RoomErrorCode::WrongRoomPassword},
        {"nil opens it", nullptr, "", 0},
        {"set again", ToObject(kPassword), "", RoomErrorCode::WrongRoomPassword},
        {"empty opens it", ToObject(""), "", 0},
        {"nil keeps it open", nullptr, "anything", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The password is sent in each row, also when it is null, so a nil value is an explicit
        // change to no password and not a property left out.
        ASSERT_NE(SetRoom(A(), roomId, {{"password", c.password}}).response, nullptr);
        const auto joined = Join(B(), roomId, c.tried);
        // Turns a successful join into 0, so that success and refusal are compared with the same
        // field.
        EXPECT_EQ(joined.response != nullptr ? 0 : joined.code, c.code);
        if (joined.response != nullptr)
        {
            // Without the leave, the next join would be refused as AlreadyInRoom whatever the
            // password.
            ASSERT_NE(Leave(B()).response, nullptr);
        }
    }
    Settle();
    // B got in and left again in five of the eight rows, and A must be the only member left in the
    // end.
    ExpectInStep(roomId, {&A()}, &A());
    // Covers the password both as a property set by the owner and as what B sent with its join.
    EXPECT_FALSE(log.Contains(kPassword));
}

INSTANTIATE_TEST_SUITE_P(Protocols, RoomRefusalsTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test::rooms
