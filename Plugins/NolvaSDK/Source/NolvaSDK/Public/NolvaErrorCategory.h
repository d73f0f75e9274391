// Where a failure reported to Blueprint content came from; passed with every error code.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include "NolvaErrorCategory.generated.h"

UENUM(BlueprintType)
enum class ENolvaErrorCategory : uint8
{
    // The kit reported it with its category 0 (the channel).
    NolvaNet = 0,
    // The kit reported it with its category 1 (a request, a login or a missing node).
    NolvaClient = 1,
    // The kit reported it with any other category.
    External = 2,
    // The plugin refused or failed the operation itself (NolvaPluginError).
    NolvaUESDK = 3,
};
