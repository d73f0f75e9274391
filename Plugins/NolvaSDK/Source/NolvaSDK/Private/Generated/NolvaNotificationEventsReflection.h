// The ten room-event delegates that the notification listener component and its listener object both
// carry, registered in one order under the same names.
#pragma once

#include "nolva/platform/engine/Reflection.h"

// Registers the room-event delegates of whichever class is passed as Listener, so two unrelated
// classes expose the same events without a common base. Listener can't be deduced from the
// argument and must be named by the caller, while Builder is deduced. A class lacking one of the
// members fails to compile, so an event added here must be declared in both classes.
template <class Listener, class Builder>
void AddNotificationEventProperties(Builder& C)
{
    // Lets a graph bind handlers to the event. CPF_BlueprintCallable is left out, so a graph isn't
    // given the right to broadcast it.
    constexpr EPropertyFlags Event = CPF_BlueprintAssignable;
    C.Property(TEXT("NolvaRoomContextOpen"), &Listener::NolvaRoomContextOpen, Event);
    C.Property(TEXT("NolvaRoomJoinNotificationArrived"), &Listener::NolvaRoomJoinNotificationArrived, Event);
    C.Property(TEXT("NolvaRoomLeaveNotificationArrived"), &Listener::NolvaRoomLeaveNotificationArrived,
               Event);
    C.Property(TEXT("NolvaRoomSetNotificationArrived"), &Listener::NolvaRoomSetNotificationArrived, Event);
    C.Property(TEXT("NolvaRoomSetMemberNotificationArrived"),
               &Listener::NolvaRoomSetMemberNotificationArrived, Event);
    C.Property(TEXT("NolvaRoomKickNotificationArrived"), &Listener::NolvaRoomKickNotificationArrived, Event);
    C.Property(TEXT("NolvaRoomDeleteNotificationArrived"), &Listener::NolvaRoomDeleteNotificationArrived,
               Event);
    C.Property(TEXT("NolvaRoomContextClosed"), &Listener::NolvaRoomContextClosed, Event);
    C.Property(TEXT("NolvaRoomOwnerChanged"), &Listener::NolvaRoomOwnerChanged, Event);
    C.Property(TEXT("NolvaRoomServerDisconnected"), &Listener::NolvaRoomServerDisconnected, Event);
}
