// A runner's movement between game instances, over both transports of its movement synchroniser: the owner's
// position travels as sync properties or as "Move" and "MoveDirect" calls, and the other member's copy steps
// after it until it stands within NearDistance of the owner. A member that joins after the runner moved gets
// the owner's state: by the replica's properties, or by a "Move" addressed to it alone; a member already in
// the room gets the RPC transport's full state as the runner starts.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Components/CapsuleComponent.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "NolvaNetworkFacade.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaMovementSyncState.h"
#include "Replication/NolvaMovementSynchronizer.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "nolva/platform/engine/FloorPlane.h"
#include "plugin/content/MovementContent.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

struct FTransport
{
    const char* Name;
    UClass* (*Class)();
    EMovementSyncType Type;
};

void PrintTo(const FTransport& Transport, std::ostream* Out) { *Out << Transport.Name; }

const FTransport Transports[] = {
    {"SyncProperties", &content::RunnerClass, EMovementSyncType::SyncProperties},
    {"RPC", &content::RpcRunnerClass, EMovementSyncType::RPC},
};
const FTransport& RpcTransport = Transports[1];

std::string ProcedureId(const std::string& Name)
{
    return std::to_string(UNolvaNetworkFacade::ProcedureIdOf(FString(UTF8_TO_TCHAR(Name.c_str()))));
}

class FRunnerWorld : public FTwoProcessWorld
{
protected:
    // A's runner of the transport, its network id once its replica exists; null (failure recorded) if not.
    AActor* SpawnRunner(const FTransport& Transport, std::string& Id)
    {
        AActor* Runner = content::SpawnInRoom(Transport.Class(), World(), Channel);
        EXPECT_NE(Runner, nullptr);
        const auto* Movement = Runner ? Runner->FindComponentByClass<UNolvaMovementSynchronizer>() : nullptr;
        EXPECT_NE(Movement, nullptr);
        if (Movement == nullptr)
            return nullptr;
        EXPECT_EQ(Movement->MovementSyncType, Transport.Type);
        UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Runner);
        EXPECT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
        Id = std::to_string(Replicator->GetNetworkId().NumericId);
        return Runner;
    }
    // A relays the text to the room and the server takes it: it reaches B after what A sent before.
    bool RelayFromA(const char16_t* Text)
    {
        const size_t Answers = Probe->Answers();
        Library::RelayMessageWithReliable(
            World(), Channel, true, Library::Conv_StringToNolvaRelayArg(FString(Text)),
            Probe->Bind<FNolvaRoomRelayDelegate>("OnChannel"), Probe->Failure());
        return RunUntil([&] { return Probe->Answers() > Answers; });
    }
    // Moves A's runner and lets its frames run until it stands still; where it stands.
    FVector MoveAndStop(AActor* Runner, const FVector& To)
    {
        EXPECT_TRUE(Runner->SetActorLocation(To));
        for (int I = 0; I < 3; ++I)
            Step();
        const FVector Stopped = Runner->GetActorLocation();
        Step();
        EXPECT_EQ(Runner->GetActorLocation(), Stopped);
        return Stopped;
    }
    // Reads B's lines up to the first that Match accepts, adding each to Seen; false (failure recorded) if
    // none.
    bool ReadUntil(FTestInstance& B, std::vector<FInstanceLine>& Seen, const FTestInstance::FMatch& Match)
    {
        const auto Found = B.WaitFor(
            [&](const FInstanceLine& L)
            {
                Seen.push_back(L);
                return Match(L);
            },
            Stepper(), 256);
        EXPECT_TRUE(Found) << B.Problem();
        return Found.has_value();
    }
    // Asks B to report when its copy Id is within NearDistance of At, and reads B's lines until it did, B
    // acknowledged the request and Also held for one of them. Every line read is added to Seen.
    bool WaitUntilNear(FTestInstance& B, const std::string& Id, const FVector& At, float NearDistance,
                       std::vector<FInstanceLine>& Seen, const FTestInstance::FMatch& Also = nullptr)
    {
        EXPECT_TRUE(B.Send({"near", Id, std::to_string(At.X), std::to_string(At.Y), std::to_string(At.Z),
                            std::to_string(NearDistance)}));
        bool bAcknowledged = false;
        bool bNear = false;
        bool bAlso = !Also;
        while (!bAcknowledged || !bNear || !bAlso)
        {
            if (!ReadUntil(B, Seen,
                           [&](const FInstanceLine& L)
                           {
                               return L.Name == "ok" || L.Name == "error" ||
                                      (L.Name == "near" && L.Get("id") == Id) || (!bAlso && Also(L));
                           }))
                return false;
            const FInstanceLine* Line = &Seen.back();
            if (Line->Name == "error")
            {
                ADD_FAILURE() << Line->Format();
                return false;
            }
            if (Line->Name == "ok")
            {
                bAcknowledged = true;
            }
            else if (Line->Name == "near")
            {
                bNear = true;
                EXPECT_LE(std::stod(Line->Get("distance").value_or("1e9")), NearDistance);
            }
            else
            {
                bAlso = true;
            }
        }
        return true;
    }
    // The calls of one of the runner's procedures among Lines, in order: "<direct> <position>" for a direct
    // one, "0" for one to every other member.
    static std::vector<std::string> Calls(const std::vector<FInstanceLine>& Lines, const std::string& Id,
                                          const std::string& Procedure)
    {
        std::vector<std::string> Found;
        for (const FInstanceLine& L : Lines)
            if (L.Name == "relay" && L.Get("instance") == Id && L.Get("procedure") == ProcedureId(Procedure))
                Found.push_back(L.Get("direct") == "1" ? "1 " + L.Get("vector").value_or("?") : "0");
        return Found;
    }
};

class RunnerMovementTest : public FRunnerWorld, public ::testing::WithParamInterface<FTransport>
{
};

// The owner moves once and stops; B's copy comes within NearDistance of where it stands. Only the RPC
// transport calls procedures for it.
TEST_P(RunnerMovementTest, TheCopyComesWithinNearDistanceOfTheStoppedOwner)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    std::string Id;
    AActor* Runner = SpawnRunner(GetParam(), Id);
    ASSERT_NE(Runner, nullptr);
    const auto* Movement = Runner->FindComponentByClass<UNolvaMovementSynchronizer>();
    std::vector<FInstanceLine> Seen;
    ASSERT_TRUE(
        ReadUntil(*B, Seen, [&](const FInstanceLine& L) { return L.Name == "copy" && L.Get("id") == Id; }));

    const FVector Stopped = MoveAndStop(Runner, FVector(300.0, 120.0, 0.0));
    ASSERT_TRUE(WaitUntilNear(*B, Id, Stopped, Movement->NearDistance, Seen));
    EXPECT_EQ(Runner->GetActorLocation(), Stopped);

    // The RPC transport's owner sent its full state ("MoveDirect", at its own sync begin and when the copy
    // asked) and its ticks' "Move"; sync properties call no procedure.
    const bool bRpc = GetParam().Type == EMovementSyncType::RPC;
    EXPECT_EQ(!Calls(Seen, Id, NolvaSDKTables::MoveDirectProcedureName).empty(), bRpc);
    EXPECT_EQ(!Calls(Seen, Id, NolvaSDKTables::MoveProcedureName).empty(), bRpc);
}

// B joins after A's runner was spawned and moved. With the RPC transport A's synchroniser sends B, and only
// B, one "Move" with the state it last sent, the place where the runner stands; with sync properties the
// replica's values bring it there and no procedure is called. Either way B's copy comes within NearDistance.
TEST_P(RunnerMovementTest, ALateJoinersCopyStandsWhereTheOwnerStands)
{
    ASSERT_NE(Initialize(), nullptr);
    const int32 RoomId = OpenRoomInA();
    ASSERT_NE(RoomId, 0);
    std::string Id;
    AActor* Runner = SpawnRunner(GetParam(), Id);
    ASSERT_NE(Runner, nullptr);
    const auto* Movement = Runner->FindComponentByClass<UNolvaMovementSynchronizer>();
    const FVector Stopped = MoveAndStop(Runner, FVector(-250.0, 410.0, 0.0));
    // The owner's state holds the place it stands: what it sends a member that joins now.
    const MovementSyncState* State = Movement->GetMovementSyncState();
    ASSERT_NE(State, nullptr);
    ASSERT_TRUE(RunUntil(
        [&] { return FVector(State->Position[0], State->Position[1], State->Position[2]) == Stopped; }));

    FTestInstance* B = nullptr;
    ASSERT_NE(JoinB(RoomId, B), 0);
    // A has heard B join, so whatever A sent B for it goes before this text on A's way to B.
    ASSERT_TRUE(RelayFromA(u"after the join"));
    std::vector<FInstanceLine> Seen;
    ASSERT_TRUE(
        ReadUntil(*B, Seen, [&](const FInstanceLine& L) { return L.Name == "copy" && L.Get("id") == Id; }));
    const auto IsText = [](const FInstanceLine& L)
    { return L.Name == "relay" && L.Get("text") == "after the join"; };
    const bool bTextSeen = std::any_of(Seen.begin(), Seen.end(), IsText);
    ASSERT_TRUE(WaitUntilNear(*B, Id, Stopped, Movement->NearDistance, Seen,
                              bTextSeen ? FTestInstance::FMatch() : FTestInstance::FMatch(IsText)));

    // Sent to B alone, so a direct relay (the ticks' "Move" go to every other member), holding the place.
    std::vector<std::string> Moves = Calls(Seen, Id, NolvaSDKTables::MoveProcedureName);
    Moves.erase(std::remove(Moves.begin(), Moves.end(), "0"), Moves.end());
    EXPECT_EQ(Moves, GetParam().Type == EMovementSyncType::RPC ? std::vector<std::string>{"1 -250,410,0"}
                                                               : std::vector<std::string>{});
    EXPECT_EQ(Runner->GetActorLocation(), Stopped);
}

// Both members stand the runner on a floor; A's runner jumps once. Either transport sends the jump as one
// "Jump" call, and B's copy replays it: it leaves the floor rising, as a jump does (a copy placed in the air
// would only fall), and lands again where the owner landed.
TEST_P(RunnerMovementTest, TheCopyReplaysEachJumpOfTheOwnerOnce)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    std::string Id;
    auto* Runner = Cast<ACharacter>(SpawnRunner(GetParam(), Id));
    ASSERT_NE(Runner, nullptr);
    const auto* Movement = Runner->FindComponentByClass<UNolvaMovementSynchronizer>();
    // The capsule's bottom on the floor: the runner walks.
    const double Floor =
        Runner->GetActorLocation().Z - Runner->GetCapsuleComponent()->GetScaledCapsuleHalfHeight();
    nolva::platform::engine::SetFloorHeight(World(), Floor);
    ASSERT_TRUE(Command(*B, {"floor", std::to_string(Floor)}, "ok"));
    std::vector<FInstanceLine> Seen;
    ASSERT_TRUE(ReadUntil(
        *B, Seen, [&](const FInstanceLine& L) { return L.Name == "copy-enabled" && L.Get("id") == Id; }));
    ASSERT_TRUE(WaitUntilNear(*B, Id, Runner->GetActorLocation(), Movement->NearDistance, Seen));
    ASSERT_TRUE(Runner->GetCharacterMovement()->IsMovingOnGround());

    Runner->Jump();
    ASSERT_TRUE(RunUntil([&] { return Runner->GetCharacterMovement()->IsFalling(); }));
    ASSERT_TRUE(RunUntil([&] { return Runner->GetCharacterMovement()->IsMovingOnGround(); }));
    const FVector Landed = Runner->GetActorLocation();
    ASSERT_TRUE(RelayFromA(u"landed"));
    // The copy's modes, read until A's text came and the copy has landed.
    std::vector<std::string> Modes;
    bool bText = false;
    ASSERT_TRUE(ReadUntil(*B, Seen,
                          [&](const FInstanceLine& L)
                          {
                              if (L.Name == "mode" && L.Get("id") == Id)
                                  Modes.push_back(L.Get("mode").value_or("?") +
                                                  (L.Get("rising") == "1" ? " rising" : ""));
                              bText = bText || (L.Name == "relay" && L.Get("text") == "landed");
                              return bText && Modes.size() >= 2;
                          }));
    EXPECT_EQ(Modes, (std::vector<std::string>{std::to_string(MOVE_Falling) + " rising",
                                               std::to_string(MOVE_Walking)}));
    EXPECT_EQ(Calls(Seen, Id, NolvaSDKTables::JumpProcedureName), std::vector<std::string>{"0"});
    ASSERT_TRUE(WaitUntilNear(*B, Id, Landed, Movement->NearDistance, Seen));
}

class RpcRunnerMovementTest : public FRunnerWorld
{
protected:
    // Counts the calls of the procedure that reach A by direct relay; shared, as the room client may outlive
    // the test's frame.
    std::shared_ptr<int> CountDirectCallsInA(const std::string& Procedure)
    {
        auto Count = std::make_shared<int>(0);
        const int32 Hash = UNolvaNetworkFacade::ProcedureIdOf(FString(UTF8_TO_TCHAR(Procedure.c_str())));
        GetNetworkFacadeInstance()
            ->GetRoomContext(Channel)
            ->GetRoomClient()
            ->AddRoomDirectRelayNotificationHandler(
                [Count, Hash](auto Args)
                {
                    const auto Call =
                        std::dynamic_pointer_cast<nolva::client::ingame::rpc::message::RpcMessage>(
                            Args.message ? Args.message->m_messageToRelay : nullptr);
                    if (Call && Call->m_procedureHash == Hash)
                        ++*Count;
                });
        return Count;
    }
};

// B is in the room when A's runner starts: A sends its full state once as its sync begins and once more for
// the copy's "RequestRPC". The kit knows the object by its id only after the sync begin has run, so a
// "MoveDirect" sent from inside it would be refused as coming from someone who does not own the object.
TEST_F(RpcRunnerMovementTest, TheOwnersFirstStateReachesTheMembersInTheRoom)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    const auto Requests = CountDirectCallsInA(NolvaSDKTables::RequestRpcProcedureName);
    std::string Id;
    ASSERT_NE(SpawnRunner(RpcTransport, Id), nullptr);
    // A answers a request as it reads it; the text goes to B after both states.
    ASSERT_TRUE(RunUntil([&] { return *Requests == 1; }));
    ASSERT_TRUE(RelayFromA(u"after the answer"));
    std::vector<FInstanceLine> Seen;
    ASSERT_TRUE(ReadUntil(*B, Seen,
                          [](const FInstanceLine& L)
                          { return L.Name == "relay" && L.Get("text") == "after the answer"; }));
    EXPECT_EQ(Calls(Seen, Id, NolvaSDKTables::MoveDirectProcedureName), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(*Requests, 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, RunnerMovementTest, ::testing::ValuesIn(Transports),
                         [](const ::testing::TestParamInfo<FTransport>& Info) { return Info.param.Name; });

} // namespace
