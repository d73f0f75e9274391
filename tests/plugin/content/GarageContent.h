// The garage of the two-process tests: an actor whose replicated state lives mostly beside it, in Blueprint
// components, a child actor and the anim instance of its skeletal mesh, as game content puts it. Both
// members build it with the rest of the content (RegisterContent).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AActor;
class UClass;
class UObject;
class UWorld;

namespace nolva::plugin::test::content
{

// "BP_Garage_C": an actor with, in this order, the replicator "Replicator", the replicated variable "Bays"
// (int32), the components "Badge" and "Spare" of the Blueprint component class "BP_Badge_C", the
// child-actor component "Child", the skeletal mesh "Mesh" and the animation sync component "AnimSync". Its
// construction script gives "Child" the class "BP_Tanker_C" and "Mesh" the anim class "ABP_Garage_C".
//   BP_Badge_C:   "Score" (int32, replicated, notify "OnRep_Score"), "Stars" (int32, replicated, notify
//                 "OnRep_Stars").
//   BP_Tanker_C:  "Fuel" (float, replicated, notify "OnRep_Fuel").
//   ABP_Garage_C: "Speed" (float, replicated), "IsJumping" (bool, replicated, notify "OnRep_IsJumping"),
//                 "Temp" (float, not replicated).
// Each of the three classes has the notify functions of its own variables, as their Blueprints would; the
// garage itself has "OnRep_Score", "OnRep_Fuel" and "OnRep_IsJumping", not "OnRep_Stars". Its begin play
// reports to RacerHooks().BeginPlay, as a racer's does.
extern const char* GaragePath;
UClass* GarageClass();

// The garage's variables by path: "Bays" is its own, "Badge.<name>" and "Spare.<name>" its badges',
// "Child.<name>" its child actor's and "Anim.<name>" its mesh's anim instance's. Every path the content
// reports, in a fixed order.
const std::vector<std::string>& GarageVariables();
bool IsGarage(const AActor* Actor);
// An int32 as decimal text, a float as printf's "%g", a bool as "true" or "false"; nothing for a path the
// garage does not have, or a null or other actor.
std::optional<std::string> GarageVariable(const AActor* Garage, const std::string& Path);
// Sets one from text of the same form; false for a path the garage does not have or a value that is not one.
bool SetGarageVariable(AActor* Garage, const std::string& Path, const std::string& Value);
// The path of the variable a garage notify function is named for ("OnRep_Score": "Badge.Score", though the
// spare's Score runs it too); empty for another name.
std::string NotifiedVariable(const std::string& Function);

// What a member watches of every garage's notify functions; process-wide.
struct FGarageHooks
{
    // A notify function ran on Ran: the garage, or its badge, child actor or anim instance.
    std::function<void(AActor* Garage, UObject* Ran, const std::string& Function)> Notified;
};
FGarageHooks& GarageHooks();

// A garage in the world whose replicator takes part in the channel's room; null when nothing was spawned.
AActor* SpawnGarage(UWorld* World, int32_t Channel);

// Builds the garage's classes; called by RegisterContent.
void RegisterGarageContent();

} // namespace nolva::plugin::test::content
