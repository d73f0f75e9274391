// Actors that carry a notification listener for the listener tests: a plain one, and one whose component
// binds the probe in its Blueprint begin-play event, as content does.
#pragma once

#include "GameFramework/Actor.h"
#include "Replication/NolvaNotificationListener.h"
#include "plugin/replication/NolvaListenerProbe.h"

UCLASS()
class ANolvaListenerTestActor : public AActor
{
    GENERATED_BODY()
public:
    ANolvaListenerTestActor()
    {
        Listener = CreateDefaultSubobject<UNolvaNotificationListener>(FName(u"Listener"));
    }
    UNolvaNotificationListener* Listener = nullptr;
};

UCLASS()
class UNolvaBeginPlayBindingListener : public UNolvaNotificationListener
{
    GENERATED_BODY()
public:
    // The Blueprint begin-play event: binds the join event to the probe named here.
    void ReceiveBeginPlay()
    {
        if (BeginPlayProbe != nullptr)
            NolvaRoomJoinNotificationArrived.AddDynamic(BeginPlayProbe, &UNolvaListenerProbe::OnJoin);
    }
    static inline UNolvaListenerProbe* BeginPlayProbe = nullptr;
};

UCLASS()
class ANolvaBeginPlayBindingActor : public AActor
{
    GENERATED_BODY()
public:
    ANolvaBeginPlayBindingActor()
    {
        Listener = CreateDefaultSubobject<UNolvaBeginPlayBindingListener>(FName(u"Listener"));
    }
    UNolvaBeginPlayBindingListener* Listener = nullptr;
};
