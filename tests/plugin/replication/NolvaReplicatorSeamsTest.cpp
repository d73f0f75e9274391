// Where the library and the facade read an actor's replicator: the rule that keeps another member's copy
// from connecting or joining, procedure calls addressed through a tank's network object, the mapping
// between network ids and actors, and the owner after a hand-over. The facade's member joins a room that
// a plain kit client made, so the kit client is the room's owner.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GameTypesTestContent.h"
#include "NolvaBlueprintFunctionLibrary.h"
#include "Replication/NolvaNetworkObject.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "ReplicatorTestContent.h"
#include "RoomWithKitClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/ingame/rpc/RpcProcedure.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "devserver/Connection.h"
#include "support/NetworkObjectTestSupport.h"

namespace
{

using namespace nolva::plugin::test;
using Library = UNolvaBlueprintFunctionLibrary;
using nolva::client::ingame::rpc::RpcProcedure;
using nolva::client::ingame::test::TestNetworkObject;
using nolva::client::ingame::test::TestSpawner;

constexpr int32 TankType = 1;
constexpr int32 Channel = 0;
constexpr int32 AnyonePermission = 0;
constexpr int32 FromObjectOwnerPermission = 4;

class FCountedProcedure final : public RpcProcedure
{
public:
    FCountedProcedure(const TCHAR* Name, int32 Permission)
    {
        m_hash = UNolvaNetworkFacade::ProcedureIdOf(FString(Name));
        m_permission = Permission;
    }
    bool WantsContext() const override { return false; }
    void Call(const nolva::net::object::ObjectVector&) override { ++Calls; }
    int Calls = 0;
};

bool SameUid(const std::shared_ptr<nolva::client::core::UID>& A,
             const std::shared_ptr<nolva::client::core::UID>& B)
{
    return A != nullptr && B != nullptr && A->Compare(*B) == 0;
}

class NolvaReplicatorSeamsTest : public FRoomWithKitClient
{
protected:
    void SetUp() override
    {
        TankBeginPlays().clear();
        (void)TankClass();
        Project.WriteConfig("DefaultGameNolvaTypes.ini",
                            "[Nolva.Replicator.GameTypes]\nMaxStoredId=1\n1=" + std::string(TankPath) + "\n");
        FPluginTestWorld::SetUp();
    }
    void TearDown() override
    {
        Shared.reset();
        OtherSpawner.reset();
        FRoomWithKitClient::TearDown();
    }

    // The kit client makes the room and copies tanks; the facade's member joins it on Channel.
    void MeetAsGuest()
    {
        Facade = Initialize();
        ASSERT_NE(Facade, nullptr);
        Other = nolva::client::ingame::network::NolvaClient::Create(ApplicationId);
        OtherConnection = ConnectKitClient(Other);
        ASSERT_NE(OtherConnection, nullptr);
        OtherConnection->CreateRoom({}, {}, false, [&](FRoomContextPtr Made) { OtherContext = Made; },
                                    nullptr, {});
        ASSERT_TRUE(PumpUntil([&] { return OtherContext != nullptr; }));
        OtherSpawner = std::make_shared<TestSpawner>(TankType, OtherLog);
        OtherContext->GetNetworkObjectManager()->RegisterSpawner(TankType, OtherSpawner);

        Connection = ConnectKitClient(Facade->GetClient());
        ASSERT_NE(Connection, nullptr);
        ASSERT_TRUE(Facade->TryAddRoomConnection(Channel, Connection));
        FRoomContextPtr Joined;
        Connection->JoinRoom(OtherContext->GetRoomId(), {}, "", false,
                             [&](FRoomContextPtr Made) { Joined = Made; }, nullptr, {});
        ASSERT_TRUE(PumpUntil([&] { return Joined != nullptr; }));
        ASSERT_TRUE(Facade->TryAddRoomContext(Channel, Joined));
    }
    // A tank of the facade's member whose replica exists.
    AActor* SpawnTank()
    {
        AActor* Tank = World()->SpawnActor(TankClass());
        EXPECT_TRUE(PumpUntil([&] { return ReplicatorOf(Tank)->GetIsReplicating(); }));
        return Tank;
    }
    // The facade's copy of a kit client's object, passed on when the kit client's connection closes.
    AActor* ShareTank()
    {
        Shared = std::make_shared<TestNetworkObject>(TankType, OtherLog);
        Shared->connectionClosed = 2;
        OtherContext->GetNetworkObjectManager()->CreateNetworkObject(Shared);
        FNolvaNetworkObject* Copy = nullptr;
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                const auto Context = Facade->GetRoomContext(Channel);
                Copy =
                    Shared->GetReplica() != nullptr
                        ? dynamic_cast<FNolvaNetworkObject*>(Context->GetNetworkObjectManager()
                                                                 ->FindByInstanceId(Shared->GetInstanceId())
                                                                 .get())
                        : nullptr;
                return Copy != nullptr && IsValid(Copy->GetActor());
            }));
        return Copy != nullptr ? Copy->GetActor() : nullptr;
    }
    std::shared_ptr<nolva::client::core::UID> OwnUid() const
    {
        return Facade->GetRoomContext(Channel)->GetRoom()->GetJoinedMember()->GetUid();
    }
    int64 RequestsAtServer() const
    {
        int64 Count = 0;
        for (const auto& Each : Server->GetConnections())
            Count += Each->GetTally().GetRequestCount();
        return Count;
    }

    std::shared_ptr<TestSpawner> OtherSpawner;
    std::shared_ptr<TestNetworkObject> Shared;
    std::vector<std::string> OtherLog;
};

// Connecting and joining from another member's copy does nothing, while the same calls from the member's
// own tank go ahead (each reports once).
TEST_F(NolvaReplicatorSeamsTest, AnotherMembersCopyConnectsAndJoinsNothing)
{
    MeetAsGuest();
    AActor* Tank = SpawnTank();
    AActor* Copy = ShareTank();
    ASSERT_NE(Copy, nullptr);
    ASSERT_FALSE(ReplicatorOf(Copy)->GetIsOwner());
    ASSERT_TRUE(ReplicatorOf(Tank)->GetIsOwner());

    struct Case
    {
        const char* Name;
        AActor* Context;
        UNolvaDelegateProbe* Probe;
    } Cases[] = {{"another member's copy", Copy, nullptr}, {"the member's own tank", Tank, nullptr}};
    for (Case& Each : Cases)
    {
        Each.Probe = NewObject<UNolvaDelegateProbe>(GetTransientPackage());
        Each.Probe->AddToRoot();
        UNolvaDelegateProbe& Probe = *Each.Probe;
        Library::JoinRandomNodeRoom(Each.Context, 2, FNolvaCondition(), FNolvaPropertyMap(), false,
                                    Probe.Bind<FNolvaRoomContextOpenDelegate>("OnChannel"), Probe.Failure());
        Library::ConnectToRoomServer(Each.Context, TEXT("127.0.0.1"), Server->GetRoomTcpPort(), TEXT("TCP"),
                                     1, Probe.Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"),
                                     Probe.Failure());
        Library::ConnectToMasterServer(Each.Context, TEXT("127.0.0.1"), Server->GetMasterPort(),
                                       Probe.Bind<FNolvaMasterServerConnectedDelegate>("OnDone"),
                                       Probe.Failure());
    }
    ASSERT_TRUE(PumpUntil([&] { return Cases[1].Probe->Calls.size() == 3; }));
    EXPECT_TRUE(Library::IsRoomServerConnected(World(), 1));
    EXPECT_TRUE(Library::IsMasterServerConnected(World()));
    EXPECT_TRUE(Cases[0].Probe->Calls.empty());
    for (Case& Each : Cases)
        Each.Probe->RemoveFromRoot();
}

// Each form of procedure call runs where its name says: here at once (a call to the own member sends
// nothing), at the kit client, or both. A marker the kit client receives after each call shows what that
// call sent.
TEST_F(NolvaReplicatorSeamsTest, EachProcedureCallReachesTheMembersItsFormNames)
{
    MeetAsGuest();
    AActor* Tank = SpawnTank();
    AActor* Copy = ShareTank();
    ASSERT_NE(Copy, nullptr);
    ReplicatorOf(Tank)->SetTicksPerSecond(0);
    Facade->SetSyncTimePeriod(Channel, INT32_MAX);
    OtherContext->GetSyncTimeClient()->SetPeriod(INT32_MAX);

    const auto ThereRpc = OtherContext->GetRpcManager();
    struct FPair
    {
        std::shared_ptr<FCountedProcedure> Here, There;
    };
    std::map<AActor*, FPair> Fire;
    for (AActor* Target : {Tank, Copy})
    {
        const int64 Id = ReplicatorOf(Target)->GetNetworkObject()->GetInstanceId();
        FPair& Pair = Fire[Target];
        Pair.Here = std::make_shared<FCountedProcedure>(TEXT("Fire"), AnyonePermission);
        Pair.There = std::make_shared<FCountedProcedure>(TEXT("Fire"), AnyonePermission);
        Facade->RegisterRpc(Channel, Id, Pair.Here);
        ThereRpc->RegisterProcedure(Id, Pair.There);
    }
    const int64 TankId = ReplicatorOf(Tank)->GetNetworkObject()->GetInstanceId();
    // The sender looks the procedure up too; it never runs here.
    auto Marker = std::make_shared<FCountedProcedure>(TEXT("Mark"), AnyonePermission);
    ThereRpc->RegisterProcedure(TankId, Marker);
    Facade->RegisterRpc(Channel, TankId, std::make_shared<FCountedProcedure>(TEXT("Mark"), AnyonePermission));

    const FNolvaRoomMember OwnMember = ReplicatorOf(Tank)->GetRoomMember();
    const FNolvaRoomMember KitMember = ReplicatorOf(Copy)->GetRoomMember();
    ASSERT_TRUE(SameUid(OwnMember.Model ? OwnMember.Model->GetUid() : nullptr, OwnUid()));
    ASSERT_TRUE(SameUid(KitMember.Model ? KitMember.Model->GetUid() : nullptr, Shared->GetOwnerUid()));

    const TArray<FNolvaRelayArg> Args;
    const UObject* W = World();
    struct Case
    {
        const char* Name;
        AActor* Target;
        std::function<void(AActor*)> Call;
        int Here, There;
    } Cases[] = {
        {"nothing", Tank, [](AActor*) {}, 0, 0},
        {"SendRpc to the own member", Tank,
         [&](AActor* T) { Library::SendRpc(W, T, OwnMember, TEXT("Fire"), Args); }, 1, 0},
        {"SendRpc to the kit member", Tank,
         [&](AActor* T) { Library::SendRpc(W, T, KitMember, TEXT("Fire"), Args); }, 0, 1},
        {"SendRpcToAll", Tank, [&](AActor* T) { Library::SendRpcToAll(W, T, TEXT("Fire"), Args); }, 1, 1},
        {"SendRpcToOtherMembers", Tank,
         [&](AActor* T) { Library::SendRpcToOtherMembers(W, T, TEXT("Fire"), Args); }, 0, 1},
        {"SendRpcToRoomOwner", Tank,
         [&](AActor* T) { Library::SendRpcToRoomOwner(W, T, TEXT("Fire"), Args); }, 0, 1},
        {"SendRpcToObjectOwner of the own tank", Tank,
         [&](AActor* T) { Library::SendRpcToObjectOwner(W, T, TEXT("Fire"), Args); }, 1, 0},
        {"SendRpcToObjectOwner of the copy", Copy,
         [&](AActor* T) { Library::SendRpcToObjectOwner(W, T, TEXT("Fire"), Args); }, 0, 1},
    };
    int64 MarkerOnly = -1;
    for (const Case& Each : Cases)
    {
        SCOPED_TRACE(Each.Name);
        FPair& Pair = Fire[Each.Target];
        Pair.Here->Calls = Pair.There->Calls = 0;
        const int64 Before = RequestsAtServer();
        Each.Call(Each.Target);
        EXPECT_EQ(Pair.Here->Calls, Each.Here);
        const int Marks = Marker->Calls;
        Library::SendRpcToOtherMembers(W, Tank, TEXT("Mark"), Args);
        ASSERT_TRUE(PumpUntil([&] { return Marker->Calls == Marks + 1; }));
        EXPECT_EQ(Pair.There->Calls, Each.There);
        EXPECT_EQ(Pair.Here->Calls, Each.Here);
        const int64 Sent = RequestsAtServer() - Before;
        if (MarkerOnly < 0)
            MarkerOnly = Sent;
        else if (Each.There == 0)
            EXPECT_EQ(Sent, MarkerOnly);
        else
            EXPECT_GT(Sent, MarkerOnly);
    }
}

// A tank whose replica does not exist yet has instance id -1: no form of call sends or runs anything, and
// it has no owner member yet.
TEST_F(NolvaReplicatorSeamsTest, ATankWithoutItsReplicaYetSendsNoProcedureCall)
{
    MeetAsGuest();
    AActor* Marked = SpawnTank();
    const int64 MarkedId = ReplicatorOf(Marked)->GetNetworkObject()->GetInstanceId();
    auto Marker = std::make_shared<FCountedProcedure>(TEXT("Mark"), AnyonePermission);
    OtherContext->GetRpcManager()->RegisterProcedure(MarkedId, Marker);
    Facade->RegisterRpc(Channel, MarkedId,
                        std::make_shared<FCountedProcedure>(TEXT("Mark"), AnyonePermission));
    auto Fire = std::make_shared<FCountedProcedure>(TEXT("Fire"), AnyonePermission);
    OtherContext->GetRpcManager()->RegisterProcedure(-1, Fire);

    AActor* Tank = World()->SpawnActor(TankClass());
    ASSERT_NE(ReplicatorOf(Tank)->GetNetworkObject(), nullptr);
    ASSERT_EQ(ReplicatorOf(Tank)->GetNetworkObject()->GetInstanceId(), -1);
    const FNolvaRoomMember OwnMember = ReplicatorOf(Marked)->GetRoomMember();
    const UObject* W = World();
    const TArray<FNolvaRelayArg> Args;
    Library::SendRpc(W, Tank, OwnMember, TEXT("Fire"), Args);
    Library::SendRpcToAll(W, Tank, TEXT("Fire"), Args);
    Library::SendRpcToOtherMembers(W, Tank, TEXT("Fire"), Args);
    Library::SendRpcToRoomOwner(W, Tank, TEXT("Fire"), Args);
    Library::SendRpcToObjectOwner(W, Tank, TEXT("Fire"), Args);
    Library::SendRpcToOtherMembers(W, Marked, TEXT("Mark"), Args);
    ASSERT_TRUE(PumpUntil([&] { return Marker->Calls == 1; }));
    EXPECT_EQ(Fire->Calls, 0);
    EXPECT_EQ(Library::GetNetworkIdFromObject(W, Tank).StringId, FString(TEXT("-1")));
    // No replica, no owner uid: nobody to name.
    EXPECT_EQ(ReplicatorOf(Tank)->GetRoomMember().Model, nullptr);
}

// Network ids and actors map both ways on the channel, for the member's own tank and another's copy; an
// actor that is garbage is no longer found.
TEST_F(NolvaReplicatorSeamsTest, NetworkIdsAndActorsMapBothWays)
{
    MeetAsGuest();
    AActor* Tank = SpawnTank();
    AActor* Copy = ShareTank();
    ASSERT_NE(Copy, nullptr);
    const UObject* W = World();
    for (AActor* Actor : {Tank, Copy})
    {
        SCOPED_TRACE(Actor == Tank ? "own tank" : "copy");
        const FNolvaNetworkId Id = Library::GetNetworkIdFromObject(W, Actor);
        EXPECT_NE(Id.NumericId, -1);
        EXPECT_EQ(Id.NumericId, ReplicatorOf(Actor)->GetNetworkObject()->GetInstanceId());
        EXPECT_EQ(Library::GetObjectFromNetworkId(W, Id, Channel), Actor);
        EXPECT_EQ(Library::GetObjectFromNetworkIdString(W, Id.StringId, Channel), Actor);
        EXPECT_EQ(Library::GetObjectFromNetworkId(W, Id, Channel + 1), nullptr);
    }
    const FNolvaNetworkId TankId = Library::GetNetworkIdFromObject(W, Tank);
    Tank->MarkAsGarbage();
    EXPECT_EQ(Library::GetObjectFromNetworkId(W, TankId, Channel), nullptr);
}

// After the kit client's connection closes, its tank passes to the facade's member: the owner uid, the
// replicator's room member, a call to the object's owner and an owner-only procedure all name the new
// owner.
TEST_F(NolvaReplicatorSeamsTest, AfterAHandOverEverythingNamesTheNewOwner)
{
    MeetAsGuest();
    AActor* Copy = ShareTank();
    ASSERT_NE(Copy, nullptr);
    UNolvaReplicatorComponent* Replicator = ReplicatorOf(Copy);
    const int64 Id = Replicator->GetNetworkObject()->GetInstanceId();
    auto Fire = std::make_shared<FCountedProcedure>(TEXT("Fire"), AnyonePermission);
    auto OwnerOnly = std::make_shared<FCountedProcedure>(TEXT("Steer"), FromObjectOwnerPermission);
    Facade->RegisterRpc(Channel, Id, Fire);
    Facade->RegisterRpc(Channel, Id, OwnerOnly);
    const UObject* W = World();
    const TArray<FNolvaRelayArg> Args;

    // Before: the kit client owns it; the owner-only procedure may not be called from here.
    Library::SendRpcToObjectOwner(W, Copy, TEXT("Fire"), Args);
    Library::SendRpcToAll(W, Copy, TEXT("Steer"), Args);
    EXPECT_EQ(Fire->Calls, 0);
    EXPECT_EQ(OwnerOnly->Calls, 0);
    const FNolvaRoomMember Before = Replicator->GetRoomMember();
    ASSERT_NE(Before.Model, nullptr);
    EXPECT_FALSE(SameUid(Before.Model->GetUid(), OwnUid()));

    OtherConnection->Close();
    ASSERT_TRUE(PumpUntil([&] { return Replicator->GetIsOwner(); }));
    EXPECT_TRUE(SameUid(Replicator->GetNetworkObject()->GetOwnerUid(), OwnUid()));
    const FNolvaRoomMember After = Replicator->GetRoomMember();
    ASSERT_NE(After.Model, nullptr);
    EXPECT_TRUE(SameUid(After.Model->GetUid(), OwnUid()));
    Library::SendRpcToObjectOwner(W, Copy, TEXT("Fire"), Args);
    EXPECT_EQ(Fire->Calls, 1);
    Library::SendRpcToAll(W, Copy, TEXT("Steer"), Args);
    EXPECT_EQ(OwnerOnly->Calls, 1);
}

// The end of a tank's play drops the procedures registered for it: the same id takes a new one after.
TEST_F(NolvaReplicatorSeamsTest, AnEndingTankTakesItsProceduresWithIt)
{
    MeetAsGuest();
    AActor* Tank = SpawnTank();
    const int64 Id = ReplicatorOf(Tank)->GetNetworkObject()->GetInstanceId();
    auto First = std::make_shared<FCountedProcedure>(TEXT("Fire"), AnyonePermission);
    Facade->RegisterRpc(Channel, Id, First);
    Tank->Destroy();
    auto Second = std::make_shared<FCountedProcedure>(TEXT("Fire"), AnyonePermission);
    Facade->RegisterRpc(Channel, Id, Second);
    Facade->GetRoomContext(Channel)->GetRpcManager()->Broadcast(Id, Second->m_hash, 0, {});
    EXPECT_EQ(First->Calls, 0);
    EXPECT_EQ(Second->Calls, 1);
}

} // namespace
