/*
 * Lets an actor component raise room notifications for one channel. At begin play it creates a
 * listener object, starts it on ChannelId and gives it copies of the component's own event
 * bindings; the listener raises the events from then on, and end of play stops it.
 */
#include "Replication/NolvaNotificationListener.h"

#include "Replication/NolvaNotificationListenerObject.h"
#include "UObject/UObjectGlobals.h"

namespace
{

// The listener object's invocation lists become copies of the component's.
template <class From, class To>
void CopyNotificationEvents(const From& Source, To& Target)
{
    Target.NolvaRoomContextOpen = Source.NolvaRoomContextOpen;
    Target.NolvaRoomJoinNotificationArrived = Source.NolvaRoomJoinNotificationArrived;
    Target.NolvaRoomLeaveNotificationArrived = Source.NolvaRoomLeaveNotificationArrived;
    Target.NolvaRoomSetNotificationArrived = Source.NolvaRoomSetNotificationArrived;
    Target.NolvaRoomSetMemberNotificationArrived = Source.NolvaRoomSetMemberNotificationArrived;
    Target.NolvaRoomKickNotificationArrived = Source.NolvaRoomKickNotificationArrived;
    Target.NolvaRoomDeleteNotificationArrived = Source.NolvaRoomDeleteNotificationArrived;
    Target.NolvaRoomContextClosed = Source.NolvaRoomContextClosed;
    Target.NolvaRoomOwnerChanged = Source.NolvaRoomOwnerChanged;
    Target.NolvaRoomServerDisconnected = Source.NolvaRoomServerDisconnected;
}

} // namespace

void UNolvaNotificationListener::BeginPlay()
{
    // First, so that what the Blueprint begin-play event binds is copied below.
    UActorComponent::BeginPlay();
    Listener = NewObject<UNolvaNotificationListenerObject>(GetTransientPackage());
    Listener->Init(ChannelId, this);
    // This copy is made once: a handler bound to the component later is not in the listener's
    // lists and is not called by it.
    CopyNotificationEvents(*this, *Listener);
}

void UNolvaNotificationListener::EndPlay(const EEndPlayReason::Type EndPlayReason)
{
    // Listener is unset if BeginPlay has not run.
    if (IsValid(Listener))
        Listener->StopNotificationListener();
    UActorComponent::EndPlay(EndPlayReason);
}
