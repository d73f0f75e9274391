// The id of a networked object: the signed 64-bit numeric id (-1 for none) and its decimal text, the only
// field Blueprint sees.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

#include "NolvaNetworkId.generated.h"

USTRUCT(BlueprintType)
struct FNolvaNetworkId
{
    GENERATED_BODY()

    FNolvaNetworkId() = default;
    explicit FNolvaNetworkId(int64 InNumericId) : NumericId(InNumericId), StringId(ToText(InNumericId)) {}

    // The decimal text of an id: a leading "-" for negative ids, no leading zeros, no grouping.
    static FString ToText(int64 Id);

    int64 NumericId = -1;
    FString StringId = FString(u"-1");
};
