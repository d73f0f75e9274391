// A racer shared between two game instances through the development server: the member that spawns it owns
// it, the other member gets a hidden copy that switches on when its replica attaches, follows the owner's
// replicated variables and goes when the owner destroys it or leaves. A is this test, B a
// nolva-test-instance.
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

class RacerReplicationTest : public FTwoProcessWorld
{
protected:
    static FTestInstance::FMatch Variable(const std::string& Id, const std::string& Name,
                                          const std::string& Value)
    {
        return [=](const FInstanceLine& L) {
            return L.Name == "variable" && L.Get("id") == Id && L.Get("name") == Name &&
                   L.Get("value") == Value;
        };
    }
    // The "notify" lines among Lines, as "<laps>/<count>".
    static std::vector<std::string> Notifies(const std::vector<FInstanceLine>& Lines)
    {
        std::vector<std::string> Found;
        for (const FInstanceLine& L : Lines)
            if (L.Name == "notify")
                Found.push_back(L.Get("laps").value_or("?") + "/" + L.Get("count").value_or("?"));
        return Found;
    }
};

// A's frames while it waits on B are what send A's racer: a step ticks A's world once.
TEST_F(RacerReplicationTest, AStepIsOneFrameOfA)
{
    ASSERT_NE(Initialize(), nullptr);
    const int64 Before = Game->GetFrameCount();
    Step();
    EXPECT_EQ(Game->GetFrameCount(), Before + 1);
    Step();
    EXPECT_EQ(Game->GetFrameCount(), Before + 2);
}

// A owns the racer; B's copy is hidden and tagged when its replica attaches, visible after, carries A's
// member id and the replica's values, follows A's sets, calls "OnRep_Laps" once for each batch that holds
// "Laps" (and not for one that holds only "Tint"), and goes when A destroys the racer.
TEST_F(RacerReplicationTest, ARacerReachesBAsAHiddenCopyThatFollowsItsVariables)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    const int32 AId = Library::GetCurrentRoomMember(World(), Channel).Id;

    AActor* Racer = content::SpawnRacer(World(), Channel);
    ASSERT_NE(Racer, nullptr);
    // Set after the create request took the racer's values, before its replica exists: the first batch
    // after the replica brings them (the table's first step only waits for them).
    ASSERT_TRUE(content::SetRacerVariable(Racer, "Laps", "2"));
    ASSERT_TRUE(content::SetRacerVariable(Racer, "Tint", "deep red"));
    UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Racer);
    ASSERT_NE(Replicator, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
    EXPECT_TRUE(Replicator->GetIsOwnerAndReplicating());
    const std::string Id = std::to_string(Replicator->GetNetworkId().NumericId);

    // The replica's properties are a batch that holds "Laps": the copy's notify runs once for them, before
    // the replica attaches.
    const auto Made = LinesUntil(*B, [&](const FInstanceLine& L) { return L.Name == "copy"; });
    ASSERT_FALSE(Made.empty());
    EXPECT_EQ(Notifies(Made), std::vector<std::string>{"0/1"});
    const FInstanceLine& Copy = Made.back();
    EXPECT_EQ(Copy.Get("id"), Id);
    EXPECT_EQ(Copy.Get("owner"), std::to_string(AId));
    EXPECT_EQ(Copy.Get("hidden"), "1");
    EXPECT_EQ(Copy.Get("tagged"), "1");
    const auto Start = LinesUntil(*B, [&](const FInstanceLine& L) { return L.Name == "copy-enabled"; });
    ASSERT_FALSE(Start.empty());
    EXPECT_EQ(Start.back().Get("id"), Id);
    EXPECT_EQ(Start.back().Get("hidden"), "0");
    for (const FInstanceLine& L : Start)
    {
        if (L.Name == "variable")
        {
            EXPECT_EQ(L.Get("value"), L.Get("name") == "Laps" ? "0" : "") << L.Format();
        }
        EXPECT_NE(L.Name, "notify") << L.Format();
    }

    const struct Step
    {
        const char* Laps;
        const char* Tint;
        std::vector<std::string> Notifies;
    } Steps[] = {
        {"2", "deep red", {"2/2"}}, {"3", "blue", {"3/3"}}, {nullptr, "green lap", {}},
        {"4", nullptr, {"4/4"}},    {"-7", "", {"-7/5"}},
    };
    for (const Step& S : Steps)
    {
        SCOPED_TRACE(std::string(S.Laps ? S.Laps : "-") + " " + (S.Tint ? S.Tint : "-"));
        ASSERT_TRUE(S.Laps == nullptr || content::SetRacerVariable(Racer, "Laps", S.Laps));
        ASSERT_TRUE(S.Tint == nullptr || content::SetRacerVariable(Racer, "Tint", S.Tint));
        // Both variables of one step go in one batch; the second of them to arrive ends the step.
        std::vector<FInstanceLine> Seen;
        bool bLaps = S.Laps == nullptr;
        bool bTint = S.Tint == nullptr;
        while (!bLaps || !bTint)
        {
            const auto More = LinesUntil(*B,
                                         [&](const FInstanceLine& L) {
                                             return (!bLaps && Variable(Id, "Laps", S.Laps)(L)) ||
                                                    (!bTint && Variable(Id, "Tint", S.Tint)(L));
                                         });
            ASSERT_FALSE(More.empty());
            (More.back().Get("name") == "Laps" ? bLaps : bTint) = true;
            Seen.insert(Seen.end(), More.begin(), More.end());
        }
        EXPECT_EQ(Notifies(Seen), S.Notifies);
    }

    Racer->Destroy();
    const auto Gone = LinesUntil(*B, [&](const FInstanceLine& L) { return L.Name == "copy-gone"; });
    ASSERT_FALSE(Gone.empty());
    EXPECT_EQ(Gone.back().Get("id"), Id);
    EXPECT_EQ(Gone.back().Get("destroy-event"), "1");
    EXPECT_TRUE(Notifies(Gone).empty());

    ExpectCleanQuit(*B);
}

// The other way round: B's racer reaches A as a copy, B's set arrives with one notify, and B's leave
// removes A's copy.
TEST_F(RacerReplicationTest, BsRacerReachesAAndGoesWhenBLeaves)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    const int32 BId = MeetB(B);
    ASSERT_NE(BId, 0);
    const auto Spawned = Command(*B, {"spawn", std::to_string(Channel)}, "spawned");
    ASSERT_TRUE(Spawned);
    EXPECT_EQ(Spawned->Get("channel"), std::to_string(Channel));
    const std::string Id = Spawned->Get("id").value_or("-1");

    UNolvaReplicatorComponent* Replicator = WaitForCopyInA(Id);
    ASSERT_NE(Replicator, nullptr);
    const TWeakObjectPtr<AActor> Copy(Replicator->GetOwner());
    EXPECT_EQ(Replicator->ChannelId, Channel);
    EXPECT_EQ(Replicator->GetRoomMember().Id, BId);
    // Once for the replica's properties.
    EXPECT_EQ(content::LapsNotifies(Copy.Get()), 1);

    ASSERT_TRUE(Command(*B, {"set", Id, "Laps", "9"}, "ok"));
    ASSERT_TRUE(RunUntil([&] { return content::RacerVariable(Copy.Get(), "Laps") == "9"; }));
    EXPECT_EQ(content::LapsNotifies(Copy.Get()), 2);
    ASSERT_TRUE(Command(*B, {"set", Id, "Tint", "gold"}, "ok"));
    ASSERT_TRUE(RunUntil([&] { return content::RacerVariable(Copy.Get(), "Tint") == "gold"; }));
    EXPECT_EQ(content::LapsNotifies(Copy.Get()), 2);

    ASSERT_TRUE(Command(*B, {"leave", std::to_string(Channel)}, "room-left"));
    ASSERT_TRUE(RunUntil([&] { return !Copy.IsValid() || Copy->IsActorBeingDestroyed(); }));
    ASSERT_TRUE(RunUntil([&] { return MemberIdsInA().size() == 1; }));

    ExpectCleanQuit(*B);
}

// "Greet" with a context parameter, registered from sync begin, runs on the other member with the caller's
// member id and room id, both ways; the caller's own racer does not run it.
TEST_F(RacerReplicationTest, AProcedureWithAContextRunsOnTheOtherMemberWithTheCaller)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    const int32 BId = MeetB(B);
    ASSERT_NE(BId, 0);
    const int32 AId = Library::GetCurrentRoomMember(World(), Channel).Id;
    const int32 RoomId = Library::GetCurrentRoom(World(), Channel).Id;
    std::vector<std::string> GreetedInA;
    content::RacerHooks().Greeted = [&](AActor*, int32 Lap, int32 From, int32 Room)
    { GreetedInA.push_back(std::to_string(Lap) + " " + std::to_string(From) + " " + std::to_string(Room)); };
    ASSERT_TRUE(Command(*B, {"register", "Greet"}, "ok"));

    AActor* Racer = content::SpawnRacer(World(), Channel);
    ASSERT_NE(Racer, nullptr);
    UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Racer);
    ASSERT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
    Library::RegisterNolvaRpc(World(), Racer, FString(u"Greet"));
    const std::string Id = std::to_string(Replicator->GetNetworkId().NumericId);
    // B's copy registers at its sync begin, before it reports the copy.
    ASSERT_FALSE(LinesUntil(*B, [&](const FInstanceLine& L) { return L.Name == "copy"; }).empty());

    Library::SendRpcToOtherMembers(World(), Racer, FString(u"Greet"), {Library::Conv_IntToNolvaRelayArg(7)});
    const auto Greeted = B->WaitFor("greeted", Stepper());
    ASSERT_TRUE(Greeted) << B->Problem();
    EXPECT_EQ(Greeted->Get("id"), Id);
    EXPECT_EQ(Greeted->Get("lap"), "7");
    EXPECT_EQ(Greeted->Get("from"), std::to_string(AId));
    EXPECT_EQ(Greeted->Get("room"), std::to_string(RoomId));

    // B calls through its copy: A's racer runs it once, with B as the caller; A's own call never ran here.
    ASSERT_TRUE(Command(*B, {"call", Id, "Greet", "8"}, "ok"));
    ASSERT_TRUE(RunUntil([&] { return !GreetedInA.empty(); }));
    EXPECT_EQ(GreetedInA,
              std::vector<std::string>{"8 " + std::to_string(BId) + " " + std::to_string(RoomId)});

    ExpectCleanQuit(*B);
}

// The racer commands refuse what names no racer or no variable, by the command's name.
TEST_F(RacerReplicationTest, RacerCommandsRefuseUnknownRacersAndVariables)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    const auto Spawned = Command(*B, {"spawn", std::to_string(Channel)}, "spawned");
    ASSERT_TRUE(Spawned);
    const std::string Id = Spawned->Get("id").value_or("-1");
    const struct Case
    {
        std::vector<std::string> Words;
        const char* Reason;
    } Cases[] = {
        {{"set", "999999", "Laps", "1"}, "no racer"},
        {{"set", Id, "Speed", "1"}, "variable or value"},
        {{"set", Id, "Laps", "many"}, "variable or value"},
        {{"set", Id, "Laps", "4294967296"}, "variable or value"},
        {{"destroy", "999999"}, "no racer"},
        {{"spawn", "x"}, "channel"},
        {{"spawn", "3", "Keep"}, "connection-closed behaviour"},
        {{"call", "999999", "Greet", "1"}, "racer or lap"},
        {{"call", Id, "Greet", "fast"}, "racer or lap"},
        {{"near", "999999", "0", "0", "0", "2"}, "no racer"},
        {{"near", Id, "0", "nan", "0", "2"}, "position or distance"},
        {{"near", Id, "0", "0", "0", "close"}, "position or distance"},
        {{"near", Id, "0", "0", "0", "2", "0", "90"}, "wrong number of words"},
        {{"near", Id, "0", "0", "0", "2", "0", "up", "0", "1"}, "rotation or turn"},
        {{"near", Id, "0", "0", "0", "2", "0", "90", "0", "inf"}, "rotation or turn"},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(instance::FormatCommand(C.Words));
        ASSERT_TRUE(B->Send(C.Words));
        const auto Refused = B->WaitFor("error", Stepper());
        ASSERT_TRUE(Refused) << B->Problem();
        EXPECT_EQ(Refused->Get("command"), C.Words[0]);
        EXPECT_EQ(Refused->Get("reason"), C.Reason);
    }
    ASSERT_TRUE(Command(*B, {"destroy", Id}, "ok"));
    const auto Gone = B->WaitFor("gone", Stepper());
    ASSERT_TRUE(Gone) << B->Problem();
    EXPECT_EQ(Gone->Get("id"), Id);
}

} // namespace
