// The server's refusals of a member that does not own the room reach each operation's failure delegate with
// the server's code unchanged and the kit's client category, and change nothing.
#include "NolvaBlueprintFunctionLibrary.h"

#include "plugin/rooms/RoomsTestWorld.h"

#include <functional>
#include <vector>

namespace
{

using namespace nolva::plugin::test;

// Adds nothing to the rooms fixture; it only gives these cases a suite name of their own.
class NolvaFacadeKitCodesTest : public FRoomsTestWorld
{
};

TEST_F(NolvaFacadeKitCodesTest, WhatOnlyTheOwnerMayDoFailsWith5002)
{
    // The kit client creates the room and so owns it, which makes the facade's member, joining
    // next, the one without rights.
    const int64 RoomId = PeerCreatesRoom({{"name", ToObject("Owned")}});
    ASSERT_GT(RoomId, 0);
    Library::JoinRoom(World(), Channel, static_cast<int32>(RoomId), FNolvaPropertyMap(), FString(), false,
                      Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(1));
    ASSERT_EQ(Probe->Calls, std::vector<std::string>{"OnChannel"});
    // The member list fills after the join has succeeded, so the test waits for both members
    // before it looks for the other one.
    ASSERT_TRUE(PumpUntil([&] { return Library::GetCurrentRoomMembers(World(), Channel).Num() == 2; }));
    EXPECT_FALSE(Library::IsRoomOwner(World(), Channel));
    FNolvaRoomMember Owner;
    const FNolvaRoomMember Own = Library::GetCurrentRoomMember(World(), Channel);
    // With two members in the room, the one whose Model is not our own is the owner. It is a real
    // member, so the kick below cannot fail for lack of a target.
    for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World(), Channel))
        if (Member.Model != Own.Model)
            Owner = Member;
    ASSERT_NE(Owner.Model, nullptr);

    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const Case Cases[] = {
        {"SetRoom",
         [&]
         {
             Library::SetRoom(World(), Channel, Properties({{"name", ToObject("Taken")}}),
                              OnChannel<FNolvaRoomSetDelegate>(), Probe->Failure());
         }},
        {"KickRoomMember",
         [&]
         {
             Library::KickRoomMember(World(), Channel, Owner, OnChannel<FNolvaRoomMemberKickDelegate>(),
                                     Probe->Failure());
         }},
        {"DeleteRoom", [&]
         { Library::DeleteRoom(World(), Channel, OnChannel<FNolvaRoomDeleteDelegate>(), Probe->Failure()); }},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.name);
        // PumpAnswers counts what the probe has gathered since it was last cleared, so each case
        // starts from zero and waits for one answer.
        Probe->Calls.clear();
        Probe->Failures.clear();
        C.call();
        EXPECT_TRUE(Probe->Failures.empty()); // the server's answer, not a check of the facade
        ASSERT_TRUE(PumpAnswers(1));
        // Five more frames give a second answer time to arrive, which the exact comparison below
        // would then catch.
        PumpFrames(5);
        EXPECT_EQ(Probe->Calls, std::vector<std::string>{"OnFailure"});
        EXPECT_EQ(Probe->Failures, (std::vector<Failure>{{5002, ENolvaErrorCategory::NolvaClient}}));
    }
    // Read after all three refusals: the name is not Taken, and both sides still count two
    // members.
    EXPECT_EQ(Library::GetCurrentRoom(World(), Channel).Name, FString(TEXT("Owned")));
    EXPECT_EQ(Library::GetCurrentRoomMembers(World(), Channel).Num(), 2);
    ASSERT_NE(Peer.Room(), nullptr);
    EXPECT_EQ(Peer.Context->GetRoom()->GetMembers().size(), 2u);
}

} // namespace
