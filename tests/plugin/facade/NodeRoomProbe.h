// A probe for the node searches' delegates, which hand over arrays of node records: it keeps every array it
// receives, in order.
#pragma once

#include <vector>

#include "Records/NolvaNodeRecords.h"
#include "UObject/Object.h"

UCLASS()
class UNolvaNodeRoomProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnNodes(const TArray<FNolvaNode>& Found) { Nodes.push_back(Found); }
    UFUNCTION()
    void OnNodeRooms(const TArray<FNolvaNodeRoomInfo>& Found) { NodeRooms.push_back(Found); }

    template <class Delegate>
    Delegate Bind(const char* Function)
    {
        Delegate Bound;
        Bound.BindUFunction(this, FName(Function));
        return Bound;
    }

    std::vector<TArray<FNolvaNode>> Nodes;
    std::vector<TArray<FNolvaNodeRoomInfo>> NodeRooms;
};
