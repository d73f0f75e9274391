/*
 * Connects an actor's movement state to the network, with the owner sending and the other copies
 * following. BeginPlay finds the replicator and builds a sender or receiver state by ownership;
 * StartSync, run on the replicator's sync begin, registers the procedures, and a change of
 * ownership rebuilds the state. Each tick updates that state, and a sender's request to send
 * becomes either a remote call or a dirty mark on the property group. Incoming values are written
 * into the state's arrays first and then announced through OnTargetReceived, after which later
 * ticks move the actor. Callbacks hold the component weakly, since they can outlast it.
 */
#include "Replication/NolvaMovementSynchronizer.h"

#include "Components/SceneComponent.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Character.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "NolvaNetworkFacade.h"
#include "NolvaSDKTables.h"
#include "Records/NolvaHandles.h"
#include "Replication/NolvaActorUtilities.h"
#include "Replication/NolvaMovementSyncState.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/TypedRpcProcedure.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObject.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/permission/RpcPermission.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/room/message/RoomJoinNotification.h"

#include <cmath>

namespace
{

using nolva::client::ingame::rpc::permission::Anyone;
using nolva::client::ingame::rpc::permission::FromObjectOwner;
using FVectorObject = nolva::net::object::ComparableWrapperObjectImpl<FVector, -36>;

FString ToFString(const std::string& Name) { return FString(UTF8_TO_TCHAR(Name.c_str())); }
int32 IdOf(const std::string& Name) { return UNolvaNetworkFacade::ProcedureIdOf(ToFString(Name)); }

// Used to drop a received vector holding NaN or infinity before it reaches the actor or the
// buffer, where it would spread through later arithmetic.
bool IsFinite(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }
bool IsFinite(const FQuat& Q)
{
    return std::isfinite(Q.X) && std::isfinite(Q.Y) && std::isfinite(Q.Z) && std::isfinite(Q.W);
}

// The order position, velocity, rotation must match the argument types that RegisterProcedure
// declares for both move procedures. The pose is the one last stored in the state, which can be
// older than the actor's present one.
TArray<FNolvaRelayArg> BuildMoveArguments(const MovementSyncState& State)
{
    const FVector Position(State.Position[0], State.Position[1], State.Position[2]);
    const FVector Velocity(State.Velocity[0], State.Velocity[1], State.Velocity[2]);
    const FQuat Rotation =
        FQuat::MakeFromEuler(FVector(State.Rotation[0], State.Rotation[1], State.Rotation[2]));
    TArray<FNolvaRelayArg> Args;
    Args.Add(FNolvaRelayArg{std::make_shared<FVectorObject>(Position)});
    Args.Add(FNolvaRelayArg{std::make_shared<FVectorObject>(Velocity)});
    Args.Add(FNolvaRelayArg{std::make_shared<FQuatObject>(Rotation)});
    return Args;
}

} // namespace

UNolvaMovementSynchronizer::UNolvaMovementSynchronizer() { PrimaryComponentTick.bCanEverTick = true; }

UNolvaMovementSynchronizer::~UNolvaMovementSynchronizer() = default;

// Needs a replicator on the same actor; without one no state is made and the component stays idle.
// The early return when a state exists keeps the delegates below from being bound twice.
void UNolvaMovementSynchronizer::BeginPlay()
{
    UActorComponent::BeginPlay();
    if (State)
        return;
    AActor* Owner = GetOwner();
    Replicator = IsValid(Owner) ? Owner->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr;
    if (Replicator == nullptr)
        return;
    CreateMovementSync();
    Replicator->OnSyncBegin.AddDynamic(this, &UNolvaMovementSynchronizer::StartSync);
    Replicator->OnOwnershipReceived.AddUniqueDynamic(this, &UNolvaMovementSynchronizer::RecreateMovementSync);
    // Has to follow CreateMovementSync, because the group's properties point into the state made
    // there.
    if (MovementSyncType == EMovementSyncType::SyncProperties)
        CreatePropertiesSyncGroup();
}

// Also serves as the rebuild after an ownership change: assigning State destroys the former one,
// so nothing may still point into it by then.
void UNolvaMovementSynchronizer::CreateMovementSync()
{
    AActor* Owner = GetOwner();
    if (!IsValid(Owner) || Replicator == nullptr)
        return;
    const FVector Location = Owner->GetActorLocation();
    MovementSyncState::FBuffer Buffer(
        {static_cast<float>(Location.X), static_cast<float>(Location.Y), static_cast<float>(Location.Z)},
        SteadyClock);
    // The tuning has to be in the buffer before a sender or receiver is constructed from it.
    Buffer.m_nearDistance = NearDistance;
    Buffer.m_maxSpeed = MaxSpeed;
    Buffer.m_acceleration = Acceleration;
    Buffer.m_damping = Damping;
    Buffer.m_reachableDistance = ReachableDistance;
    if (Replicator->GetIsOwner())
    {
        State = std::make_unique<MovementSyncSender>(Owner, Buffer, SteadyClock);
    }
    else
    {
        State = std::make_unique<MovementSyncReceiver>(Owner, Buffer, SteadyClock);
        // A null controller means input from every player controller is cut off, leaving the copy
        // to be moved by received states.
        Owner->DisableInput(nullptr);
        MakeRemoteCharacter(Owner);
    }
    // These are copied from the component's properties, so a value changed only on the running
    // state is replaced whenever the state is rebuilt.
    State->SyncPeriodMin = SyncPeriodMin;
    State->SyncPeriodMax = SyncPeriodMax;
    State->SyncXVelocity = SyncXVelocity;
    State->SyncYVelocity = SyncYVelocity;
    State->SyncZVelocity = SyncZVelocity;
    State->SyncJump = SyncJump;
    State->InterpolateRotation = InterpolateRotation;
}

// Hands the replicator raw pointers to floats inside State. The group must therefore be removed
// before State is replaced, as RecreateMovementSync does.
void UNolvaMovementSynchronizer::CreatePropertiesSyncGroup()
{
    if (!State || Replicator == nullptr)
        return;
    MovementSyncState& S = *State;
    auto Group = std::make_shared<CallbackManualSyncGroup>();
    // The ids identify the fields between peers and must agree on both ends. They don't follow the
    // array order: index 1 of the position has id 3 and index 2 has id 2, and velocity (9, 8) and
    // rotation (6, 5) are crossed the same way.
    const std::pair<int32, float*> Numbered[] = {
        {1, &S.Position[0]}, {3, &S.Position[1]}, {2, &S.Position[2]},
        {7, &S.Velocity[0]}, {9, &S.Velocity[1]}, {8, &S.Velocity[2]},
        {4, &S.Rotation[0]}, {6, &S.Rotation[1]}, {5, &S.Rotation[2]}};
    for (const auto& [Id, Field] : Numbered)
        Group->AddProperty(std::make_shared<FloatSyncProperty>(Id, std::string(), Field));
    // Passing 0 below makes each of these take its id from the hash of its key, so the key text
    // has to be the same on both ends.
    const std::pair<const std::string*, float*> Keyed[] = {
        {&NolvaSDKTables::NearDistanceSettingKey, S.GetNearDistancePointer()},
        {&NolvaSDKTables::MaxSpeedSettingKey, S.GetMaxSpeedPointer()},
        {&NolvaSDKTables::AccelerationSettingKey, S.GetAccelerationPointer()},
        {&NolvaSDKTables::DampingSettingKey, S.GetDampingPointer()},
        {&NolvaSDKTables::ReachableDistanceSettingKey, S.GetTeleportDistancePointer()}};
    for (const auto& [Key, Field] : Keyed)
        Group->AddProperty(std::make_shared<FloatSyncProperty>(0, *Key, Field));
    // The replicator shares the group, so the callback may run after this component is gone; the
    // weak pointer then turns it into a no-op.
    TWeakObjectPtr<UNolvaMovementSynchronizer> Weak(this);
    Group->Callback = [Weak]
    {
        if (UNolvaMovementSynchronizer* Self = Weak.Get())
            Self->OnPropertiesApplied(true);
    };
    PropertiesGroup = Group;
    Replicator->AddSyncGroup(Group);
}

// Runs after a property map has been written into the state's arrays. The first time, the actor is
// placed there outright, whichever side owns it; later maps are only handed to a receiver as
// targets to move towards.
void UNolvaMovementSynchronizer::OnPropertiesApplied(bool bFirst)
{
    AActor* Owner = GetOwner();
    if (!State || Replicator == nullptr || !IsValid(Owner))
        return;
    if (bFirst)
    {
        const FVector Position(State->Position[0], State->Position[1], State->Position[2]);
        const FVector Euler(State->Rotation[0], State->Rotation[1], State->Rotation[2]);
        Owner->SetActorLocationAndRotation(Position, FQuat::MakeFromEuler(Euler).Rotator());
        if (USceneComponent* Root = Owner->GetRootComponent())
            Root->ComponentVelocity = FVector(State->Velocity[0], State->Velocity[1], State->Velocity[2]);
        TWeakObjectPtr<UNolvaMovementSynchronizer> Weak(this);
        // Swaps in the callback for later maps while the first one is still running, which works
        // because CallbackManualSyncGroup::Apply runs a copy.
        if (PropertiesGroup)
            PropertiesGroup->Callback = [Weak]
            {
                if (UNolvaMovementSynchronizer* Self = Weak.Get())
                    Self->OnPropertiesApplied(false);
            };
    }
    // An owner's state is the source of the movement, so it takes no targets.
    if (!Replicator->GetIsOwner())
        State->OnTargetReceived();
}

// Binds one named procedure to this object's channel and network id. bMoveArguments chooses
// between the signature with a full pose and the one with no arguments.
void UNolvaMovementSynchronizer::RegisterProcedure(const std::string& Name, int32 Permission,
                                                   bool bMoveArguments)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Facade == nullptr || Replicator == nullptr)
        return;
    TWeakObjectPtr<UNolvaMovementSynchronizer> Weak(this);
    std::shared_ptr<nolva::client::ingame::rpc::RpcProcedure> Procedure;
    if (bMoveArguments)
    {
        // The name is compared once, here, and the lambda keeps only the result. Any move name
        // other than the direct one leads to OnMove.
        const bool bDirect = Name == NolvaSDKTables::MoveDirectProcedureName;
        Procedure = MakeTypedRpcProcedure<FVector, FVector, FQuat>(
            ToFString(Name),
            [Weak, bDirect](FVector Position, FVector Velocity, FQuat Rotation)
            {
                UNolvaMovementSynchronizer* Self = Weak.Get();
                if (Self == nullptr)
                    return;
                if (bDirect)
                    Self->OnMoveDirect(Position, Velocity, Rotation);
                else
                    Self->OnMove(Position, Velocity, Rotation);
            });
    }
    else
    {
        // Likewise, any name without arguments other than the jump leads to OnRequestRpc.
        const bool bJump = Name == NolvaSDKTables::JumpProcedureName;
        Procedure = MakeTypedRpcProcedure<>(ToFString(Name),
                                            [Weak, bJump]
                                            {
                                                UNolvaMovementSynchronizer* Self = Weak.Get();
                                                if (Self == nullptr)
                                                    return;
                                                if (bJump)
                                                    Self->OnJump();
                                                else
                                                    Self->OnRequestRpc();
                                            });
    }
    Procedure->m_permission = Permission;
    Facade->RegisterRpc(Replicator->ChannelId, Replicator->GetNetworkId().NumericId, std::move(Procedure));
}

// Sets up the traffic once the replicator reports sync begin. Registration comes before the first
// exchange, so that the answer to a request finds its handler in place.
void UNolvaMovementSynchronizer::StartSync()
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (!State || Replicator == nullptr || Facade == nullptr)
        return;
    if (MovementSyncType == EMovementSyncType::RPC)
    {
        RegisterProcedure(NolvaSDKTables::MoveProcedureName, FromObjectOwner, true);
        RegisterProcedure(NolvaSDKTables::MoveDirectProcedureName, FromObjectOwner, true);
        // Peers that don't own the object have to call this one, so it can't be limited to the
        // owner like the others.
        RegisterProcedure(NolvaSDKTables::RequestRpcProcedureName, Anyone, false);
        if (SendRPCSpawn)
        {
            if (const auto Context = Facade->GetRoomContext(Replicator->ChannelId))
                SubscribeRoomEvents(Context);
            // The two branches cover both orders of arrival: an owner announces its pose to those
            // present, while a copy asks the owner for it.
            if (Replicator->GetIsOwnerAndReplicating())
            {
                // The kit registers a new object under its id only once its first sync begin has run, and
                // until then refuses the owner's "MoveDirect" as not coming from the owner: that one waits
                // for the next tick.
                if (IsRegisteredWithKit())
                    SendMoveDirect();
                else
                    bFirstStatePending = true;
            }
            else if (const auto& Object = Replicator->GetNetworkObject())
            {
                Facade->SendRpc(Replicator->ChannelId, Object->GetOwnerUid(),
                                Replicator->GetNetworkId().NumericId,
                                IdOf(NolvaSDKTables::RequestRpcProcedureName), ECullingMode::Disabled, {});
            }
        }
    }
    // Jumps travel as their own call under either sync type, so this stands outside the RPC
    // branch.
    if (SyncJump)
    {
        RegisterProcedure(NolvaSDKTables::JumpProcedureName, FromObjectOwner, false);
        ACharacter* Character = Cast<ACharacter>(GetOwner());
        // Only the owner reports jumps. The unique form matters because RecreateMovementSync may
        // add the same binding.
        if (Replicator->GetIsOwner() && IsValid(Character))
            Character->MovementModeChangedDelegate.AddUniqueDynamic(
                this, &UNolvaMovementSynchronizer::SendJumpRpcIfNecessary);
    }
}

// Listens for joining members so the owner can send them its pose, and for the end of the room
// context so the join handler is taken off in time. Both ids are kept for removal, with 0 standing
// for no registration.
void UNolvaMovementSynchronizer::SubscribeRoomEvents(
    const std::shared_ptr<nolva::client::ingame::network::RoomContext>& Context)
{
    // A second start replaces the handlers: each member that joins gets one state.
    UnsubscribeRoomEvents();
    TWeakObjectPtr<UNolvaMovementSynchronizer> Weak(this);
    if (const auto RoomClient = Context->GetRoomClient())
        RoomJoinHandlerId = static_cast<int64>(RoomClient->AddRoomJoinNotificationHandler(
            [Weak](nolva::client::core::NotificationEventArgs<
                   std::shared_ptr<nolva::client::room::message::RoomJoinNotification>>
                       Args)
            {
                UNolvaMovementSynchronizer* Self = Weak.Get();
                if (Self != nullptr && Args.message && Args.message->m_newlyJoinedMember)
                    Self->OnRoomJoin(Args.message->m_newlyJoinedMember->GetUid());
            }));
    InvalidateListenerId = static_cast<int64>(Context->AddInvalidateListener(
        [Weak](nolva::client::ingame::network::RoomContextInvalidateEventArgs Args)
        {
            UNolvaMovementSynchronizer* Self = Weak.Get();
            // The event holds the context weakly; if it is already gone there is no room client
            // left to reach through it.
            const auto Invalidated = Args.m_context.lock();
            if (Self == nullptr || !Invalidated || GetNetworkFacadeInstance() == nullptr)
                return;
            if (const auto RoomClient = Invalidated->GetRoomClient())
                RoomClient->RemoveRoomJoinNotificationHandler(
                    static_cast<nolva::client::room::RoomClient::HandlerId>(Self->RoomJoinHandlerId));
            // Clearing the id keeps UnsubscribeRoomEvents from removing the same handler a second
            // time.
            Self->RoomJoinHandlerId = 0;
        }));
}

// Each id is reset once dealt with, so a repeated call does nothing more. It looks the context up
// through Replicator, which must still be set.
void UNolvaMovementSynchronizer::UnsubscribeRoomEvents()
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    const auto Context =
        Facade != nullptr && Replicator != nullptr ? Facade->GetRoomContext(Replicator->ChannelId) : nullptr;
    if (!Context)
        return;
    if (RoomJoinHandlerId != 0)
    {
        if (const auto RoomClient = Context->GetRoomClient())
            RoomClient->RemoveRoomJoinNotificationHandler(
                static_cast<nolva::client::room::RoomClient::HandlerId>(RoomJoinHandlerId));
        RoomJoinHandlerId = 0;
    }
    if (InvalidateListenerId != 0)
    {
        Context->RemoveInvalidateListener(
            static_cast<nolva::client::ingame::network::RoomContext::HandlerId>(InvalidateListenerId));
        InvalidateListenerId = 0;
    }
}

// Runs on each subscribed peer, but only the replicating owner answers. The pose goes to the
// newcomer alone, through the ordinary move procedure.
void UNolvaMovementSynchronizer::OnRoomJoin(const std::shared_ptr<nolva::client::core::UID>& Joined)
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Facade == nullptr || Replicator == nullptr || !State || !Replicator->GetIsOwnerAndReplicating())
        return;
    Facade->SendRpc(Replicator->ChannelId, Joined, Replicator->GetNetworkId().NumericId,
                    IdOf(NolvaSDKTables::MoveProcedureName), ECullingMode::Disabled,
                    BuildMoveArguments(*State));
}

// Sends the stored pose to all other members through the direct procedure, whose handler places
// the actor at once. It serves both the owner's first announcement and the answer to a request.
void UNolvaMovementSynchronizer::SendMoveDirect()
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Facade == nullptr || Replicator == nullptr || !State || !Replicator->GetIsOwnerAndReplicating())
        return;
    Facade->SendRpcToOtherMembers(Replicator->ChannelId, Replicator->GetNetworkId().NumericId,
                                  IdOf(NolvaSDKTables::MoveDirectProcedureName), ECullingMode::Disabled,
                                  BuildMoveArguments(*State));
}

void UNolvaMovementSynchronizer::TickComponent(float DeltaTime, ELevelTick TickType,
                                               FActorComponentTickFunction* ThisTickFunction)
{
    UActorComponent::TickComponent(DeltaTime, TickType, ThisTickFunction);
    if (!State)
        return;
    if (bFirstStatePending)
    {
        // Cleared before sending, so the delayed first state is tried once and not on every tick.
        bFirstStatePending = false;
        SendMoveDirect();
    }
    bool bSend = false;
    // Runs for both roles: a sender measures the actor, a receiver moves it. A receiver leaves
    // bSend false, so the tick ends just below for a copy.
    State->Update(DeltaTime, bSend);
    if (!bSend || Replicator == nullptr || !Replicator->GetIsOwnerAndReplicating())
        return;
    if (MovementSyncType == EMovementSyncType::RPC)
    {
        if (UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance())
            Facade->SendRpcToOtherMembers(Replicator->ChannelId, Replicator->GetNetworkId().NumericId,
                                          IdOf(NolvaSDKTables::MoveProcedureName), ECullingMode::Disabled,
                                          BuildMoveArguments(*State));
    }
    else if (PropertiesGroup)
    {
        // Nothing is sent from here; the mark tells the property sync that the floats in State
        // have changed.
        PropertiesGroup->m_dirty = true;
    }
}

// Bound to the character's movement mode change, which fires for every switch of mode, so it has
// to pick out the real jumps.
void UNolvaMovementSynchronizer::SendJumpRpcIfNecessary(ACharacter* Character, EMovementMode PrevMovementMode,
                                                        uint8 PreviousCustomMode)
{
    (void)PrevMovementMode;
    (void)PreviousCustomMode;
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    if (Facade == nullptr || Replicator == nullptr || !Replicator->GetNetworkObject() ||
        !Replicator->GetIsOwner() || !IsValid(Character))
        return;
    const UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
    // Walking off a ledge also switches to falling, but without the jump button pressed, so it
    // isn't reported as a jump.
    if (Movement == nullptr || Movement->MovementMode != MOVE_Falling || !Character->bPressedJump)
        return;
    Facade->SendRpcToOtherMembers(Replicator->ChannelId, Replicator->GetNetworkId().NumericId,
                                  IdOf(NolvaSDKTables::JumpProcedureName), ECullingMode::Disabled, {});
}

// Looks the network id up in the room's object manager; a missing facade, context or manager
// counts as not registered.
bool UNolvaMovementSynchronizer::IsRegisteredWithKit() const
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    const auto Context =
        Facade != nullptr && Replicator != nullptr ? Facade->GetRoomContext(Replicator->ChannelId) : nullptr;
    const auto Manager = Context ? Context->GetNetworkObjectManager() : nullptr;
    return Manager && Manager->FindByInstanceId(Replicator->GetNetworkId().NumericId) != nullptr;
}

// The gate for everything a peer can do to this actor: an owner refuses such calls, and so does a
// copy that isn't replicating. A true result also guarantees that State is set.
bool UNolvaMovementSynchronizer::IsRemoteCopyReplicating() const
{
    return State && Replicator != nullptr && Replicator->GetIsReplicating() && !Replicator->GetIsOwner();
}

// Requires State to be non-null, which its callers establish through IsRemoteCopyReplicating. It
// only fills the arrays; the buffer learns of them when OnTargetReceived is called.
void UNolvaMovementSynchronizer::SetTarget(const FVector& Position, const FVector& Velocity,
                                           const FQuat& Rotation)
{
    // Rotation is stored as Euler angles in degrees, which OnTargetReceived turns back with
    // MakeFromEuler; both must keep the same axis order.
    const FVector Euler = Rotation.Euler();
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        State->Position[Axis] = static_cast<float>(Position[Axis]);
        State->Velocity[Axis] = static_cast<float>(Velocity[Axis]);
        State->Rotation[Axis] = static_cast<float>(Euler[Axis]);
    }
}

// One non-finite component drops the whole message, so the state never holds half of a pose. The
// actor itself doesn't move here but in the next tick's Update.
void UNolvaMovementSynchronizer::OnMove(FVector Position, FVector Velocity, FQuat Rotation)
{
    if (!IsRemoteCopyReplicating() || !IsFinite(Position) || !IsFinite(Velocity) || !IsFinite(Rotation))
        return;
    SetTarget(Position, Velocity, Rotation);
    State->OnTargetReceived();
}

void UNolvaMovementSynchronizer::OnMoveDirect(FVector Position, FVector Velocity, FQuat Rotation)
{
    if (!IsRemoteCopyReplicating() || !IsFinite(Position) || !IsFinite(Velocity) || !IsFinite(Rotation))
        return;
    // Placing the actor first makes the next Update step from the new location, instead of
    // travelling there from the old one.
    if (AActor* Owner = GetOwner(); IsValid(Owner))
        Owner->SetActorLocationAndRotation(Position, Rotation.Rotator());
    SetTarget(Position, Velocity, Rotation);
    State->OnTargetReceived();
}

// Answers to all other members, not just the one asking. On a peer that isn't the replicating
// owner, SendMoveDirect returns without sending.
void UNolvaMovementSynchronizer::OnRequestRpc() { SendMoveDirect(); }

// Replays the owner's jump through the character's own Jump, so the local movement component
// carries it out.
void UNolvaMovementSynchronizer::OnJump()
{
    if (!IsRemoteCopyReplicating() || !SyncJump)
        return;
    ACharacter* Character = Cast<ACharacter>(GetOwner());
    if (!IsValid(Character))
        return;
    const UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
    // A copy already in the air, perhaps through the synced velocity, is not told to jump again.
    if (Movement != nullptr && !Movement->IsFalling())
        Character->Jump();
}

// Rebuilds the state when ownership arrives, because sender and receiver are different types. The
// new state is seeded from the actor's present pose.
void UNolvaMovementSynchronizer::RecreateMovementSync()
{
    if (Replicator == nullptr)
        return;
    // The old group's properties point into the state about to go: it leaves the replicator first.
    if (PropertiesGroup)
    {
        // The group is shared, so another holder may keep it after removal; without a callback it
        // can no longer call into this component.
        PropertiesGroup->Callback = nullptr;
        Replicator->RemoveSyncGroup(PropertiesGroup);
        PropertiesGroup.reset();
    }
    CreateMovementSync();
    if (MovementSyncType == EMovementSyncType::SyncProperties)
        CreatePropertiesSyncGroup();
    ACharacter* Character = Cast<ACharacter>(GetOwner());
    // A copy that has just become the owner had no jump binding from StartSync, so it is added
    // here.
    if (SyncJump && Replicator->GetIsOwner() && IsValid(Character))
        Character->MovementModeChangedDelegate.AddUniqueDynamic(
            this, &UNolvaMovementSynchronizer::SendJumpRpcIfNecessary);
}

// Takes the component out of the replicator and the room before it goes away.
void UNolvaMovementSynchronizer::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
    if (MovementSyncType == EMovementSyncType::SyncProperties && PropertiesGroup)
    {
        PropertiesGroup->Callback = nullptr;
        if (Replicator != nullptr)
            Replicator->RemoveSyncGroup(PropertiesGroup);
    }
    // Has to run before Replicator is cleared, since the room context is found through its channel
    // id.
    if (InvalidateListenerId != 0)
        UnsubscribeRoomEvents();
    // With this null, a tick or callback that still arrives fails its Replicator check and sends
    // nothing.
    Replicator = nullptr;
    UActorComponent::EndPlay(EndPlayReason);
}

// Setters: the first five reach the property and the buffer, the rest only the running state.
void UNolvaMovementSynchronizer::SetNearDistance(float distance)
{
    if (!State)
        return;
    NearDistance = distance;
    State->SetNearDistance(distance);
}
void UNolvaMovementSynchronizer::SetMaxSpeed(float newMaxSpeed)
{
    if (!State)
        return;
    MaxSpeed = newMaxSpeed;
    State->SetMaxSpeed(newMaxSpeed);
}
void UNolvaMovementSynchronizer::SetAcceleration(float accel)
{
    if (!State)
        return;
    Acceleration = accel;
    State->SetAcceleration(accel);
}
void UNolvaMovementSynchronizer::SetDamping(float damp)
{
    if (!State)
        return;
    Damping = damp;
    State->SetDamping(damp);
}
// The state calls this value the teleport distance; it is the same field that
// CreatePropertiesSyncGroup shares under the reachable distance key.
void UNolvaMovementSynchronizer::SetReachableDistance(float distance)
{
    if (!State)
        return;
    ReachableDistance = distance;
    State->SetTeleportDistance(distance);
}
// In milliseconds. The component's property keeps its old value, and RecreateMovementSync copies
// that one into the new state, so a change made here lasts until then.
void UNolvaMovementSynchronizer::SetSyncPeriodMin(int32 periodMin)
{
    if (State)
        State->SyncPeriodMin = periodMin;
}
// In milliseconds, counted from the last send like the minimum. At or below the minimum it leaves
// no band for the prediction test, and ShouldSend goes straight to the exact one.
void UNolvaMovementSynchronizer::SetSyncPeriodMax(int32 periodMax)
{
    if (State)
        State->SyncPeriodMax = periodMax;
}
void UNolvaMovementSynchronizer::SetSyncJump(bool sync)
{
    if (State)
        State->SyncJump = sync;
}
// On a sender, switching an axis off puts 0 in its place in what is sent. On a receiver it leaves
// that axis of a falling character to the movement component.
void UNolvaMovementSynchronizer::SetSyncXVelocity(bool sync)
{
    if (State)
        State->SyncXVelocity = sync;
}
void UNolvaMovementSynchronizer::SetSyncYVelocity(bool sync)
{
    if (State)
        State->SyncYVelocity = sync;
}
void UNolvaMovementSynchronizer::SetSyncZVelocity(bool sync)
{
    if (State)
        State->SyncZVelocity = sync;
}
// When off, a receiver takes on the newest target orientation at its next Update, with no turning
// in between; a sender isn't affected.
void UNolvaMovementSynchronizer::SetInterpolateRotation(bool interpolate)
{
    if (State)
        State->InterpolateRotation = interpolate;
}
