// What the listener tests share: a probe whose functions take each room event's parameters and record the
// event as one line ("join 1 Kit", "owner 1 Host<-Kit"), and the binding of all ten events of a listener
// component or listener object to it.
#pragma once

#include <string>
#include <vector>

#include "CoreMinimal.h"
#include "Records/NolvaRoomRecords.h"
#include "UObject/Object.h"

UCLASS()
class UNolvaListenerProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnOpen(int32 ChannelId) { Record("open", ChannelId); }
    UFUNCTION()
    void OnJoin(int32 ChannelId, const FNolvaRoomMember& Member) { Record("join", ChannelId, Member.Name); }
    UFUNCTION()
    void OnLeave(int32 ChannelId, const FNolvaRoomMember& Member) { Record("leave", ChannelId, Member.Name); }
    UFUNCTION()
    void OnRoomSet(int32 ChannelId, const FNolvaRoom& Room) { Record("roomset", ChannelId, Room.Name); }
    UFUNCTION()
    void OnMemberSet(int32 ChannelId, const FNolvaRoomMember& Member)
    {
        Record("memberset", ChannelId, Member.Name);
    }
    UFUNCTION()
    void OnKick(int32 ChannelId) { Record("kick", ChannelId); }
    UFUNCTION()
    void OnDelete(int32 ChannelId) { Record("delete", ChannelId); }
    UFUNCTION()
    void OnClosed(int32 ChannelId) { Record("closed", ChannelId); }
    UFUNCTION()
    void OnOwnerChanged(int32 ChannelId, const FNolvaRoomMember& NewOwner,
                        const FNolvaRoomMember& PreviousOwner)
    {
        Record("owner", ChannelId, NewOwner.Name + TEXT("<-") + PreviousOwner.Name);
        OwnerModels.push_back(NewOwner.Model != nullptr && PreviousOwner.Model != nullptr);
    }
    UFUNCTION()
    void OnDisconnected(int32 ChannelId) { Record("disconnected", ChannelId); }

    // Binds every event of a listener component or object to this probe.
    template <class Listener>
    void BindAll(Listener& L)
    {
        L.NolvaRoomContextOpen.AddDynamic(this, &UNolvaListenerProbe::OnOpen);
        L.NolvaRoomJoinNotificationArrived.AddDynamic(this, &UNolvaListenerProbe::OnJoin);
        L.NolvaRoomLeaveNotificationArrived.AddDynamic(this, &UNolvaListenerProbe::OnLeave);
        L.NolvaRoomSetNotificationArrived.AddDynamic(this, &UNolvaListenerProbe::OnRoomSet);
        L.NolvaRoomSetMemberNotificationArrived.AddDynamic(this, &UNolvaListenerProbe::OnMemberSet);
        L.NolvaRoomKickNotificationArrived.AddDynamic(this, &UNolvaListenerProbe::OnKick);
        L.NolvaRoomDeleteNotificationArrived.AddDynamic(this, &UNolvaListenerProbe::OnDelete);
        L.NolvaRoomContextClosed.AddDynamic(this, &UNolvaListenerProbe::OnClosed);
        L.NolvaRoomOwnerChanged.AddDynamic(this, &UNolvaListenerProbe::OnOwnerChanged);
        L.NolvaRoomServerDisconnected.AddDynamic(this, &UNolvaListenerProbe::OnDisconnected);
    }

    std::vector<std::string> Events;
    // Whether both owner records carried their kit model.
    std::vector<bool> OwnerModels;

private:
    void Record(const char* Kind, int32 ChannelId, const FString& Detail = FString())
    {
        std::string Line = std::string(Kind) + " " + std::to_string(ChannelId);
        if (!Detail.IsEmpty())
            Line += std::string(" ") + TCHAR_TO_UTF8(*Detail);
        Events.push_back(Line);
    }
};
