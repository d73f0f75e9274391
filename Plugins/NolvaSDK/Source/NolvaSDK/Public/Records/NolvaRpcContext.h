// Who called a remote procedure: the caller's member id and room id, the low 32 bits of the kit's 64-bit
// keys. A Blueprint procedure receives it through a parameter named context.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include "NolvaRpcContext.generated.h"

USTRUCT(BlueprintType)
struct FNolvaRpcContext
{
    GENERATED_BODY()

    UPROPERTY(BlueprintReadOnly)
    int32 SenderMemberId = 0;
    UPROPERTY(BlueprintReadOnly)
    int32 RoomId = 0;
};
