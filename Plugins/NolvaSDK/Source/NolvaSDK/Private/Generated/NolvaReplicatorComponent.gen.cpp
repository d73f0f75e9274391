// Reflection of NolvaReplicatorComponent.h, as the engine's header tool would generate it.
#include "Replication/NolvaReplicatorComponent.h"

#include "nolva/platform/engine/Reflection.h"

// Registers the replicator component's settings, its ownership and replication state, its
// lifecycle events and its Blueprint functions. The flags separate these groups: settings carry
// CPF_Edit, state is readable by graphs alone, and events can be bound. The state values and the
// tick rate are also reachable through getter functions.
IMPLEMENT_NOLVA_CLASS(
    UNolvaReplicatorComponent, UActorComponent, "/Script/NolvaSDK",
    [](auto& C)
    {
        using R = UNolvaReplicatorComponent;
        // Neither constant includes CPF_Edit, so each setting below adds it explicitly.
        constexpr auto Visible = CPF_BlueprintVisible;
        constexpr auto ReadOnly = CPF_BlueprintVisible | CPF_BlueprintReadOnly;
        // The one setting a graph may also assign; the others combine CPF_Edit with ReadOnly.
        C.Property(TEXT("TicksPerSecond"), &R::TicksPerSecond, CPF_Edit | Visible);
        C.Property(TEXT("InstantiableBy"), &R::InstantiableBy, CPF_Edit | ReadOnly);
        C.Property(TEXT("ConnectionClosedBehaviour"), &R::ConnectionClosedBehaviour, CPF_Edit | ReadOnly);
        C.Property(TEXT("CullableReplica"), &R::CullableReplica, CPF_Edit | ReadOnly);
        C.Property(TEXT("MainReplica"), &R::MainReplica, CPF_Edit | ReadOnly);
        C.Property(TEXT("ShouldReceiveDestroyEvents"), &R::ShouldReceiveDestroyEvents, CPF_Edit | ReadOnly);
        // CPF_EditConst shows the value in the details panel but locks it there. CPF_Edit is still
        // needed, since without it the value wouldn't appear at all.
        C.Property(TEXT("TypeId"), &R::TypeId, CPF_Edit | CPF_EditConst | ReadOnly);
        C.Property(TEXT("ChannelId"), &R::ChannelId, CPF_Edit | ReadOnly);
        C.Property(TEXT("AutoRegisterProperties"), &R::AutoRegisterProperties, CPF_Edit | ReadOnly);
        // With no CPF_Edit, these three state flags stay out of the details panel.
        C.Property(TEXT("IsOwner"), &R::IsOwner, ReadOnly);
        C.Property(TEXT("IsReplicating"), &R::IsReplicating, ReadOnly);
        C.Property(TEXT("IsOwnerAndReplicating"), &R::IsOwnerAndReplicating, ReadOnly);
        C.Property(TEXT("OnInit"), &R::OnInit, CPF_BlueprintAssignable);
        C.Property(TEXT("OnDestroy"), &R::OnDestroy, CPF_BlueprintAssignable);
        C.Property(TEXT("OnSyncBegin"), &R::OnSyncBegin, CPF_BlueprintAssignable);
        C.Property(TEXT("OnSyncEnd"), &R::OnSyncEnd, CPF_BlueprintAssignable);
        C.Property(TEXT("OnOwnershipReceived"), &R::OnOwnershipReceived, CPF_BlueprintAssignable);
        // Pure functions have no execution pin and may run again for each node that uses the
        // result, so a getter marked this way should stay cheap and free of side effects.
        C.Function(TEXT("GetIsOwner"), &R::GetIsOwner, {}, FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("GetIsReplicating"), &R::GetIsReplicating, {},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("GetIsOwnerAndReplicating"), &R::GetIsOwnerAndReplicating, {},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("GetTicksPerSecond"), &R::GetTicksPerSecond, {},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("SetTicksPerSecond"), &R::SetTicksPerSecond, {TEXT("newTicksPerSecond")},
                   FUNC_BlueprintCallable);
        // Callable but not pure, so its node has an execution pin and runs when the graph reaches
        // it.
        C.Function(TEXT("GetRoomMember"), &R::GetRoomMember, {}, FUNC_BlueprintCallable);
    })
