// The reflection of the listener tests' probe and actors, once for the test program.
#include "plugin/replication/NolvaListenerProbe.h"
#include "plugin/replication/NolvaListenerTestActors.h"

#include "nolva/platform/engine/Reflection.h"

// Registers four classes under one script package, each with its base class. The probe and the
// begin-play listener also pass a lambda that adds their functions by name; the two actors pass
// none, since their constructors only create the listener subobject.
IMPLEMENT_NOLVA_CLASS(
    UNolvaListenerProbe, UObject, "/Script/NolvaSDKTest",
    [](auto& C)
    {
        using P = UNolvaListenerProbe;
        // Dynamic delegates bind a handler by function name, so this text has to match the method
        // that BindAll passes to AddDynamic.
        C.Function(TEXT("OnOpen"), &P::OnOpen, {TEXT("channelId")});
        C.Function(TEXT("OnJoin"), &P::OnJoin, {TEXT("channelId"), TEXT("roomMember")});
        C.Function(TEXT("OnLeave"), &P::OnLeave, {TEXT("channelId"), TEXT("roomMember")});
        C.Function(TEXT("OnRoomSet"), &P::OnRoomSet, {TEXT("channelId"), TEXT("roomMember")});
        C.Function(TEXT("OnMemberSet"), &P::OnMemberSet, {TEXT("channelId"), TEXT("roomMember")});
        C.Function(TEXT("OnKick"), &P::OnKick, {TEXT("channelId")});
        C.Function(TEXT("OnDelete"), &P::OnDelete, {TEXT("channelId")});
        C.Function(TEXT("OnClosed"), &P::OnClosed, {TEXT("channelId")});
        // Names follow the C++ parameter order, new owner first; swapping them would mislabel the
        // pair recorded as "Host<-Kit".
        C.Function(TEXT("OnOwnerChanged"), &P::OnOwnerChanged,
                   {TEXT("channelId"), TEXT("newOwner"), TEXT("previousOwner")});
        C.Function(TEXT("OnDisconnected"), &P::OnDisconnected, {TEXT("ChannelId")});
    })

IMPLEMENT_NOLVA_CLASS(ANolvaListenerTestActor, AActor, "/Script/NolvaSDKTest")

IMPLEMENT_NOLVA_CLASS(UNolvaBeginPlayBindingListener, UNolvaNotificationListener, "/Script/NolvaSDKTest",
                      [](auto& C) {
                          // The header declares this method without UFUNCTION, so its name is
                          // registered here; the empty list matches its lack of parameters.
                          C.Function(TEXT("ReceiveBeginPlay"),
                                     &UNolvaBeginPlayBindingListener::ReceiveBeginPlay, {});
                      })

IMPLEMENT_NOLVA_CLASS(ANolvaBeginPlayBindingActor, AActor, "/Script/NolvaSDKTest")
