/*
 * Holds the fixed names the plugin's code shares: room and member property names, procedure names,
 * setting keys, actor tags and ini file, section and key names. Each is one constant, so the code
 * that writes a name and the code that looks it up use the same text.
 */
#include "NolvaSDKTables.h"

namespace NolvaSDKTables
{

// Lookups in this set are case-sensitive: "isJoinable" is found, "isjoinable" is not.
const std::set<std::string> ReservedRoomPropertyNames = {
    "capacity", "isJoinable", "key1", "key2", "key3",     "key4",  "key5",
    "key6",     "key7",       "key8", "name", "password", "state", "stringKey",
};
const std::set<std::string> ReservedRoomMemberPropertyNames = {"name"};

const std::string MoveProcedureName = "NolvaMovementSynchronizer.Move";
const std::string MoveDirectProcedureName = "NolvaMovementSynchronizer.MoveDirect";
const std::string JumpProcedureName = "NolvaMovementSynchronizer.Jump";
const std::string RequestRpcProcedureName = "NolvaMovementSynchronizer.RequestRPC";
const std::string AccelerationSettingKey = "NolvaMovementSynchronizer.Acceleration";
const std::string DampingSettingKey = "NolvaMovementSynchronizer.Damping";
const std::string MaxSpeedSettingKey = "NolvaMovementSynchronizer.MaxSpeed";
const std::string NearDistanceSettingKey = "NolvaMovementSynchronizer.NearDistance";
const std::string ReachableDistanceSettingKey = "NolvaMovementSynchronizer.ReachableDistance";

const FName RemoteObjectTag(TEXT("NolvaRemoteObject"));
const FName RemoteControllerFloorSweepTag(TEXT("RemoteControllerFloorSweep"));
// DisableActor and DisableActorPhysics add one of these four tags for what they really switched
// off, and EnableActor restores only what is tagged.
const FName DisabledCollisionTag(TEXT("ActorUtil_DisabledCollision"));
const FName DisabledSimulatePhysicsTag(TEXT("ActorUtil_DisabledSimulatePhysics"));
const FName DisabledTickTag(TEXT("ActorUtil_DisabledTick"));
const FName DisabledVisibilityTag(TEXT("ActorUtil_DisabledVisibility"));

const FString GameTypesFileName(TEXT("DefaultGameNolvaTypes.ini"));
const FString GameTypesSection(TEXT("Nolva.Replicator.GameTypes"));
const FString GameTypesMaxStoredIdKey(TEXT("MaxStoredId"));

} // namespace NolvaSDKTables
