// The actor component through which Blueprint content hears the room events of one channel. It does no
// listening itself: its begin-play makes a listener object for ChannelId and hands it the handlers bound to
// the component's ten delegates at that moment (bindings made in the component's Blueprint begin-play event
// count; later ones are never called); its end of play stops the object.
#pragma once

#include "Components/ActorComponent.h"
#include "CoreMinimal.h"
#include "Replication/NolvaNotificationListenerDelegates.h"

#include "NolvaNotificationListener.generated.h"

class UNolvaNotificationListenerObject;

UCLASS(ClassGroup = (Nolva), meta = (BlueprintSpawnableComponent))
class UNolvaNotificationListener : public UActorComponent
{
    GENERATED_BODY()

public:
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomContextOpenDelegate NolvaRoomContextOpen;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomJoinNotificationDelegate NolvaRoomJoinNotificationArrived;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomLeaveNotificationDelegate NolvaRoomLeaveNotificationArrived;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomSetNotificationDelegate NolvaRoomSetNotificationArrived;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomSetMemberNotificationDelegate NolvaRoomSetMemberNotificationArrived;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomKickNotificationDelegate NolvaRoomKickNotificationArrived;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomDeleteNotificationDelegate NolvaRoomDeleteNotificationArrived;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomContextClosedDelegate NolvaRoomContextClosed;
    UPROPERTY(BlueprintAssignable)
    FNolvaNotifierRoomOwnerChangedNotificationDelegate NolvaRoomOwnerChanged;
    UPROPERTY(BlueprintAssignable)
    FNolvaRoomServerDisconnectedDelegate NolvaRoomServerDisconnected;

    UPROPERTY(EditAnywhere, BlueprintReadOnly, AdvancedDisplay)
    int32 ChannelId = 0;

    void BeginPlay() override;
    void EndPlay(const EEndPlayReason::Type EndPlayReason) override;

    // The object made at begin-play; null before. End of play stops it but keeps it referenced.
    UNolvaNotificationListenerObject* GetListener() const { return Listener; }

private:
    friend struct FNolvaNotificationListenerReflection;

    // Reflected so the collector keeps the object while the component holds it.
    UPROPERTY()
    UNolvaNotificationListenerObject* Listener = nullptr;
};
