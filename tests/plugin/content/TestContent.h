// The game content both members of a two-process test load: fake Blueprint classes and the game-types table
// that lists them (DefaultGameNolvaTypes.ini beside this file). Each member registers the content before its
// game initialises the network, so both resolve the same type ids to the same classes.
#pragma once

#include <string>

class AActor;
class UClass;
class FNolvaReplicatorGameTypes;

namespace nolva::plugin::test::content
{

// "BP_Racer_C": a character with the replicated variables "Laps" (int32, notify "OnRep_Laps") and "Tint"
// (FString), a component "Badge", and "LapsNotifyCount" (int32, not replicated) that "OnRep_Laps" counts up.
// Built on first use; the class lives for the process.
extern const char* RacerPath;
UClass* RacerClass();

// Builds every class of the content; call before the game initialises the network.
void RegisterContent();
// "OnRep_Laps" runs so far on the given racer (0 for null or any other actor).
int LapsNotifies(const AActor* Racer);

// A loaded table as "<type id>:<class path>" entries of its spawners, ascending id, joined by ','.
std::string DescribeGameTypes(const FNolvaReplicatorGameTypes& Types);

// The game-types table's text, read from the content folder.
std::string GameTypesIni();

} // namespace nolva::plugin::test::content
