// Reflection of NolvaMovementSynchronizer.h, as the engine's header tool would generate it.
#include "Replication/NolvaMovementSynchronizer.h"

#include "GameFramework/Character.h"
#include "nolva/platform/engine/Reflection.h"

// Registers the movement component's tuning values and functions with the reflection system, so
// the editor and Blueprint can reach them by name. Two flag sets sort the properties: those a
// graph may write while the game runs, and those it may only read. Each writable property also has
// a Set function callable from Blueprint, so a new tunable needs an entry in both halves of the
// list. The read-only ones have no setter here.
IMPLEMENT_NOLVA_CLASS(
    UNolvaMovementSynchronizer, UActorComponent, "/Script/NolvaSDK",
    [](auto& C)
    {
        using M = UNolvaMovementSynchronizer;
        // Editable in the details panel, and both readable and writable from a Blueprint graph.
        constexpr auto ReadWrite = CPF_Edit | CPF_BlueprintVisible;
        // CPF_BlueprintReadOnly removes the write access of a graph but leaves editing in the
        // details panel, so these values are chosen before play rather than by script.
        constexpr auto ReadOnly = CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
        C.Property(TEXT("NearDistance"), &M::NearDistance, ReadWrite);
        C.Property(TEXT("MaxSpeed"), &M::MaxSpeed, ReadWrite);
        C.Property(TEXT("Acceleration"), &M::Acceleration, ReadWrite);
        C.Property(TEXT("Damping"), &M::Damping, ReadWrite);
        C.Property(TEXT("SyncPeriodMin"), &M::SyncPeriodMin, ReadWrite);
        C.Property(TEXT("SyncPeriodMax"), &M::SyncPeriodMax, ReadWrite);
        C.Property(TEXT("ReachableDistance"), &M::ReachableDistance, ReadWrite);
        C.Property(TEXT("MovementSyncType"), &M::MovementSyncType, ReadOnly);
        C.Property(TEXT("SendRPCSpawn"), &M::SendRPCSpawn, ReadOnly);
        C.Property(TEXT("SyncJump"), &M::SyncJump, ReadWrite);
        C.Property(TEXT("SyncXVelocity"), &M::SyncXVelocity, ReadWrite);
        C.Property(TEXT("SyncYVelocity"), &M::SyncYVelocity, ReadWrite);
        C.Property(TEXT("SyncZVelocity"), &M::SyncZVelocity, ReadWrite);
        C.Property(TEXT("InterpolateRotation"), &M::InterpolateRotation, ReadWrite);
        // Registered without FUNC_BlueprintCallable, unlike the setters below.
        C.Function(TEXT("StartSync"), &M::StartSync, {});
        // The three names match the parameters of the engine's movement-mode-changed delegate on
        // ACharacter. Dynamic delegates find their target by function name, so such a binding
        // depends on this entry and its spelling.
        C.Function(TEXT("SendJumpRpcIfNecessary"), &M::SendJumpRpcIfNecessary,
                   {TEXT("Character"), TEXT("PrevMovementMode"), TEXT("PreviousCustomMode")});
        C.Function(TEXT("RecreateMovementSync"), &M::RecreateMovementSync, {});
        C.Function(TEXT("SetNearDistance"), &M::SetNearDistance, {TEXT("distance")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetMaxSpeed"), &M::SetMaxSpeed, {TEXT("newMaxSpeed")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetAcceleration"), &M::SetAcceleration, {TEXT("accel")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetDamping"), &M::SetDamping, {TEXT("damp")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetReachableDistance"), &M::SetReachableDistance, {TEXT("distance")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SetSyncPeriodMin"), &M::SetSyncPeriodMin, {TEXT("periodMin")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SetSyncPeriodMax"), &M::SetSyncPeriodMax, {TEXT("periodMax")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("SetSyncJump"), &M::SetSyncJump, {TEXT("sync")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetSyncXVelocity"), &M::SetSyncXVelocity, {TEXT("sync")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetSyncYVelocity"), &M::SetSyncYVelocity, {TEXT("sync")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetSyncZVelocity"), &M::SetSyncZVelocity, {TEXT("sync")}, FUNC_BlueprintCallable);
        C.Function(TEXT("SetInterpolateRotation"), &M::SetInterpolateRotation, {TEXT("interpolate")},
                   FUNC_BlueprintCallable);
    })
