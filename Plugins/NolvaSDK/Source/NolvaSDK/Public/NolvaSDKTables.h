// The plugin's constant tables, built at program load before the engine starts the module and never changed.
// The 8-bit texts compare byte for byte (case-sensitive); the engine names and strings follow the engine's
// rules.
#pragma once

#include "CoreMinimal.h"

#include <set>
#include <string>

namespace NolvaSDKTables
{

// Room properties carried as fields of the room model, not as custom properties (14 names, byte order).
extern const std::set<std::string> ReservedRoomPropertyNames;
// The same for member properties: "name".
extern const std::set<std::string> ReservedRoomMemberPropertyNames;

// The movement synchroniser's procedures (procedure-call mode) and its sync-group setting keys
// (sync-property mode).
extern const std::string MoveProcedureName;
extern const std::string MoveDirectProcedureName;
extern const std::string JumpProcedureName;
extern const std::string RequestRpcProcedureName;
extern const std::string AccelerationSettingKey;
extern const std::string DampingSettingKey;
extern const std::string MaxSpeedSettingKey;
extern const std::string NearDistanceSettingKey;
extern const std::string ReachableDistanceSettingKey;

// Tag of every actor spawned for a replica another member owns.
extern const FName RemoteObjectTag;
// Trace tag of the floor sweep of remotely controlled characters.
extern const FName RemoteControllerFloorSweepTag;
// Tags the actor utilities leave on an actor for each feature they switched off.
extern const FName DisabledCollisionTag;
extern const FName DisabledSimulatePhysicsTag;
extern const FName DisabledTickTag;
extern const FName DisabledVisibilityTag;

// The replicated-types settings: file in the project's configuration folder, its section, the key of the
// highest type id.
extern const FString GameTypesFileName;
extern const FString GameTypesSection;
extern const FString GameTypesMaxStoredIdKey;

} // namespace NolvaSDKTables
