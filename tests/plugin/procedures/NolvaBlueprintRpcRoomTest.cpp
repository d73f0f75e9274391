// A Blueprint procedure in a room: a plain kit client calls it through the relay, and the kit's RPC manager
// of the facade's room context runs it with the caller's member id and room id in its context parameter.
#include "GameFramework/Actor.h"
#include "ProcedureTestTypes.h"
#include "Replication/NolvaBlueprintRpcProcedure.h"
#include "Replication/TypedRpcProcedure.h"
#include "UObject/UObjectGlobals.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/room/RoomData.h"
#include "net/object/NumberImpl.h"
#include "plugin/support/RelayRoomWorld.h"

#include <gtest/gtest.h>

namespace
{

using namespace nolva::plugin::test;
using FStringObject = nolva::net::object::ComparableWrapperObjectImpl<FString, -33>;

class NolvaBlueprintRpcRoomTest : public FRelayRoomWorld
{
protected:
    static constexpr int64 InstanceId = 41;

    void SetUp() override
    {
        FRelayRoomWorld::SetUp();
        Target = NewObject<UProcedureTarget>();
        Target->AddToRoot();
        OpenRoom();
    }
    void TearDown() override
    {
        Target->RemoveFromRoot();
        FRelayRoomWorld::TearDown();
    }
    // The peer's side needs a procedure of that id to send a call; it runs nothing.
    void PeerCalls(const FString& Function, nolva::net::object::ObjectVector Arguments)
    {
        const auto Rpc = PeerContext->GetRpcManager();
        Rpc->RegisterProcedure(InstanceId, MakeTypedRpcProcedure<>(Function, [] {}));
        Rpc->BroadcastToOthers(InstanceId, UNolvaNetworkFacade::ProcedureIdOf(Function), 0,
                               std::move(Arguments));
    }

    UProcedureTarget* Target = nullptr;
};

TEST_F(NolvaBlueprintRpcRoomTest, ContextParameterReceivesTheCallersMemberAndRoom)
{
    const FString Function(u"ContextBetween");
    Facade->RegisterRpc(Channel, InstanceId, std::make_shared<FNolvaBlueprintRpcProcedure>(Target, Function));
    // The sender passes the parameters but the context.
    PeerCalls(Function,
              nolva::net::object::ObjectVector{std::make_shared<nolva::net::object::Int32Number>(12),
                                               std::make_shared<FStringObject>(FString(u"hi"))});
    ASSERT_TRUE(PumpUntil([&] { return !Target->Runs.empty(); }));
    const auto Caller = PeerContext->GetRoom()->GetJoinedMatchRoomMember();
    const FProcedureRun& Run = Target->Runs.front();
    EXPECT_EQ(Run.Count, 12);
    EXPECT_EQ(Run.Label, FString(u"hi"));
    EXPECT_EQ(Run.Context.SenderMemberId, static_cast<int32>(Caller->m_primaryKey));
    EXPECT_EQ(Run.Context.RoomId, static_cast<int32>(Context()->GetRoomId()));
    EXPECT_EQ(Run.Context.RoomId, static_cast<int32>(Caller->m_roomId));
    EXPECT_NE(Run.Context.SenderMemberId,
              static_cast<int32>(Context()->GetRoom()->GetJoinedMatchRoomMember()->m_primaryKey));
}

TEST_F(NolvaBlueprintRpcRoomTest, SecondProcedureOfTheSameNameForTheObjectStaysOut)
{
    UProcedureTarget* Second = NewObject<UProcedureTarget>();
    Second->AddToRoot();
    const FString Function(u"CountAndLabel");
    Facade->RegisterRpc(Channel, InstanceId, std::make_shared<FNolvaBlueprintRpcProcedure>(Target, Function));
    Facade->RegisterRpc(Channel, InstanceId, std::make_shared<FNolvaBlueprintRpcProcedure>(Second, Function));
    PeerCalls(Function, nolva::net::object::ObjectVector{std::make_shared<nolva::net::object::Int32Number>(2),
                                                         std::make_shared<FStringObject>(FString(u"y"))});
    ASSERT_TRUE(PumpUntil([&] { return !Target->Runs.empty(); }));
    EXPECT_EQ(Target->Runs.size(), 1u);
    EXPECT_TRUE(Second->Runs.empty());
    Second->RemoveFromRoot();
}

TEST_F(NolvaBlueprintRpcRoomTest, RegisterNolvaRpcWithoutANetworkObjectRegistersNothing)
{
    AActor* Plain = World()->SpawnActor(AActor::StaticClass());
    ASSERT_NE(Plain, nullptr);
    Library::RegisterNolvaRpc(World(), nullptr, FString(u"CountAndLabel"));
    Library::RegisterNolvaRpc(World(), Plain, FString(u"CountAndLabel"));
    // What registered first for the id keeps it: a procedure left by the library would refuse this one.
    Facade->RegisterRpc(Channel, InstanceId,
                        std::make_shared<FNolvaBlueprintRpcProcedure>(Target, FString(u"CountAndLabel")));
    PeerCalls(FString(u"CountAndLabel"),
              nolva::net::object::ObjectVector{std::make_shared<nolva::net::object::Int32Number>(1),
                                               std::make_shared<FStringObject>(FString(u"x"))});
    ASSERT_TRUE(PumpUntil([&] { return !Target->Runs.empty(); }));
}

} // namespace
