// The sender of a remote procedure call, as a Blueprint procedure receives it.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include "NolvaRpcContext.generated.h"

USTRUCT(BlueprintType)
struct FNolvaRpcContext
{
    GENERATED_BODY()

    int32 SenderMemberId = 0;
    int32 RoomId = 0;
};
