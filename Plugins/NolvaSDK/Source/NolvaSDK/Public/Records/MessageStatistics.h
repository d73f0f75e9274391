// Counters of one message kind, declared for Blueprint content; nothing in the plugin fills or reads them.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include "MessageStatistics.generated.h"

USTRUCT(BlueprintType)
struct FMessageStatistics
{
    GENERATED_BODY()

    FString name;
    int32 id = 0;
    int32 sentCount = 0;
    int32 receivedCount = 0;
    int32 bytesSent = 0;
    int32 bytesReceived = 0;
};
