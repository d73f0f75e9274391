// Reflection of NolvaEnums.h, as the engine's header tool would generate it.
#include "NolvaEnums.h"

#include "nolva/platform/engine/Reflection.h"

// Registers four enums with the reflection system by pairing names with explicit numbers. The
// numbers don't follow list position: RoomOwner comes first in its list yet is 8, so reordering
// entries changes no value.
IMPLEMENT_NOLVA_ENUM(ECullingMode, "/Script/NolvaSDK",
                     {{TEXT("Disabled"), 0}, {TEXT("OnlyVisiblePlayers"), 1}})
IMPLEMENT_NOLVA_ENUM(EInstantiableBy, "/Script/NolvaSDK",
                     {{TEXT("RoomOwner"), 8}, {TEXT("Anyone"), 4}, {TEXT("Unknown"), 0}})
IMPLEMENT_NOLVA_ENUM(EConnectionClosedBehaviour, "/Script/NolvaSDK",
                     {{TEXT("ChangeOwnership"), 2}, {TEXT("Delete"), 1}, {TEXT("Unknown"), 0}})
IMPLEMENT_NOLVA_ENUM(EMovementSyncType, "/Script/NolvaSDK", {{TEXT("RPC"), 0}, {TEXT("SyncProperties"), 1}})
