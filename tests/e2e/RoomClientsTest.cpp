// Three logged-in customizable match-room clients against the devserver's room service over each room
// protocol: what each client's picture of the room and its events show while the others create, search,
// join, set, relay, kick, leave, delete and close, and a random join, found, not found, or outrun by a
// racing join.
#include "support/RoomClientsSupport.h"

namespace nolva::e2e::test::rooms
{
namespace
{

// The subclass is empty because it only gives these tests a suite name of their own, which the
// instantiation at the end of the file uses to run each of them once per entry of kProtocols.
class RoomClientsTest : public RoomClientsFixture
{
};

TEST_P(RoomClientsTest, CreateSearchAndJoinKeepEveryPictureInStep)
{
    // The capture starts before the create that carries the password, so the check at the end of
    // the test covers the create and both joins that send it.
    nolva::test::LogCapture log;
    const std::int64_t roomId = NewRoom(
        A(), {{"name", ToObject("Arena")}, {"capacity", ToObject(3)}, {"password", ToObject(kPassword)}});
    EXPECT_EQ(A().events, std::vector<std::string>{"created"});
    ExpectInStep(roomId, {&A()}, &A());
    // C's first room must be left out of the search and its second must be listed. The two
    // comparisons below also pin that a later room gets a greater id.
    const std::int64_t closed = NewRoom(C(), {{"isJoinable", ToObject(false)}});
    const std::int64_t open = NewRoom(C(), {{"name", ToObject("Open")}});
    EXPECT_GT(closed, roomId);
    EXPECT_GT(open, closed);

    // The first room is listed although it has a password, so a password alone does not hide a
    // room from the search. Only the room created with isJoinable false is missing, which leaves
    // two for the count.
    EXPECT_EQ(SearchJoinable(B()), (std::vector<std::int64_t>{roomId, open}));
    EXPECT_EQ(CountJoinable(B()), 2);

    // A mark is an index into a player's event list. Since returns what came after it and moves it
    // to the end, which is why the same aMark yields only "join B" below and then only "join C".
    std::size_t aMark = A().events.size();
    const auto joined = Join(B(), roomId, kPassword);
    ASSERT_NE(joined.response, nullptr) << "code " << joined.code;
    EXPECT_EQ(B().events, std::vector<std::string>{"joined"});
    // The answer goes to B alone, while A learns of the join through a notification. A's events
    // are therefore read only after Settle.
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"join B"});
    ExpectInStep(roomId, {&A(), &B()}, &A());

    // The capacity is 3, so with A and B inside, C takes the last place.
    ASSERT_NE(Join(C(), roomId, kPassword).response, nullptr);
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"join C"});
    // B's events were never marked, so this compares its whole history, starting with its own
    // join.
    EXPECT_EQ(B().events, (std::vector<std::string>{"joined", "join C"}));
    ExpectInStep(roomId, {&A(), &B(), &C()}, &A());

    // Full now: no longer joinable, and the server's count agrees with the clients'.
    EXPECT_EQ(SearchJoinable(B()), std::vector<std::int64_t>{open});
    EXPECT_EQ(CountJoinable(A()), 1);
    const auto held = ServerRoom(C(), roomId);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->m_memberCount, 3);
    EXPECT_EQ(held->m_name->m_value, "Arena");

    // The server's member list is the clients' map, in join order; a non-member may not read it.
    const auto members = [&](Player& player)
    {
        // The message is built by hand with the room's id because the same request is sent twice:
        // while C is a member, and again after it has left and must be refused.
        auto message = std::make_shared<room_message::RoomGetMembersMessage>(RoomClass());
        message->m_primaryKey = roomId;
        return Call<room_message::RoomGetMembersResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->GetRoomMembers(message, onSuccess, onFailure, {}); });
    };
    const auto listed = members(C());
    ASSERT_NE(listed.response, nullptr) << "code " << listed.code;
    std::vector<std::string> names;
    for (const auto& member : listed.response->m_memberCollection.m_value)
    {
        names.push_back(NameOf(member));
        // The collection holds members by a base type. The cast checks that the server sent the
        // customizable class and gives access to the uid, under which A's map must hold a member
        // with the same primary key.
        const auto* typed = dynamic_cast<const CustomizableMatchRoomMember*>(member.get());
        ASSERT_NE(typed, nullptr);
        ASSERT_NE(A().MemberOf(typed->m_uid), nullptr);
        EXPECT_EQ(A().MemberOf(typed->m_uid)->m_primaryKey, typed->m_primaryKey);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_NE(Leave(C()).response, nullptr);
    EXPECT_EQ(members(C()).code, RoomErrorCode::NotRoomMember);
    EXPECT_FALSE(log.Contains(kPassword));
}

TEST_P(RoomClientsTest, SetsMergeIntoTheOwnersAndEveryonesRoom)
{
    // The room starts with a = 1 and b = 2, and the set below sends only b and c. That a is still
    // 1 afterwards shows that the free map is merged and not replaced.
    const std::int64_t roomId =
        NewRoom(A(), {{"properties", FreeMap({{ToObject("a"), ToObject(1)}, {ToObject("b"), ToObject(2)}})}});
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    Settle();
    std::size_t aMark = A().events.size();
    std::size_t bMark = B().events.size();

    // The merge example: a = 1, b = 3, c = 4 and the new name, on the owner's cached room at the answer and
    // on every member's from the server's notification.
    PropertyMap change{{"properties", FreeMap({{ToObject("b"), ToObject(3)}, {ToObject("c"), ToObject(4)}})},
                       {"name", ToObject("Renamed")}};
    // An ASSERT in this lambda returns from the lambda only, so the caller carries on after a
    // failed check. The size of 3 rules out leftover or extra keys, which the three lookups would
    // not notice.
    const auto ExpectMerged = [](const std::shared_ptr<CustomizableMatchRoom>& room)
    {
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->m_name->m_value, "Renamed");
        ASSERT_EQ(room->m_properties.size(), 3U);
        EXPECT_EQ(IntOf(room->m_properties.at("a")), 1);
        EXPECT_EQ(IntOf(room->m_properties.at("b")), 3);
        EXPECT_EQ(IntOf(room->m_properties.at("c")), 4);
    };
    bool mergedAtAnswer = false;
    const auto set = Call<core_message::SetResponse>(
        [&](auto onSuccess, auto onFailure)
        {
            // The success callback is wrapped so that A's room is checked before onSuccess
            // completes the outcome. Checking after Call returns could not tell a merge made at
            // the answer from one made by a later notification.
            A().rooms->SetRoom(roomId, change,
                               [&, onSuccess](auto result)
                               {
                                   SCOPED_TRACE("at the answer");
                                   ExpectMerged(A().Room());
                                   // This shows that the callback ran at all. Whether the merge
                                   // was right is recorded by the checks inside ExpectMerged, not
                                   // by this flag.
                                   mergedAtAnswer = true;
                                   onSuccess(std::move(result));
                               },
                               onFailure, {});
        });
    ASSERT_NE(set.response, nullptr) << "code " << set.code;
    EXPECT_TRUE(mergedAtAnswer);
    Settle();
    // The owner hears about its own set just as B does: the notification first, then the changed
    // room.
    EXPECT_EQ(Since(A(), aMark), (std::vector<std::string>{"set notification", "set"}));
    EXPECT_EQ(Since(B(), bMark), (std::vector<std::string>{"set notification", "set"}));
    for (Player* player : {&A(), &B()})
    {
        SCOPED_TRACE(player->name);
        ExpectMerged(player->Room());
    }

    // The member set merges into B's own member, and reaches A's map through the notification.
    const auto member =
        SetMember(B(), B().Me()->m_primaryKey,
                  {{"name", ToObject("Bee")}, {"properties", FreeMap({{ToObject("level"), ToObject(5)}})}});
    ASSERT_NE(member.response, nullptr) << "code " << member.code;
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"member B"});
    EXPECT_EQ(Since(B(), bMark), std::vector<std::string>{"member B"});
    // One member is seen in three places: B's own member, the entry for B in B's map, and the
    // entry for B in A's map. Each must hold both the new name and the level.
    for (const auto& seen : {B().Me(), B().MemberOf(B().uid), A().MemberOf(B().uid)})
    {
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->m_name, "Bee");
        ASSERT_EQ(seen->m_properties.count("level"), 1U);
        EXPECT_EQ(IntOf(seen->m_properties.at("level")), 5);
    }
    EXPECT_EQ(A().Me()->m_name, "A") << "A's own member is A's";
    ExpectInStep(roomId, {&A(), &B()}, &A());
}

TEST_P(RoomClientsTest, RelaysReachTheOthersFromTheSendersLogin)
{
    const std::int64_t roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    Settle();

    // Each of the four sends waits for its answer before the next one goes out, so the lists
    // further down can expect the relays in sending order.
    EXPECT_NE(Call<room_message::RoomRelayResponse>(
                  [&](auto onSuccess, auto onFailure)
                  { A().rooms->SendRoomRelay(true, ToObject("all"), onSuccess, onFailure, {}); })
                  .response,
              nullptr);
    EXPECT_NE(
        Call<room_message::RoomDirectRelayResponse>(
            [&](auto onSuccess, auto onFailure)
            { B().rooms->SendRoomDirectRelay(true, C().uid, ToObject("B to C"), onSuccess, onFailure, {}); })
            .response,
        nullptr);
    EXPECT_NE(Call<room_message::RoomRelayCulledResponse>(
                  [&](auto onSuccess, auto onFailure)
                  { C().rooms->SendRoomRelayCulled(false, ToObject("culled"), 1, onSuccess, onFailure, {}); })
                  .response,
              nullptr);
    EXPECT_NE(Call<room_message::RoomDirectRelayCulledResponse>(
                  [&](auto onSuccess, auto onFailure) {
                      // The number comes before the payload here, while SendRoomRelayCulled above
                      // takes it after the payload.
                      C().rooms->SendRoomDirectRelayCulled(false, A().uid, 0, ToObject("C to A"), onSuccess,
                                                           onFailure, {});
                  })
                  .response,
              nullptr);
    Settle();

    struct Heard
    {
        Player* player;
        std::vector<std::string> all;
        std::vector<std::string> direct;
    };
    // A relay to all reaches everyone but its sender, and a direct one reaches its target alone.
    // So A, which sent "all", hears only C's culled relay and C's direct one, while B gets both
    // relays to all and no direct one.
    const Heard heard[] = {
        {&A(), {"culled from C"}, {"C to A from C"}},
        {&B(), {"all from A", "culled from C"}, {}},
        {&C(), {"all from A"}, {"B to C from B"}},
    };
    for (const Heard& h : heard)
    {
        SCOPED_TRACE(h.player->name);
        std::vector<std::string> all;
        for (const auto& relay : h.player->relays)
        {
            EXPECT_EQ(relay->m_roomId, roomId);
            // The sender's name comes from the uid in the notification and not from the text, so a
            // relay credited to the wrong login fails the comparison.
            all.push_back(TextOf(relay->m_messageToRelay) + " from " + NameOf(relay->m_fromUid));
        }
        std::vector<std::string> direct;
        for (const auto& relay : h.player->directRelays)
        {
            EXPECT_EQ(relay->m_roomId, roomId);
            direct.push_back(TextOf(relay->m_messageToRelay) + " from " + NameOf(relay->m_fromUid));
        }
        EXPECT_EQ(all, h.all);
        EXPECT_EQ(direct, h.direct);
    }
    ExpectInStep(roomId, {&A(), &B(), &C()}, &A());

    // An unreliable relay whose answer the server drops ends in a time-out even without one of its own.
    auto settings = A().rooms->GetSettings();
    // This changes a local copy, which takes effect only through SetSettings. The other settings
    // go back as they were, and 200 ms keeps the wait for the time-out short.
    settings.m_relayTimeoutMs = 200;
    A().rooms->SetSettings(settings);
    // The fault is set for the relay message's class and only now, because the four relays above
    // needed their answers.
    m_server->GetFaults().Set(MetaClassT<room_message::RoomRelayMessage>::GetInstance(),
                              devserver::Fault::NeverAnswer());
    const auto dropped = Call<room_message::RoomRelayResponse>(
        [&](auto onSuccess, auto onFailure)
        { A().rooms->SendRoomRelay(false, ToObject("lost"), onSuccess, onFailure, {}); });
    EXPECT_EQ(dropped.code, codes::RequestTimeout);
}

TEST_P(RoomClientsTest, KickOwnerLeaveDeleteAndCloseTellTheOthers)
{
    const std::int64_t roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    Settle();
    // The marks are taken after both joins have settled, so none of the join events turn up in the
    // checks below.
    std::size_t aMark = A().events.size();
    std::size_t bMark = B().events.size();
    std::size_t cMark = C().events.size();

    // Kick: C is out and told so; the others see C leave.
    const auto kicked = Kick(A(), C().uid);
    ASSERT_NE(kicked.response, nullptr) << "code " << kicked.code;
    Settle();
    EXPECT_EQ(Since(C(), cMark), std::vector<std::string>{"kicked"});
    ExpectOutside(C());
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"leave C"});
    EXPECT_EQ(Since(B(), bMark), std::vector<std::string>{"leave C"});
    ExpectInStep(roomId, {&A(), &B()}, &A());

    // C may come back; then the owner leaves: the earliest-joined (B) owns, and the others hear the leave,
    // then the owner change while their room is still the old one, then the room.
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    Settle();
    // The results are dropped on purpose: these three calls only move the marks past the events of
    // C's return.
    Since(A(), aMark);
    Since(B(), bMark);
    Since(C(), cMark);
    ASSERT_NE(Leave(A()).response, nullptr);
    Settle();
    EXPECT_EQ(Since(A(), aMark), std::vector<std::string>{"left"});
    ExpectOutside(A());
    for (Player* player : {&B(), &C()})
    {
        SCOPED_TRACE(player->name);
        // This must be a reference, so that Since moves the outer mark and the checks after the
        // delete start from there.
        std::size_t& mark = player == &B() ? bMark : cMark;
        EXPECT_EQ(Since(*player, mark),
                  (std::vector<std::string>{"leave A", "owner A to B", "set notification", "set"}));
    }
    ExpectInStep(roomId, {&B(), &C()}, &B());

    // Delete: the deleter's answer and the other's notification both take them out; the id is not reused.
    ASSERT_NE(Call<core_message::DeleteResponse>([&](auto onSuccess, auto onFailure)
                                                 { B().rooms->DeleteRoom(onSuccess, onFailure, {}); })
                  .response,
              nullptr);
    Settle();
    EXPECT_EQ(Since(B(), bMark), std::vector<std::string>{"deleted"});
    EXPECT_EQ(Since(C(), cMark), (std::vector<std::string>{"delete", "deleted"}));
    ExpectOutside(B());
    ExpectOutside(C());
    EXPECT_EQ(m_server->GetRooms().GetRoomCount(), 0U);
    EXPECT_EQ(Join(A(), roomId).code, RoomErrorCode::RoomNotFound);

    // Close: the owner's connection ends; the others hear it leave and the owner change, its own client
    // is out of the room.
    const std::int64_t next = NewRoom(B());
    EXPECT_GT(next, roomId);
    ASSERT_NE(Join(C(), next).response, nullptr);
    ASSERT_NE(Join(A(), next).response, nullptr);
    Settle();
    Since(A(), aMark);
    Since(C(), cMark);
    B().client->channel->Close();
    // Closing the channel gives no answer to wait for, so the test pumps until A's picture has
    // changed. Both conditions are needed because the leave and the owner change arrive as
    // separate events.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            return A().Room() != nullptr && A().Room()->m_memberCount == 2 &&
                   NameOf(A().Room()->m_ownerUid) == "C";
        }));
    Settle();
    ExpectOutside(B());
    for (Player* player : {&A(), &C()})
    {
        SCOPED_TRACE(player->name);
        std::size_t& mark = player == &A() ? aMark : cMark;
        EXPECT_EQ(Since(*player, mark),
                  (std::vector<std::string>{"leave B", "owner B to C", "set notification", "set"}));
    }
    ExpectInStep(next, {&C(), &A()}, &C());
}

TEST_P(RoomClientsTest, RandomJoinFindsARoomOrSaysThereIsNone)
{
    // Holds what the random join's callbacks report. A failure without a message has to be told
    // apart from one with a code, so it gets a flag of its own and the code stays at -1.
    struct Random
    {
        bool done = false;
        std::shared_ptr<room_message::RoomJoinResponse> response;
        bool failedWithoutMessage = false;
        std::int32_t code = -1;
    };
    const auto joinRandom = [&](Player& player)
    {
        // The callbacks share ownership of the result, so it still exists if they run after a
        // failed ASSERT has ended the test. The lambda returns at once, and the caller pumps until
        // done is set.
        auto random = std::make_shared<Random>();
        player.rooms->JoinRandomRoom(
            player.name,
            [random](auto result)
            {
                random->done = true;
                random->response = result.message;
            },
            [random](FailureResult result)
            {
                random->done = true;
                random->failedWithoutMessage = result.message == nullptr;
                random->code = result.message != nullptr ? result.message->GetErrorCode() : -1;
            },
            {});
        return random;
    };

    // No room at all: a failure without a failure message.
    const auto none = joinRandom(C());
    ASSERT_TRUE(PumpUntil([&] { return none->done; }));
    EXPECT_TRUE(none->failedWithoutMessage);
    ExpectOutside(C());

    const std::int64_t roomId = NewRoom(A(), {{"capacity", ToObject(2)}});
    // The client whose random join has just failed tries again, so this also shows that the
    // failure left it able to join.
    const auto found = joinRandom(C());
    ASSERT_TRUE(PumpUntil([&] { return found->done; }));
    ASSERT_NE(found->response, nullptr) << "code " << found->code;
    Settle();
    ExpectInStep(roomId, {&A(), &C()}, &A());
}

TEST_P(RoomClientsTest, ARandomJoinThatARacingJoinOutranGetsRoomFull)
{
    // With a capacity of 2 and A inside, one place is left, so C's join alone is enough to fill
    // the room.
    const std::int64_t roomId = NewRoom(A(), {{"capacity", ToObject(2)}});
    // Call would wait for the outcome, but C has to join while B's request is still under way. The
    // outcome is therefore kept here and pumped for later.
    const auto random = std::make_shared<Outcome<room_message::RoomJoinResponse>>();
    B().rooms->JoinRandomRoom("B", random->OnSuccess(), random->OnFailure(), {});
    // B's search found the room; before its join goes, C fills the room.
    ASSERT_TRUE(PumpUntil([&] { return BHeld().heldRoomId.has_value(); }));
    EXPECT_EQ(*BHeld().heldRoomId, roomId);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    // Only now does B's join go on to the server, which counts two members in a room for two and
    // refuses it.
    BHeld().Release();
    ASSERT_TRUE(PumpUntil([&] { return random->done; }));
    EXPECT_EQ(random->code, RoomErrorCode::RoomFullOfMembers);
    ASSERT_NE(random->failure, nullptr);
    // The class of the failure shows that the join was refused, and not the search before it.
    EXPECT_EQ(random->failure->GetMetaClass(),
              MetaClassT<room_message::RoomJoinFailedResponse>::GetInstance());
    Settle();
    ExpectOutside(B());
    // B did nothing else in this test, so its whole history must be empty.
    EXPECT_EQ(B().events, std::vector<std::string>{});
    ExpectInStep(roomId, {&A(), &C()}, &A());
}

INSTANTIATE_TEST_SUITE_P(Protocols, RoomClientsTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test::rooms
