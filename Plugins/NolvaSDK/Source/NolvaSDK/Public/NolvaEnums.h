// The plugin's Blueprint enums besides the error category. The replicator's two enums carry the kit's replica
// flag bits as their values.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include "NolvaEnums.generated.h"

UENUM(BlueprintType)
enum class ECullingMode : uint8
{
    Disabled = 0,
    OnlyVisiblePlayers = 1,
};

UENUM(BlueprintType)
enum class EInstantiableBy : uint8
{
    RoomOwner = 8,
    Anyone = 4,
    Unknown = 0,
};

UENUM(BlueprintType)
enum class EConnectionClosedBehaviour : uint8
{
    ChangeOwnership = 2,
    Delete = 1,
    Unknown = 0,
};

UENUM(BlueprintType)
enum class EMovementSyncType : uint8
{
    RPC = 0,
    SyncProperties = 1,
};
