// The game content both members of a two-process test load: fake Blueprint classes and the game-types table
// that lists them (DefaultGameNolvaTypes.ini beside this file). Each member registers the content before its
// game initialises the network, so both resolve the same type ids to the same classes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class AActor;
class UClass;
class UWorld;
class FNolvaReplicatorGameTypes;
class UNolvaReplicatorComponent;

namespace nolva::platform::engine
{
class FBlueprintClassBuilder;
}

namespace nolva::plugin::test::content
{

// "BP_Racer_C": a character with the replicator component "Replicator", the replicated variables "Laps"
// (int32, notify "OnRep_Laps") and "Tint" (FString), a component "Badge", "LapsNotifyCount" (int32, not
// replicated) that "OnRep_Laps" counts up, and the function "Greet" (int32 Lap, FNolvaRpcContext context),
// meant to be a remote procedure, that reports to RacerHooks().Greeted.
// Built on first use; the class lives for the process.
extern const char* RacerPath;
UClass* RacerClass();

// "BP_Runner_C": a character with the replicator component "Replicator" and the movement synchroniser
// "Movement" (sync properties), whose copies follow their owner's position.
extern const char* RunnerPath;
UClass* RunnerClass();

// Builds every class of the content; call before the game initialises the network.
void RegisterContent();
// "OnRep_Laps" runs so far on the given racer (0 for null or any other actor).
int LapsNotifies(const AActor* Racer);

// What a member watches of every racer, runner and garage, owned or a copy, set before the racers play;
// process-wide.
struct FRacerHooks
{
    // From the racer's begin play (a copy's network object is not bound yet).
    std::function<void(AActor*)> BeginPlay;
    // From "OnRep_Laps", after its count went up.
    std::function<void(AActor*)> LapsNotified;
    // From "Greet": its Lap and the caller's member id and room id from its context.
    std::function<void(AActor*, int32_t Lap, int32_t SenderMemberId, int32_t RoomId)> Greeted;
};
FRacerHooks& RacerHooks();

// Gives a class under construction the begin-play event that reports to RacerHooks().BeginPlay.
void ReportBeginPlay(nolva::platform::engine::FBlueprintClassBuilder& Builder);

// An actor of the class (deferred spawn) whose replicator, if it has one, takes part in the channel's room;
// null when nothing was spawned. bPassOnLeave: its replica passes to another member when this one's
// connection closes, instead of going.
AActor* SpawnInRoom(UClass* Class, UWorld* World, int32_t Channel, bool bPassOnLeave = false);
// A racer likewise.
AActor* SpawnRacer(UWorld* World, int32_t Channel, bool bPassOnLeave = false);
// A runner likewise.
AActor* SpawnRunner(UWorld* World, int32_t Channel, bool bPassOnLeave = false);
UNolvaReplicatorComponent* ReplicatorOf(const AActor* Actor);
// "Laps" as decimal text or "Tint" as is; nothing for another name or a null or other actor.
std::optional<std::string> RacerVariable(const AActor* Racer, const std::string& Name);
// Sets "Laps" (decimal int32) or "Tint"; false for another name, a bad number or another actor.
bool SetRacerVariable(AActor* Racer, const std::string& Name, const std::string& Value);

// A loaded table as "<type id>:<class path>" entries of its spawners, ascending id, joined by ','.
std::string DescribeGameTypes(const FNolvaReplicatorGameTypes& Types);

// The game-types table's text, read from the content folder.
std::string GameTypesIni();

} // namespace nolva::plugin::test::content
