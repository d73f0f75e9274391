// Room operations through the Blueprint library against the development server, with a plain kit client
// as the other member: what a create sends (fields and custom properties), passwords, full rooms, random
// joins, searches, sets, kicks, deletes, the synchronous reads, and the refusals that send nothing.
#include "plugin/rooms/RoomsTestWorld.h"
#include "plugin/support/ReflectedNames.h"
#include "plugin/support/SentPropertyMaps.h"

#include "client/ingame/object/NetworkObjectManager.h"
#include "client/room/message/RoomCreateMessage.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace nolva::plugin::test;
using nolva::client::core::model::manager::filter::Order;
using nolva::client::core::model::manager::filter::OrderType;
using nolva::client::match::room::model::CustomizableMatchRoomMember;

// A failure is compared as code and category together. These helpers keep apart the codes reported
// with the client category, such as 5010, and those with the plugin's own, such as 201.
constexpr Failure Client(int32 Code) { return {Code, ENolvaErrorCategory::NolvaClient}; }
constexpr Failure Plugin(int32 Code) { return {Code, ENolvaErrorCategory::NolvaUESDK}; }

// The cast accepts exactly the int kind. A null, a string or a wider number gives -1, which no
// test here expects as a value.
int IntOf(const ObjectPtr& Value)
{
    const auto* Number = dynamic_cast<const nolva::net::object::NumberImpl<int, 4, -5>*>(Value.get());
    return Number ? Number->m_value : -1;
}

// Adds nothing to the rooms fixture; it only names the suite.
class NolvaFacadeRoomsTest : public FRoomsTestWorld
{
};

// Names of the room's fields set the fields; every other name, "properties" and a member's "capacity"
// among them, arrives as a custom property. The kit member sees both; the facade's reads give them back.
TEST_F(NolvaFacadeRoomsTest, ACreatedRoomCarriesItsFieldsAndCustomProperties)
{
    // Of the room's five names, three are fields, and colour and properties are custom. Of the
    // member's three, only name is a field, so capacity 2 must not be mistaken for the room's
    // capacity of 4.
    CreateRoom(Properties({{"name", ToObject("Arena")},
                           {"capacity", ToObject(4)},
                           {"stringKey", ToObject("eu")},
                           {"colour", ToObject("blue")},
                           {"properties", ToObject(7)}}),
               Properties({{"name", ToObject("Ada")}, {"capacity", ToObject(2)}, {"level", ToObject(3)}}));
    EXPECT_EQ(Probe->Channels, std::vector<int32>{Channel});
    EXPECT_TRUE(Library::IsRoomOwner(World(), Channel));

    const FNolvaRoom Room = Library::GetCurrentRoom(World(), Channel);
    EXPECT_EQ(Room.Name, Text("Arena"));
    EXPECT_EQ(Room.Capacity, 4);
    EXPECT_EQ(Room.MemberCount, 1);
    EXPECT_EQ(Room.StringKey, Text("eu"));
    ASSERT_NE(Room.Model, nullptr);

    // The join needs the room's key, which is taken from the kit room behind the facade's struct.
    PeerJoins(Room.Model->m_primaryKey);
    ASSERT_NE(Peer.Room(), nullptr) << "join failed with " << Peer.LastFailure;
    const auto Seen = Peer.Room();
    ASSERT_NE(Seen->m_name, nullptr);
    EXPECT_EQ(Seen->m_name->m_value, "Arena");
    EXPECT_EQ(Seen->m_capacity, 4);
    EXPECT_EQ(Seen->m_stringKey, "eu");
    // Exactly two: a field name that also leaked into the custom properties would make it more.
    ASSERT_EQ(Seen->m_properties.size(), 2u);
    EXPECT_EQ(StringOf(Seen->m_properties.at("colour")), "blue");
    EXPECT_EQ(IntOf(Seen->m_properties.at("properties")), 7);

    // The kit member's own context holds both members in a map, so the facade's member is picked
    // by its name and not by its position.
    std::shared_ptr<CustomizableMatchRoomMember> Ada;
    for (const auto& [Uid, Member] : Peer.Context->GetRoom()->GetMembers())
        if (auto Match = std::static_pointer_cast<CustomizableMatchRoomMember>(Member);
            Match->m_name == "Ada")
            Ada = Match;
    ASSERT_NE(Ada, nullptr);
    // The name has been taken out as a field, which leaves capacity and level.
    ASSERT_EQ(Ada->m_properties.size(), 2u);
    EXPECT_EQ(IntOf(Ada->m_properties.at("capacity")), 2);
    EXPECT_EQ(IntOf(Ada->m_properties.at("level")), 3);

    // The kit member's arrival reaches the facade's member map.
    ASSERT_TRUE(PumpUntil([&] { return Library::GetCurrentRoomMembers(World(), Channel).Num() == 2; }));
    // The own member is read on its own, and its RoomId must match the Id of the room read before
    // the second member came.
    const FNolvaRoomMember Own = Library::GetCurrentRoomMember(World(), Channel);
    EXPECT_EQ(Own.Name, Text("Ada"));
    EXPECT_EQ(Own.RoomId, Room.Id);
    for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World(), Channel))
    {
        // The lookup must lead to the same kit member as the list does, not to an equal copy: the
        // Model pointers are compared.
        const FNolvaRoomMember Found = Library::GetCurrentRoomMemberById(World(), Channel, Member.Id);
        EXPECT_EQ(Found.Model, Member.Model);
        EXPECT_EQ(Found.Name, Member.Name);
    }
    // An id that belongs to neither member gives a default struct, with Id 0, no name and no
    // Model, and not an error.
    const FNolvaRoomMember Nobody = Library::GetCurrentRoomMemberById(World(), Channel, Own.Id + 1000);
    EXPECT_EQ(Nobody.Id, 0);
    EXPECT_TRUE(Nobody.Name.IsEmpty());
    EXPECT_EQ(Nobody.Model, nullptr);
}

// The room's and the member's maps as the create request carries them: reserved names at the top, all
// others inside "properties", which is there also when empty.
TEST_F(NolvaFacadeRoomsTest, ACreateRequestCarriesReservedNamesAsFieldsAndTheRestAsCustomProperties)
{
    struct Case
    {
        const char* name;
        FNolvaPropertyMap room;
        FNolvaPropertyMap member;
        std::vector<std::string> roomFields, roomCustom, memberFields, memberCustom;
    };
    // In the second row "properties" is expected twice: as the field that holds the custom values
    // and, since the caller used that name too, as one of the values inside it. The lists are
    // compared in order, so the names stand as Sent returns them, here alphabetically.
    const Case Cases[] = {
        {"empty maps", FNolvaPropertyMap(), FNolvaPropertyMap(), {"properties"}, {}, {"properties"}, {}},
        {"reserved and custom",
         Properties({{"capacity", ToObject(4)},
                     {"key8", ToObject(1.5)},
                     {"password", ToObject("pw")},
                     {"properties", ToObject(1)},
                     {"zone", ToObject("eu")}}),
         Properties({{"capacity", ToObject(2)}, {"name", ToObject("Ada")}}),
         {"capacity", "key8", "password", "properties"},
         {"properties", "zone"},
         {"name", "properties"},
         {"capacity"}},
    };
    // These local vectors hide the fixture's Rooms, the search probe that other tests use.
    std::vector<FSentMap> Rooms, Members;
    // The observer is also given other messages, the connection's among them, so the cast picks
    // out the create requests. Both vectors grow together, which lets one size check cover both
    // indexes below.
    Server->SetMessageObserver(
        [&](const auto&, const ObjectPtr& Message)
        {
            if (const auto* Create =
                    dynamic_cast<const nolva::client::room::message::RoomCreateMessage*>(Message.get()))
            {
                Rooms.push_back(Sent(Create->m_properties));
                Members.push_back(Sent(Create->m_roomMemberProperties));
            }
        });
    // Each row gets a channel of its own, because a channel that already has a room refuses
    // another create with 201.
    int32 ChannelId = 10;
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(c.name);
        // Connecting also clears the probe, so each row can wait for one answer and compare the
        // whole list of calls.
        ConnectChannel(ChannelId);
        Library::CreateRoom(World(), ChannelId, c.room, c.member, false, Opened(), Probe->Failure());
        ASSERT_TRUE(PumpAnswers(1));
        ASSERT_EQ(Probe->Calls, std::vector<std::string>{"OnChannel"});
        ASSERT_EQ(Rooms.size(), 1u);
        EXPECT_EQ(Rooms[0].fields, c.roomFields);
        EXPECT_EQ(Rooms[0].custom, c.roomCustom);
        EXPECT_EQ(Members[0].fields, c.memberFields);
        EXPECT_EQ(Members[0].custom, c.memberCustom);
        // Emptied for the next row, which again expects exactly one request at index 0.
        Rooms.clear();
        Members.clear();
        ++ChannelId;
    }
}

TEST_F(NolvaFacadeRoomsTest, PasswordsAndFullRoomsRefuseJoinsWithTheServersCodes)
{
    const int64 Locked = PeerCreatesRoom({{"password", ToObject("pw")}, {"capacity", ToObject(4)}});
    ASSERT_GT(Locked, 0);
    // The same room and channel are used for the wrong and the right password, so the password is
    // the only difference between the 5008 and the success.
    Library::JoinRoom(World(), Channel, static_cast<int32>(Locked), FNolvaPropertyMap(), Text("wrong"), false,
                      Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(1));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(5008)});
    Library::JoinRoom(World(), Channel, static_cast<int32>(Locked), FNolvaPropertyMap(), Text("pw"), false,
                      Opened(), Probe->Failure());
    // The count includes the refusal before it: one failure and one success make two.
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Calls.back(), "OnChannel");
    EXPECT_FALSE(Library::IsRoomOwner(World(), Channel));
    EXPECT_EQ(Library::GetCurrentRoom(World(), Channel).Id, static_cast<int32>(Locked));

    // A room of one: the kit member's own.
    Peer.Context->Leave(nullptr, nullptr, nullptr);
    // The creator takes the only place, so the room is full as soon as it exists.
    const int64 Full = PeerCreatesRoom({{"capacity", ToObject(1)}});
    // Channel still holds the locked room, so a join there would end in 201 and never meet the
    // full room. A second channel gets the server's answer.
    ConnectChannel(2);
    Library::JoinRoom(World(), 2, static_cast<int32>(Full), FNolvaPropertyMap(), FString(), false, Opened(),
                      Probe->Failure());
    ASSERT_TRUE(PumpAnswers(1)); // connecting the channel cleared the probe
    EXPECT_EQ(Probe->Failures.back(), Client(5003));
}

TEST_F(NolvaFacadeRoomsTest, ARandomJoinTakesAMatchingJoinableRoomOrReportsNoneAvailable)
{
    // Builds the condition that a room's name equals the given one; the joins below differ only in
    // that name.
    const auto Named = [](const char* Name)
    { return FNolvaCondition{ConditionBuilder::Create()->Where("name")->Equals(ToObject(Name))->Build()}; };
    // No room exists yet, so even the empty condition, which asks for nothing, ends in 5010.
    Library::JoinRandomRoom(World(), Channel, FNolvaCondition(), FNolvaPropertyMap(), false, Opened(),
                            Probe->Failure());
    ASSERT_TRUE(PumpAnswers(1));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(5010)});

    const int64 RoomId = PeerCreatesRoom(
        {{"name", ToObject("Open")}, {"capacity", ToObject(3)}, {"isJoinable", ToObject(true)}});
    // A joinable room with free places exists now, but its name does not match. The caller gets
    // the same 5010 as with no rooms at all.
    Library::JoinRandomRoom(World(), Channel, Named("Closed"), FNolvaPropertyMap(), false, Opened(),
                            Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Failures.back(), Client(5010));

    // The third answer is the success. The member map travels with a random join too, so the name
    // Rand is on the member afterwards.
    Library::JoinRandomRoom(World(), Channel, Named("Open"), Properties({{"name", ToObject("Rand")}}), false,
                            Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(3));
    EXPECT_EQ(Probe->Calls.back(), "OnChannel");
    EXPECT_EQ(Library::GetCurrentRoom(World(), Channel).Id, static_cast<int32>(RoomId));
    EXPECT_EQ(Library::GetCurrentRoomMember(World(), Channel).Name, Text("Rand"));
}

TEST_F(NolvaFacadeRoomsTest, SearchesSelectOrderAndPageTheRooms)
{
    // Keys 1 to 3; the room with key 3 is full (capacity 1).
    for (int Key = 1; Key <= 3; ++Key)
        PeerCreatesRoom(
            {{"key1", ToObject(static_cast<double>(Key))}, {"capacity", ToObject(Key == 3 ? 1 : 4)}});
    // The loop drops the ids it gets back, so this is the check that all three creates went
    // through before any search relies on them.
    ASSERT_EQ(Peer.Contexts.size(), 3u);
    const FNolvaCondition AboveOne{
        ConditionBuilder::Create()->Where("key1")->GreaterThan(ToObject(1.0))->Build()};
    const FNolvaOrder Descending{std::make_shared<Order>("key1", OrderType::Descending)};
    // Turns an answer into its key values in the order received. Keys 1 to 3 are exact as float,
    // so they can be compared for equality.
    const auto Keys = [](const TArray<FNolvaRoom>& Found)
    {
        std::vector<float> Result;
        for (const FNolvaRoom& Room : Found)
            Result.push_back(Room.Key1);
        return Result;
    };
    struct Case
    {
        const char* name;
        bool joinable;
        int32 limit;
        int32 offset;
        FNolvaCondition condition;
        FNolvaOrder order;
        std::vector<float> keys;
    };
    // Descending order is 3, 2, 1. Limit 1 with offset 1 skips the 3 and stops after the 2. The
    // joinable searches drop 3 because that room is full, so together with the condition above 1
    // only 2 is left.
    const Case Cases[] = {
        {"all, descending", false, 10, 0, FNolvaCondition(), Descending, {3, 2, 1}},
        {"a condition", false, 10, 0, AboveOne, Descending, {3, 2}},
        {"a page", false, 1, 1, FNolvaCondition(), Descending, {2}},
        {"joinable only", true, 10, 0, FNolvaCondition(), Descending, {2, 1}},
        {"joinable and a condition", true, 10, 0, AboveOne, FNolvaOrder(), {2}},
        {"nothing matches",
         false,
         10,
         0,
         FNolvaCondition{ConditionBuilder::Create()->Where("key1")->Equals(ToObject(9.0))->Build()},
         FNolvaOrder(),
         {}},
    };
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(c.name);
        // The search answers pile up over the rows, so a new one is recognised by the count
        // growing.
        const size_t Before = Rooms->Answers.size();
        if (c.joinable)
            Library::SearchJoinableRoom(World(), Channel, c.limit, c.offset, c.condition, c.order,
                                        Rooms->Delegate(), Probe->Failure());
        else
            Library::SearchRoom(World(), Channel, c.limit, c.offset, c.condition, c.order, Rooms->Delegate(),
                                Probe->Failure());
        // A failure ends the wait as well. The next line then reports its code instead of the test
        // running into a timeout.
        ASSERT_TRUE(PumpUntil([&] { return Rooms->Answers.size() > Before || !Probe->Failures.empty(); }));
        ASSERT_TRUE(Probe->Failures.empty()) << Probe->Failures.front().first;
        std::vector<float> Found = Keys(Rooms->Answers.back());
        // Without an order the rooms may come in any sequence, so they are sorted the way the
        // expected keys are written. With an order they are compared as received.
        if (c.order.Order == nullptr)
            std::sort(Found.begin(), Found.end(), std::greater<>());
        EXPECT_EQ(Found, c.keys);
        for (const FNolvaRoom& Room : Rooms->Answers.back())
            EXPECT_NE(Room.Model, nullptr);
    }
}

// Both sets travel as fields and custom properties; the kit member sees the merged room and member.
TEST_F(NolvaFacadeRoomsTest, SetsChangeTheRoomAndTheMemberForEveryone)
{
    // The colour is set here and never again, so that its survival after the later set can be
    // checked.
    CreateRoom(Properties({{"name", ToObject("Before")}, {"colour", ToObject("blue")}}));
    PeerJoins(Library::GetCurrentRoom(World(), Channel).Model->m_primaryKey);
    ASSERT_NE(Peer.Room(), nullptr);

    // Both sets go out without waiting for each other, while the room has a second member who must
    // hear of both.
    Library::SetRoom(World(), Channel, Properties({{"name", ToObject("After")}, {"mode", ToObject("ctf")}}),
                     OnChannel<FNolvaRoomSetDelegate>(), Probe->Failure());
    Library::SetRoomMember(World(), Channel, Properties({{"name", ToObject("Bea")}, {"level", ToObject(4)}}),
                           OnChannel<FNolvaRoomMemberSetDelegate>(), Probe->Failure());
    // Three answers: the create inside the helper, the room set and the member set.
    ASSERT_TRUE(PumpAnswers(3));
    EXPECT_EQ(Probe->Calls, (std::vector<std::string>{"OnChannel", "OnChannel", "OnChannel"}));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{Channel, Channel, Channel}));

    // Our own success does not mean that the other member has heard of the change, so the peer's
    // copy is polled. The name and the custom property are awaited together, and the name is
    // checked for null before it is read.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            const auto Seen = Peer.Room();
            return Seen && Seen->m_name && Seen->m_name->m_value == "After" &&
                   Seen->m_properties.count("mode");
        }));
    // A set merges: colour was not among the names sent and is still there.
    EXPECT_EQ(StringOf(Peer.Room()->m_properties.at("colour")), "blue");
    const FNolvaRoom Own = Library::GetCurrentRoom(World(), Channel);
    EXPECT_EQ(Own.Name, Text("After"));
    // The two are colour from the create and mode from the set; the name counts as a field.
    EXPECT_EQ(Own.Properties.Get().size(), 2u);

    // Looks through the peer's members anew at each call and gives null until the new name has
    // arrived, so it serves both as the wait and as the access.
    const auto Bea = [&]() -> std::shared_ptr<CustomizableMatchRoomMember>
    {
        for (const auto& [Uid, Member] : Peer.Context->GetRoom()->GetMembers())
            if (auto Match = std::static_pointer_cast<CustomizableMatchRoomMember>(Member);
                Match->m_name == "Bea")
                return Match;
        return nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return Bea() != nullptr; }));
    EXPECT_EQ(IntOf(Bea()->m_properties.at("level")), 4);
    EXPECT_EQ(Library::GetCurrentRoomMember(World(), Channel).Name, Text("Bea"));
}

TEST_F(NolvaFacadeRoomsTest, TheOwnerKicksAMemberAndAMemberWithoutItsKitMemberFailsAtOnce)
{
    CreateRoom(FNolvaPropertyMap());
    PeerJoins(Library::GetCurrentRoom(World(), Channel).Model->m_primaryKey);
    ASSERT_TRUE(PumpUntil([&] { return Library::GetCurrentRoomMembers(World(), Channel).Num() == 2; }));

    // Taken after the join has settled, so any growth of the counter would come from the refused
    // kick. The local name hides the helper Sent that the create test uses.
    const size_t Sent = Requests;
    Library::KickRoomMember(World(), Channel, FNolvaRoomMember(), OnChannel<FNolvaRoomMemberKickDelegate>(),
                            Probe->Failure());
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(5005)}); // before the call returns
    // A request sent with a delay would show within these frames.
    PumpFrames(10);
    EXPECT_EQ(Requests, Sent);

    // The peer is found by its name, Kit, and the kick uses the struct as the list gives it, with
    // its kit member in Model.
    FNolvaRoomMember Other;
    for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World(), Channel))
        if (Member.Name == Text("Kit"))
            Other = Member;
    ASSERT_NE(Other.Model, nullptr);
    // The same call as before, now with a Model, which alone decides between the 5005 at once and
    // a request to the server.
    Library::KickRoomMember(World(), Channel, Other, OnChannel<FNolvaRoomMemberKickDelegate>(),
                            Probe->Failure());
    ASSERT_TRUE(PumpAnswers(3)); // the create, the refusal, the kick
    ASSERT_EQ(Probe->Calls.back(), "OnChannel");
    ASSERT_TRUE(PumpUntil([&] { return Peer.Context->GetRoomId() == -1; })); // the kit member's room ended
    // The kicked member and the remaining one learn of the kick separately, so each side gets its
    // own wait.
    ASSERT_TRUE(PumpUntil([&] { return Library::GetCurrentRoomMembers(World(), Channel).Num() == 1; }));
}

// After a delete (or a leave) the kit invalidates the context and the channel loses it: the reads give
// defaults, room operations report 202, and the connection stays for the next room.
TEST_F(NolvaFacadeRoomsTest, ADeletedOrLeftRoomLeavesTheChannelWithItsConnection)
{
    struct Case
    {
        const char* name;
        bool remove;
    };
    // Both rows use the same channel. The second create succeeds only if the channel was really
    // freed by the delete while its connection stayed.
    for (const Case& c : {Case{"delete", true}, Case{"leave", false}})
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the two answers awaited below are this row's create and its
        // delete or leave.
        Probe->Calls.clear();
        Probe->Failures.clear();
        CreateRoom(Properties({{"name", ToObject("Doomed")}}));
        if (c.remove)
            Library::DeleteRoom(World(), Channel, OnChannel<FNolvaRoomDeleteDelegate>(), Probe->Failure());
        else
            Library::LeaveRoom(World(), Channel, OnChannel<FNolvaRoomLeaveDelegate>(), Probe->Failure());
        ASSERT_TRUE(PumpAnswers(2));
        EXPECT_EQ(Probe->Calls.back(), "OnChannel");
        // The success delegate may run while the channel still has its context, so the reads below
        // wait until it is gone.
        ASSERT_TRUE(
            PumpUntil([&] { return GetNetworkFacadeInstance()->GetRoomContext(Channel) == nullptr; }));
        EXPECT_TRUE(Library::GetCurrentRoom(World(), Channel).Name.IsEmpty());
        EXPECT_TRUE(Library::GetCurrentRoomMembers(World(), Channel).IsEmpty());
        EXPECT_FALSE(Library::IsRoomOwner(World(), Channel));
        // The refusal is checked with no frame in between, because it has to come before the call
        // returns.
        Library::SetRoom(World(), Channel, FNolvaPropertyMap(), OnChannel<FNolvaRoomSetDelegate>(),
                         Probe->Failure());
        EXPECT_EQ(Probe->Failures, std::vector<Failure>{Plugin(202)});
        EXPECT_TRUE(Library::IsRoomServerConnected(World(), Channel));
    }
}

// The closed connection takes the channel's context first: the disconnected listeners hear the channel,
// and a later room operation on it reports 202.
TEST_F(NolvaFacadeRoomsTest, DisconnectingAChannelWithARoomDropsItsContextAndConnection)
{
    // The channel needs a room here: with only a connection there would be no context whose
    // removal could be observed.
    CreateRoom(FNolvaPropertyMap());
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    std::vector<int32> Heard;
    bool ContextGoneFirst = false;
    // The context is looked up inside the listener, at the moment of the call. A check after the
    // wait would pass whichever of the two went first.
    Facade->AddRoomServerDisconnectedListener(
        [&](int32 ChannelId)
        {
            Heard.push_back(ChannelId);
            ContextGoneFirst = Facade->GetRoomContext(ChannelId) == nullptr;
        });
    Library::DisconnectRoomServer(World(), Channel);
    ASSERT_TRUE(PumpUntil([&] { return !Heard.empty(); }));
    // The whole list is compared, so a second call for the same channel would fail as well.
    EXPECT_EQ(Heard, std::vector<int32>{Channel});
    EXPECT_TRUE(ContextGoneFirst);
    EXPECT_FALSE(Library::IsRoomServerConnected(World(), Channel));
    // Two calls on the same dead channel give two codes: the set misses its room and reports 202,
    // the create needs no room and reports the missing connection, 102.
    Library::SetRoom(World(), Channel, FNolvaPropertyMap(), OnChannel<FNolvaRoomSetDelegate>(),
                     Probe->Failure());
    Library::CreateRoom(World(), Channel, FNolvaPropertyMap(), FNolvaPropertyMap(), false, Opened(),
                        Probe->Failure());
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{Plugin(202), Plugin(102)}));
}

// A join that completes on a channel that gained a room meanwhile reports 201 and leaves the joined room,
// so the member is not left in a room nobody can reach.
TEST_F(NolvaFacadeRoomsTest, AJoinTheChannelCannotTakeLeavesTheRoomAndReports201)
{
    // The other room exists before the join is made, and its id is kept to show later that the kit
    // member never left it.
    const int64 KitRoom = PeerCreatesRoom({{"name", ToObject("Theirs")}});
    CreateRoom(Properties({{"name", ToObject("Ours")}}));
    // The condition names the kit member's room. With two rooms on the server, it keeps the join
    // from matching the facade's own room.
    const auto Theirs =
        FNolvaCondition{ConditionBuilder::Create()->Where("name")->Equals(ToObject("Theirs"))->Build()};
    Library::JoinRandomRoom(World(), Channel, Theirs, FNolvaPropertyMap(), false, Opened(), Probe->Failure());
    // The create's success is the first answer and the 201 the second.
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Plugin(201)});
    // The kit member saw the facade's member come and go: its room holds only itself again.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // The count in the room and the list of members are updated separately, so both must
            // be back at one before the test goes on.
            return Peer.Room() && Peer.Room()->m_memberCount == 1 &&
                   Peer.Context->GetRoom()->GetMembers().size() == 1;
        }));
    EXPECT_EQ(Peer.Context->GetRoomId(), KitRoom);
    // The channel keeps the room it had.
    EXPECT_EQ(Library::GetCurrentRoom(World(), Channel).Name, Text("Ours"));
    // Both rooms remain: the leave has ended neither the kit member's room nor the facade's.
    EXPECT_EQ(Server->GetRooms().GetRoomCount(), 2u);
}

// Each refusal comes before the call returns and sends nothing: 201 before 102 for create and join.
TEST_F(NolvaFacadeRoomsTest, RefusalsComeAtOnceInTheirOrderAndSendNothing)
{
    constexpr int32 Bare = 5;      // no connection at all
    constexpr int32 Connected = 6; // a connection, no room
    // Before the create, because connecting clears the probe. The check of the channels at the end
    // counts on the create's entry still being there.
    ConnectChannel(Connected);
    CreateRoom(FNolvaPropertyMap()); // the room of Channel
    // Lets the traffic that follows the create finish before the counter is read.
    PumpFrames(5);
    const size_t Sent = Requests;
    const FNolvaPropertyMap None;
    // A real member, so that the first kick row can fail only for the missing room.
    const FNolvaRoomMember Member = Library::GetCurrentRoomMember(World(), Channel);
    struct Case
    {
        const char* name;
        std::function<void(int32)> call;
        int32 channel;
        Failure expected;
    };
    // The leave, delete, set and kick rows use the channel that has a connection, so the missing
    // room alone explains the 202. The creates, joins and searches need no room and therefore
    // report 102 on the bare channel.
    const Case Cases[] = {
        {"create on a room",
         [&](int32 C) { Library::CreateRoom(World(), C, None, None, false, Opened(), Probe->Failure()); },
         Channel, Plugin(201)},
        {"create without connection",
         [&](int32 C) { Library::CreateRoom(World(), C, None, None, false, Opened(), Probe->Failure()); },
         Bare, Plugin(102)},
        {"join on a room",
         [&](int32 C)
         { Library::JoinRoom(World(), C, 1, None, FString(), false, Opened(), Probe->Failure()); },
         Channel, Plugin(201)},
        {"join without connection",
         [&](int32 C)
         { Library::JoinRoom(World(), C, 1, None, FString(), false, Opened(), Probe->Failure()); },
         Bare, Plugin(102)},
        {"random join without connection",
         [&](int32 C)
         { Library::JoinRandomRoom(World(), C, FNolvaCondition(), None, false, Opened(), Probe->Failure()); },
         Bare, Plugin(102)},
        {"search without connection",
         [&](int32 C)
         {
             Library::SearchRoom(World(), C, 1, 0, FNolvaCondition(), FNolvaOrder(), Rooms->Delegate(),
                                 Probe->Failure());
         },
         Bare, Plugin(102)},
        {"joinable search without connection",
         [&](int32 C)
         {
             Library::SearchJoinableRoom(World(), C, 1, 0, FNolvaCondition(), FNolvaOrder(),
                                         Rooms->Delegate(), Probe->Failure());
         },
         Bare, Plugin(102)},
        {"leave without room",
         [&](int32 C)
         { Library::LeaveRoom(World(), C, OnChannel<FNolvaRoomLeaveDelegate>(), Probe->Failure()); },
         Connected, Plugin(202)},
        {"delete without room",
         [&](int32 C)
         { Library::DeleteRoom(World(), C, OnChannel<FNolvaRoomDeleteDelegate>(), Probe->Failure()); },
         Connected, Plugin(202)},
        {"set without room",
         [&](int32 C)
         { Library::SetRoom(World(), C, None, OnChannel<FNolvaRoomSetDelegate>(), Probe->Failure()); },
         Connected, Plugin(202)},
        {"set member without room",
         [&](int32 C) {
             Library::SetRoomMember(World(), C, None, OnChannel<FNolvaRoomMemberSetDelegate>(),
                                    Probe->Failure());
         },
         Connected, Plugin(202)},
        {"kick without room",
         [&](int32 C) {
             Library::KickRoomMember(World(), C, Member, OnChannel<FNolvaRoomMemberKickDelegate>(),
                                     Probe->Failure());
         },
         Connected, Plugin(202)},
        {"kick without room or kit member",
         [&](int32 C)
         {
             // Both reasons to refuse apply here, no room and no kit member, and 202 wins: the
             // room is checked before the member, whose own code would be 5005.
             Library::KickRoomMember(World(), C, FNolvaRoomMember(),
                                     OnChannel<FNolvaRoomMemberKickDelegate>(), Probe->Failure());
         },
         Connected, Plugin(202)},
    };
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(c.name);
        // Only the failures are cleared. The calls and channels keep growing over all rows, so a
        // success anywhere would still be seen at the end.
        Probe->Failures.clear();
        c.call(c.channel);
        // No frame is pumped between the call and this check, which is what proves that the
        // refusal comes at once.
        EXPECT_EQ(Probe->Failures, std::vector<Failure>{c.expected});
    }
    PumpFrames(10);
    EXPECT_EQ(Requests, Sent);
    // The search delegate must not run either, not even with an empty list.
    EXPECT_TRUE(Rooms->Answers.empty());
    EXPECT_EQ(Probe->Channels, std::vector<int32>{Channel}); // the one create above
}

// A member's Id is its key's low 32 bits, and the lookup by id compares those bits: keys from 2^31 on
// (which a sign-extended compare would miss) find their member.
TEST_F(NolvaFacadeRoomsTest, MembersWithKeysFrom2To31AreFoundByTheirId)
{
    // Two members are needed, one for each of the two keys set below.
    CreateRoom(FNolvaPropertyMap());
    PeerJoins(Library::GetCurrentRoom(World(), Channel).Model->m_primaryKey);
    ASSERT_TRUE(PumpUntil([&] { return Library::GetCurrentRoomMembers(World(), Channel).Num() == 2; }));
    // The keys the facade's room holds, moved to where an int32 no longer reaches.
    const long long Keys[] = {(1LL << 31) + 1, (1LL << 32) + 5};
    // The wait above saw exactly two members, so the index stays within the two keys. Which member
    // gets which key does not matter, because both are checked.
    int Next = 0;
    // Only the facade's local copy is changed, and the map's own keys stay as they were. The
    // lookup must therefore go by the member's key.
    for (const auto& [Uid, Member] :
         GetNetworkFacadeInstance()->GetRoomContext(Channel)->GetRoom()->GetMembers())
        Member->SetPrimaryKey(Keys[Next++]);
    for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World(), Channel))
    {
        SCOPED_TRACE(Member.Model->m_primaryKey);
        // Going through uint32 keeps the low 32 bits, and the second cast reads them as signed:
        // 2^31 + 1 becomes -2147483647 and 2^32 + 5 becomes 5.
        EXPECT_EQ(Member.Id, static_cast<int32>(static_cast<uint32>(Member.Model->m_primaryKey)));
        EXPECT_EQ(Library::GetCurrentRoomMemberById(World(), Channel, Member.Id).Model, Member.Model);
    }
    // 1 is what is left of 2^31 + 1 without its top bit. No member may be found for it, so all 32
    // bits have to take part in the compare.
    EXPECT_EQ(Library::GetCurrentRoomMemberById(World(), Channel, 1).Model, nullptr);
}

// The open listeners hear the new context before the success delegate; one that stops the network leaves
// the delegate of the stopped facade unrun.
TEST_F(NolvaFacadeRoomsTest, ContextOpenListenersRunFirstAndMayStopTheNetwork)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // This vector hides the fixture's Opened(), which is why the later create has to write
    // this->Opened().
    std::vector<int32> Opened;
    bool Stop = false;
    // One listener serves both halves of the test. While Stop is false it only checks the order;
    // once it is true it also ends the network from inside the callback.
    Facade->AddRoomContextOpenListener(
        [&](int32 ChannelId, const auto& Context)
        {
            // The channel already has its context when the listeners run, so a listener may use
            // the facade to reach it.
            EXPECT_EQ(Facade->GetRoomContext(ChannelId), Context);
            EXPECT_TRUE(Probe->Calls.empty());
            Opened.push_back(ChannelId);
            if (Stop)
                Library::StopNolvaNetwork(World());
        });
    CreateRoom(FNolvaPropertyMap());
    EXPECT_EQ(Opened, std::vector<int32>{Channel});

    // Connected while the network still runs. It also clears the probe, so the first create's
    // success does not disturb the check for no calls.
    ConnectChannel(2);
    Stop = true;
    Library::CreateRoom(World(), 2, FNolvaPropertyMap(), FNolvaPropertyMap(), false, this->Opened(),
                        Probe->Failure());
    // The wait is for the listener, because no delegate will run that PumpAnswers could count.
    ASSERT_TRUE(PumpUntil([&] { return Opened.size() == 2; }));
    // Time for a delegate that was still queued to run, which would then show in the calls.
    PumpFrames(10);
    EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);
    EXPECT_TRUE(Probe->Calls.empty());
}

// pauseNetworkObjects becomes the new context's deferred instantiation, for creates and joins alike.
TEST_F(NolvaFacadeRoomsTest, PauseNetworkObjectsStartsTheNewContextPaused)
{
    // The join needs a room of somebody else; its properties do not matter.
    const int64 KitRoom = PeerCreatesRoom({});
    ConnectChannel(2);
    // The create asks for a pause and the join does not. With the two on different channels, the
    // flag is seen to belong to one context and not to the whole facade.
    Library::CreateRoom(World(), Channel, FNolvaPropertyMap(), FNolvaPropertyMap(), true, Opened(),
                        Probe->Failure());
    Library::JoinRoom(World(), 2, static_cast<int32>(KitRoom), FNolvaPropertyMap(), FString(), false,
                      Opened(), Probe->Failure());
    // The answers may come in either order, so they are counted together and any failure is ruled
    // out afterwards.
    ASSERT_TRUE(PumpAnswers(2));
    ASSERT_TRUE(Probe->Failures.empty());
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    // ASSERTs, because the contexts are dereferenced right below.
    ASSERT_NE(Facade->GetRoomContext(Channel), nullptr);
    ASSERT_NE(Facade->GetRoomContext(2), nullptr);
    EXPECT_TRUE(Facade->GetRoomContext(Channel)->GetNetworkObjectManager()->IsDeferringInstantiation());
    EXPECT_FALSE(Facade->GetRoomContext(2)->GetNetworkObjectManager()->IsDeferringInstantiation());
    // Two channels, two rooms.
    EXPECT_NE(Library::GetCurrentRoom(World(), Channel).Id, Library::GetCurrentRoom(World(), 2).Id);
}

// A request in flight when the room server drops fails once, with the kit's connection code.
TEST_F(NolvaFacadeRoomsTest, ARequestInFlightWhenTheServerDropsFailsOnce)
{
    CreateRoom(FNolvaPropertyMap());
    Library::SetRoom(World(), Channel, Properties({{"name", ToObject("Late")}}),
                     OnChannel<FNolvaRoomSetDelegate>(), Probe->Failure());
    // No frame is pumped after the set, so its answer cannot have been handled when the connection
    // goes.
    Server->DropConnections();
    ASSERT_TRUE(PumpAnswers(2));
    // The frames after the failure give a second report of the same request time to show up.
    PumpFrames(20);
    ASSERT_EQ(Probe->Failures.size(), 1u);
    EXPECT_EQ(Probe->Failures.front(), Client(11)); // a room context reports with the client category
    // The create's success and the one failure. The set's success delegate must not run as well.
    EXPECT_EQ(Probe->Calls.size(), 2u);
    EXPECT_EQ(GetNetworkFacadeInstance()->GetRoomContext(Channel), nullptr);
}

// Without a facade every room function does nothing and the reads give their defaults.
TEST(NolvaLibraryRoomsBeforeInitialisationTest, NothingHappensAndReadsGiveDefaults)
{
    // The project must outlive the game that runs from its directory, so it is declared first.
    nolva::platform::engine::test::FTestProject Project;
    nolva::platform::engine::FHeadlessGame Game(Project.Dir());
    UWorld* World = Game.StartWorld();
    // The premise of the test: the world is running, but nothing has started the network.
    ASSERT_EQ(GetNetworkFacadeInstance(), nullptr);
    UNolvaDelegateProbe* Probe = NewObject<UNolvaDelegateProbe>(GetTransientPackage());
    const FNolvaPropertyMap None;
    // One bound delegate serves the create and both joins, since none of them may run it.
    const auto Opened = Probe->Bind<FNolvaRoomContextOpenDelegate>("OnChannel");
    Library::CreateRoom(World, 1, None, None, false, Opened, Probe->Failure());
    Library::JoinRoom(World, 1, 1, None, FString(), false, Opened, Probe->Failure());
    Library::JoinRandomRoom(World, 1, FNolvaCondition(), None, false, Opened, Probe->Failure());
    // The search delegate is left unbound; a refusal would still reach the probe through its
    // failure delegate.
    Library::SearchRoom(World, 1, 1, 0, FNolvaCondition(), FNolvaOrder(), FNolvaRoomSearchDelegate(),
                        Probe->Failure());
    Library::SearchJoinableRoom(World, 1, 1, 0, FNolvaCondition(), FNolvaOrder(), FNolvaRoomSearchDelegate(),
                                Probe->Failure());
    Library::LeaveRoom(World, 1, Probe->Bind<FNolvaRoomLeaveDelegate>("OnChannel"), Probe->Failure());
    Library::DeleteRoom(World, 1, Probe->Bind<FNolvaRoomDeleteDelegate>("OnChannel"), Probe->Failure());
    Library::SetRoom(World, 1, None, Probe->Bind<FNolvaRoomSetDelegate>("OnChannel"), Probe->Failure());
    Library::SetRoomMember(World, 1, None, Probe->Bind<FNolvaRoomMemberSetDelegate>("OnChannel"),
                           Probe->Failure());
    Library::KickRoomMember(World, 1, FNolvaRoomMember(),
                            Probe->Bind<FNolvaRoomMemberKickDelegate>("OnChannel"), Probe->Failure());
    // Failures are recorded among the calls too, so an empty list means that neither success nor
    // failure was reported. Unlike a missing connection or room, a missing facade is silent.
    EXPECT_TRUE(Probe->Calls.empty());
    // True is merely the struct's default and no sign of a room. The null Model is what tells a
    // caller that there is none.
    EXPECT_TRUE(Library::GetCurrentRoom(World, 1).IsJoinable);
    EXPECT_EQ(Library::GetCurrentRoom(World, 1).Model, nullptr);
    EXPECT_EQ(Library::GetCurrentRoomMember(World, 1).Model, nullptr);
    // 0 is also the Id of a default member, and asking for it still leads to no kit member.
    EXPECT_EQ(Library::GetCurrentRoomMemberById(World, 1, 0).Model, nullptr);
    EXPECT_TRUE(Library::GetCurrentRoomMembers(World, 1).IsEmpty());
    EXPECT_FALSE(Library::IsRoomOwner(World, 1));
}

} // namespace

namespace
{

// The room-operation functions as Blueprint assets bind to them: callable, pins in order.
TEST(NolvaLibraryRoomPinsTest, RoomOperationsAreCallableWithTheirPinsInOrder)
{
    const std::vector<std::string> Delegates = {"successCallback", "failureCallback"};
    // Wraps the pins written in a row with those shared by many: {channelId} with Delegates
    // becomes WorldContextObject, channelId, successCallback, failureCallback. Pins is taken by
    // value, so the caller's list is not changed.
    auto With = [](std::vector<std::string> Pins, const std::vector<std::string>& More)
    {
        Pins.insert(Pins.begin(), "WorldContextObject");
        Pins.insert(Pins.end(), More.begin(), More.end());
        return Pins;
    };
    struct Case
    {
        const char* function;
        std::vector<std::string> pins;
    };
    // The operations end in the two delegates and the reads in ReturnValue. Assets refer to pins
    // by name, so a renamed parameter breaks graphs even where the C++ callers still compile.
    const Case Cases[] = {
        {"CreateRoom",
         With({"channelId", "roomProperties", "memberProperties", "pauseNetworkObjects"}, Delegates)},
        {"DeleteRoom", With({"channelId"}, Delegates)},
        {"GetCurrentRoom", With({"channelId", "ReturnValue"}, {})},
        {"GetCurrentRoomMember", With({"channelId", "ReturnValue"}, {})},
        {"GetCurrentRoomMemberById", With({"channelId", "memberId", "ReturnValue"}, {})},
        {"GetCurrentRoomMembers", With({"channelId", "ReturnValue"}, {})},
        {"IsRoomOwner", With({"channelId", "ReturnValue"}, {})},
        {"JoinRandomRoom",
         With({"channelId", "condition", "memberProperties", "pauseNetworkObjects"}, Delegates)},
        {"JoinRoom",
         With({"channelId", "roomId", "memberProperties", "password", "pauseNetworkObjects"}, Delegates)},
        {"KickRoomMember", With({"channelId", "member"}, Delegates)},
        {"LeaveRoom", With({"channelId"}, Delegates)},
        {"SearchJoinableRoom", With({"channelId", "limit", "offset", "condition", "order"}, Delegates)},
        {"SearchRoom", With({"channelId", "limit", "offset", "condition", "order"}, Delegates)},
        {"SetRoom", With({"channelId", "roomProperties"}, Delegates)},
        {"SetRoomMember", With({"channelId", "memberProperties"}, Delegates)},
    };
    for (const Case& c : Cases)
    {
        ExpectCallableLibraryFunction(c.function, c.pins);
    }
}

} // namespace
