/*
 * Makes an actor take part in replication. On registration it looks up the type id of the actor's
 * class, and at begin play it gathers the replicated Blueprint variables into the property sync
 * group. A local actor then waits for the room context of its channel and creates its network
 * object there, while a remote copy receives its object from the spawner through the seam. Sync
 * groups added before the object exists are kept and attached once it does. End of play stops
 * listening, unregisters the object and raises its deletion.
 */
#include "Replication/NolvaReplicatorComponent.h"

#include "Engine/BlueprintGeneratedClass.h"
#include "GameFramework/Actor.h"
#include "NolvaNetworkFacade.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaActorUtilities.h"
#include "Replication/NolvaNetworkObject.h"
#include "Replication/NolvaPropertySyncGroup.h"
#include "Replication/NolvaReplicatorGameTypes.h"
#include "Replication/NolvaReplicatorSeam.h"
#include "Replication/UESyncPropertyUtils.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/object/NetworkObjectManager.h"

#include <algorithm>
#include <string>

namespace
{

// A facade that is being destroyed is reported as null, so callers need only a null check.
UNolvaNetworkFacade* LiveFacade()
{
    UNolvaNetworkFacade* Facade = GetNetworkFacadeInstance();
    return IsValid(Facade) ? Facade : nullptr;
}

bool IsRemoteCopy(const AActor* Actor)
{
    return Actor != nullptr && Actor->ActorHasTag(NolvaSDKTables::RemoteObjectTag);
}

// The conversion's buffer lives only until the end of the statement, so the text is copied into a
// std::string at once.
std::string Utf8(const FString& Text) { return TCHAR_TO_UTF8(*Text); }

// The spawners reach the component through the seam only.
const bool GSeamFilled = []
{
    // Runs during static initialisation. The bool exists only to give the lambda something to
    // initialise; the effect is on the seam, whose starting lookup by class path is replaced here.
    FNolvaReplicatorSeam& Seam = FNolvaReplicatorSeam::Get();
    Seam.FindReplicator = [](AActor* Actor) -> UActorComponent*
    { return IsValid(Actor) ? Actor->FindComponentByClass<UNolvaReplicatorComponent>() : nullptr; };
    Seam.CreateRemoteNetworkObject =
        [](UActorComponent* Replicator) -> FNolvaReplicatorSeam::FNetworkObjectPtr
    {
        // The seam deals in plain engine types, so each entry casts back. A component of another
        // class gives null or has no effect.
        auto* Component = Cast<UNolvaReplicatorComponent>(Replicator);
        return Component != nullptr ? Component->CreateRemoteNetworkObject() : nullptr;
    };
    Seam.CreateDeferredNetworkObject = [](int32 TypeId) -> FNolvaReplicatorSeam::FNetworkObjectPtr
    { return std::make_shared<FNolvaNetworkObject>(TypeId); };
    Seam.SetActorIfUnset = [](const FNolvaReplicatorSeam::FNetworkObjectPtr& Object, AActor* Actor)
    {
        if (auto* Plugin = dynamic_cast<FNolvaNetworkObject*>(Object.get()))
            Plugin->SetActorIfUnset(Actor);
    };
    Seam.SetNetworkObject =
        [](UActorComponent* Replicator, const FNolvaReplicatorSeam::FNetworkObjectPtr& Object)
    {
        if (auto* Component = Cast<UNolvaReplicatorComponent>(Replicator))
            Component->SetNetworkObject(Object);
    };
    Seam.SetChannelId = [](UActorComponent* Replicator, int32 ChannelId)
    {
        if (auto* Component = Cast<UNolvaReplicatorComponent>(Replicator))
            Component->ChannelId = ChannelId;
    };
    return true;
}();

} // namespace

UNolvaReplicatorComponent::UNolvaReplicatorComponent()
    : PropertySyncGroup(std::make_shared<FNolvaPropertySyncGroup>())
{
    PrimaryComponentTick.bCanEverTick = false;
}

bool UNolvaReplicatorComponent::GetIsOwner() const
{
    if (NetworkObject)
        return NetworkObject->IsOwner();
    // Until a network object exists, an actor counts as owned here unless it is tagged as a remote
    // copy.
    return !IsRemoteCopy(GetOwner());
}

bool UNolvaReplicatorComponent::GetIsReplicating() const
{
    return NetworkObject && NetworkObject->GetReplica() != nullptr;
}

bool UNolvaReplicatorComponent::GetIsOwnerAndReplicating() const
{
    return NetworkObject && NetworkObject->IsOwnerAndReplicating();
}

void UNolvaReplicatorComponent::SetTicksPerSecond(int32 newTicksPerSecond)
{
    // Kept in the field as well, because BeginPlay passes the field to the group again.
    TicksPerSecond = newTicksPerSecond;
    PropertySyncGroup->SetTicksPerSecond(newTicksPerSecond);
}

FNolvaRoomMember UNolvaReplicatorComponent::GetRoomMember() const
{
    UNolvaNetworkFacade* Facade = LiveFacade();
    if (Facade == nullptr || !NetworkObject)
        return FNolvaRoomMember();
    return Facade->GetRoomMemberOfObject(ChannelId, NetworkObject->GetOwnerUid());
}

FNolvaNetworkId UNolvaReplicatorComponent::GetNetworkId() const
{
    // The id is -1 as long as there is no network object.
    return FNolvaNetworkId(NetworkObject ? NetworkObject->GetInstanceId() : -1);
}

void UNolvaReplicatorComponent::AddSyncGroup(FSyncGroupPtr Group)
{
    if (NetworkObject)
        NetworkObject->AddSyncGroup(std::move(Group));
    else
        PendingSyncGroups.push_back(std::move(Group));
}

void UNolvaReplicatorComponent::RemoveSyncGroup(FSyncGroupPtr Group)
{
    if (NetworkObject)
    {
        NetworkObject->RemoveSyncGroup(Group);
        return;
    }
    // Groups are matched by pointer, and one that is not waiting is ignored.
    const auto Entry = std::find(PendingSyncGroups.begin(), PendingSyncGroups.end(), Group);
    if (Entry != PendingSyncGroups.end())
        PendingSyncGroups.erase(Entry);
}

UNolvaReplicatorComponent::FNetworkObjectPtr UNolvaReplicatorComponent::CreateRemoteNetworkObject()
{
    // The object has to be stored first, since attaching the groups works on NetworkObject.
    NetworkObject = std::make_shared<FNolvaNetworkObject>(TypeId, GetOwner());
    AttachPendingSyncGroups();
    return NetworkObject;
}

void UNolvaReplicatorComponent::SetNetworkObject(FNetworkObjectPtr Object)
{
    NetworkObject = std::move(Object);
    AttachPendingSyncGroups();
}

void UNolvaReplicatorComponent::AttachPendingSyncGroups()
{
    if (!NetworkObject)
        return;
    // The actor's own variables go first, then the waiting groups in the order they were added.
    NetworkObject->AddSyncGroup(PropertySyncGroup);
    for (auto& Group : PendingSyncGroups)
        NetworkObject->AddSyncGroup(std::move(Group));
    // The loop moved the pointers out, so the entries left behind are null and must not reach a
    // later object.
    PendingSyncGroups.clear();
}

void UNolvaReplicatorComponent::OnRegister()
{
    UActorComponent::OnRegister();
    UNolvaNetworkFacade* Facade = LiveFacade();
    AActor* Owner = GetOwner();
    if (Facade == nullptr || !Facade->GetGameTypes() || Owner == nullptr)
        return;
    // An actor placed in a level keeps the type id it was saved with.
    if (Owner->HasAnyFlags(RF_WasLoaded))
        return;
    int32 Found = -1;
    // A class without a configured id gets -1, whatever the field held before. Ids read from the
    // configuration start at 1.
    TypeId = Facade->GetGameTypes()->TryGetTypeId(Owner->GetClass()->GetPathName(), Found) ? Found : -1;
}

void UNolvaReplicatorComponent::BeginPlay()
{
    UActorComponent::BeginPlay();
    // Done before a local actor's network object can be created below, so the property group is
    // already filled when it is attached.
    AddReplicatedBlueprintProperties();
    PropertySyncGroup->SetTicksPerSecond(TicksPerSecond);
    // A copy's network object comes from the spawner.
    if (IsRemoteCopy(GetOwner()))
        return;
    UNolvaNetworkFacade* Facade = LiveFacade();
    if (Facade == nullptr)
        return;
    const TWeakObjectPtr<UNolvaReplicatorComponent> Self(this);
    // Listening starts before the current context is tried, so an opening cannot slip between the
    // two steps. If both lead to OnRoomContextOpened, its NetworkObject check stops the second.
    // The weak pointer makes an event that outlives the component harmless.
    OpenListenerId = Facade->AddRoomContextOpenListener(
        [Self](int32 OpenedChannelId, const UNolvaNetworkFacade::FRoomContextPtr& Context)
        {
            if (UNolvaReplicatorComponent* Component = Self.Get())
                Component->OnRoomContextOpened(OpenedChannelId, Context);
        });
    if (const auto Context = Facade->GetRoomContext(ChannelId))
        OnRoomContextOpened(ChannelId, Context);
}

void UNolvaReplicatorComponent::OnRoomContextOpened(
    int32 OpenedChannelId, const std::shared_ptr<nolva::client::ingame::network::RoomContext>& Context)
{
    if (NetworkObject || OpenedChannelId != ChannelId || !Context)
        return;
    const auto Manager = Context->GetNetworkObjectManager();
    // An actor whose type id has no spawner is left in the level without a network object.
    if (!Manager || !Manager->FindSpawner(TypeId))
        return;
    AActor* Owner = GetOwner();
    // This client may not create such objects, so its actor is removed instead of staying in the
    // level unreplicated.
    if (!Manager->CanInstantiate(static_cast<int32>(InstantiableBy)))
    {
        if (IsValid(Owner))
            Owner->Destroy(false, true);
        return;
    }
    NetworkObject = std::make_shared<FNolvaNetworkObject>(TypeId, Owner);
    // The groups have to be attached before the manager receives the object, because creation may
    // already raise OnInit.
    AttachPendingSyncGroups();
    // Held: OnInit may end play and drop the component's reference.
    const FNetworkObjectPtr Object = NetworkObject;
    Manager->CreateNetworkObject(Object);
}

void UNolvaReplicatorComponent::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
    UActorComponent::EndPlay(EndPlayReason);
    if (UNolvaNetworkFacade* Facade = LiveFacade())
    {
        Facade->RemoveRoomContextOpenListener(OpenListenerId);
        OpenListenerId = 0;
        // The procedures registered for the object go with it.
        if (NetworkObject)
            Facade->UnregisterNetworkObject(ChannelId, NetworkObject->GetInstanceId());
    }
    if (!NetworkObject)
        return;
    // A local reference keeps the object alive until RaiseDeleted returns, even if a handler drops
    // the component's own.
    const FNetworkObjectPtr Object = NetworkObject;
    if (auto* Plugin = dynamic_cast<FNolvaNetworkObject*>(Object.get()))
        Plugin->ClearActor();
    // True only for an object owned elsewhere whose actor was destroyed. The owner's own actor
    // gives false, and so does any other reason, such as a level change.
    Object->RaiseDeleted(!Object->IsOwner() && EndPlayReason == EEndPlayReason::Destroyed);
}

void UNolvaReplicatorComponent::AddReplicatedBlueprintProperties()
{
    if (!AutoRegisterProperties)
        return;
    AActor* Owner = GetOwner();
    if (Owner == nullptr)
        return;
    const TSet<UActorComponent*> Components = Owner->GetComponents();
    const int32 Total = Components.Num();
    TMap<UClass*, TArray<UActorComponent*>> DeclaringClasses;
    UClass* StopClass = nullptr;
    int32 Matches = 0;
    // Which class declares which component: the class that adds the replicator ends the walk up the chain,
    // so the variables of classes above it are not the actor's replicated state.
    ForEachProperty(Owner, true,
                    [&](UObject* Object, FProperty* Property)
                    {
                        auto* Reference = CastField<FObjectProperty>(Property);
                        if (Reference == nullptr)
                            return true;
                        auto* Component =
                            Cast<UActorComponent>(Reference->GetObjectPropertyValue_InContainer(Object));
                        // A variable may also point at a component of some other actor; only this
                        // actor's own components count.
                        if (Component == nullptr || !Components.Contains(Component))
                            return true;
                        UClass* Declaring = Property->GetOwnerClass();
                        if (Component->GetClass() == UNolvaReplicatorComponent::StaticClass())
                            StopClass = Declaring;
                        TArray<UActorComponent*>& Declared = DeclaringClasses.FindOrAdd(Declaring);
                        if (!Declared.Contains(Component))
                            Declared.Add(Component);
                        return ++Matches < Total;
                    });

    const std::shared_ptr<FNolvaPropertySyncGroup> Group = PropertySyncGroup;
    // Each variable is named by its object's class, so the same variable of a second component or child
    // actor of one class would travel under the first one's id (its values lost, the copy's two parts
    // alike). Every member gathers the parts of a class in the same order, so the n-th one is "#n".
    TMap<UClass*, TArray<UObject*>> OfClass;
    const FNolvaPropertyVisitor Register = [Owner, &Group, &OfClass](UObject* Object, FProperty* Property)
    {
        // Only variables marked as replicated, on objects whose class was made in Blueprint, are
        // registered. Returning true goes on to the next variable.
        if (Cast<UBlueprintGeneratedClass>(Object->GetClass()) == nullptr ||
            !Property->HasAnyPropertyFlags(CPF_Net))
            return true;
        // The position in this list decides the name, and an object enters it with its first
        // replicated variable. Changing the order in which objects are visited therefore changes
        // the names, and members that visit differently would no longer match.
        TArray<UObject*>& Gathered = OfClass.FindOrAdd(Object->GetClass());
        if (!Gathered.Contains(Object))
            Gathered.Add(Object);
        std::string Prefix = Utf8(Object->GetClass()->GetName());
        // The first object of a class keeps the bare name and later ones get their position
        // counted from 1. Two components of class Door_C have the prefixes "Door_C" and
        // "Door_C#2": the second is at index 1, and 1 + 1 = 2.
        if (Gathered[0] != Object)
            Prefix += "#" + std::to_string(Gathered.Find(Object) + 1);
        if (Property->HasAnyPropertyFlags(CPF_RepNotify))
            UESyncPropertyUtils::AddUESyncPropertyInContainer(Property, Object, Object, Group, Prefix,
                                                              Property->RepNotifyFunc, Owner);
        else
            UESyncPropertyUtils::AddUESyncPropertyInContainer(Property, Object, Object, Group, Prefix);
        return true;
    };

    TArray<UClass*> Visited;
    // Goes from the actor's class upwards and includes the class that declares the replicator. If
    // Child derives from Base, and Base adds the replicator, Visited ends as Child and Base, and
    // the classes above Base are left out.
    for (UClass* Class = Owner->GetClass(); Class != nullptr; Class = Class->GetSuperClass())
    {
        Visited.Add(Class);
        if (const TArray<UActorComponent*>* Declared = DeclaringClasses.Find(Class))
        {
            for (UActorComponent* Component : *Declared)
                ForEachProperty(Component, false, Register);
        }
        // If no replicator variable was found, StopClass is null and the walk runs to the top of
        // the chain.
        if (Class == StopClass)
            break;
    }
    // The owner's own variables only from the classes visited; a child actor's are its own state.
    ForEachPropertyWithChildActors(Owner, true,
                                   [&](UObject* Object, FProperty* Property)
                                   {
                                       if (Object != Owner || Visited.Contains(Property->GetOwnerClass()))
                                           Register(Object, Property);
                                       return true;
                                   });
}
