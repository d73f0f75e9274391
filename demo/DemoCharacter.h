// The demo's character, a Blueprint class as content would hold it: BP_DemoCharacter_C over the engine's
// character with the replicator, the movement synchroniser, the notification listener, the replicated
// "Laps" (notify "OnRep_Laps") and "Tint", and the function Greet(Text, Where, context). Its logic component
// binds the replicator's OnSyncBegin, where every copy, own or remote, registers Greet as a procedure, and,
// on the own character only (so each instance hears a change once), the listener's member joins and leaves;
// the events go to the game through DemoCharacterEvents.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Records/NolvaRoomRecords.h"
#include "Records/NolvaRpcContext.h"

#include <functional>

class AActor;
class UNolvaReplicatorComponent;

UCLASS()
class UNolvaDemoCharacterLogic : public UActorComponent
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnSyncBegin();
    UFUNCTION()
    void OnMemberJoined(int32 channelId, const FNolvaRoomMember& roomMember);
    UFUNCTION()
    void OnMemberLeft(int32 channelId, const FNolvaRoomMember& roomMember);
    void BeginPlay() override;
    void EndPlay(const EEndPlayReason::Type EndPlayReason) override;
};

namespace nolva::demo
{

extern const char* DemoCharacterPath;
UClass* DemoCharacterClass();

// The game's side of the character's logic, as a Blueprint would reach its game mode.
struct FDemoCharacterEvents
{
    // The round's channel: a remote copy's replicator takes it at begin play, as the spawner leaves it 0.
    int32 ChannelId = 0;
    std::function<void(AActor*)> SyncBegan;
    std::function<void(AActor*)> Ended;
    std::function<void(AActor*)> LapsReplicated;
    // From the own character's notification listener: the member and whether it joined or left.
    std::function<void(const FNolvaRoomMember&, bool)> MemberChanged;
    std::function<void(AActor*, const FString&, const FVector&, const FNolvaRpcContext&)> Greeted;
};
FDemoCharacterEvents& DemoCharacterEvents();

UNolvaReplicatorComponent* ReplicatorOf(const AActor* Character);
bool IsRemoteCopy(const AActor* Character);
int32 LapsOf(const AActor* Character);
void SetLaps(AActor* Character, int32 Laps);
void SetTint(AActor* Character, const FString& Tint);
FString TintOf(const AActor* Character);

} // namespace nolva::demo
