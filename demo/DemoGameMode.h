// The demo's game mode: the object whose functions the Blueprint library's delegates are bound to, as a
// Blueprint graph would bind them. Each function hands its event to the instance that owns the mode.
#pragma once

#include "CoreMinimal.h"
#include "NolvaFailureReporting.h"
#include "Records/NolvaNodeRecords.h"
#include "UObject/Object.h"

#include <functional>

UCLASS()
class UNolvaDemoGameMode : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnMasterConnected()
    {
        if (MasterConnected)
            MasterConnected();
    }
    UFUNCTION()
    void OnNodes(const TArray<FNolvaNode>& Nodes)
    {
        if (NodesFound)
            NodesFound(Nodes);
    }
    // Room-server connected, room context open, left, relayed: each names its channel.
    UFUNCTION()
    void OnRoomServerConnected(int32 ChannelId) { Forward(RoomServerConnected, ChannelId); }
    UFUNCTION()
    void OnRoomOpen(int32 ChannelId) { Forward(RoomOpen, ChannelId); }
    UFUNCTION()
    void OnRoomLeft(int32 ChannelId) { Forward(RoomLeft, ChannelId); }
    UFUNCTION()
    void OnRelayed(int32 ChannelId) { Forward(Relayed, ChannelId); }
    UFUNCTION()
    void OnFailure(int32 ErrorCode, ENolvaErrorCategory Category)
    {
        if (Failed)
            Failed(ErrorCode, Category);
    }

    template <class Delegate>
    Delegate Bind(const char* Function)
    {
        Delegate Bound;
        Bound.BindUFunction(this, FName(Function));
        return Bound;
    }

    std::function<void()> MasterConnected;
    std::function<void(const TArray<FNolvaNode>&)> NodesFound;
    std::function<void(int32)> RoomServerConnected;
    std::function<void(int32)> RoomOpen;
    std::function<void(int32)> RoomLeft;
    std::function<void(int32)> Relayed;
    std::function<void(int32, ENolvaErrorCategory)> Failed;

private:
    static void Forward(const std::function<void(int32)>& To, int32 ChannelId)
    {
        if (To)
            To(ChannelId);
    }
};
