// The id of a networked object: the signed 64-bit numeric id (-1 for none) and its decimal text, the only
// field Blueprint sees. A plain record; its reflection comes with the network facade.
#pragma once

#include "CoreMinimal.h"

struct FNolvaNetworkId
{
    FNolvaNetworkId() = default;
    explicit FNolvaNetworkId(int64 InNumericId) : NumericId(InNumericId), StringId(ToText(InNumericId)) {}

    // The decimal text of an id: a leading "-" for negative ids, no leading zeros, no grouping.
    static FString ToText(int64 Id);

    int64 NumericId = -1;
    FString StringId = FString(u"-1");
};
