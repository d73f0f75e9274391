// The engine object that turns the room events of one channel into Blueprint events: it subscribes to the
// facade's channel listeners and to the channel's room context and its match-room client, and raises one
// delegate per kind of event with the engine-side room and member records.
//
// States and what each can raise:
//   idle       constructed, or Init without a facade: nothing.
//   waiting    Init while the channel has no room context (or one without a room client):
//              NolvaRoomServerDisconnected; the channel's next room context subscribes and raises
//              NolvaRoomContextOpen.
//   listening  Init with an open room context, or a context opening while waiting: every room event and
//              NolvaRoomServerDisconnected. Init itself raises nothing.
//   closed     the context listened to was invalidated (left, deleted, kicked, connection lost):
//              NolvaRoomContextClosed once on entry; NolvaRoomServerDisconnected; when Init had waited, a
//              later context of the channel raises NolvaRoomContextOpen without subscribing again.
//   stopped    StopNotificationListener, the component's end of play, or BeginDestroy: nothing.
// A closed connection invalidates its contexts before the facade reports it, so NolvaRoomContextClosed
// comes before NolvaRoomServerDisconnected. The context's own kick and delete handlers end the room before
// this object's run, so NolvaRoomContextClosed also comes before NolvaRoomKickNotificationArrived and
// NolvaRoomDeleteNotificationArrived. An owner change is raised only when both owners are in the member map.
//
// Every kit subscription holds this object by raw pointer, so each is removed by its id before the object
// goes: StopNotificationListener removes them and BeginDestroy runs it again (a repeated removal changes
// nothing). The facade listeners are removed from the facade that handed out their ids, while it exists. A
// second Init first stops the first, so no subscription outlives the ids the object holds.
//
// Game thread only; every event is raised inside the facade's frame pump.
#pragma once

#include "CoreMinimal.h"
#include "Replication/NolvaNotificationListenerDelegates.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/core/NotificationEventArgs.h"
#include "client/ingame/network/RoomContextEventArgs.h"

#include <memory>

#include "NolvaNotificationListenerObject.generated.h"

class UNolvaNetworkFacade;

namespace nolva::client::ingame::network
{
class RoomContext;
} // namespace nolva::client::ingame::network
namespace nolva::client::room::message
{
class RoomJoinNotification;
class RoomLeaveNotification;
class RoomSetNotification;
class RoomSetMemberNotification;
class RoomDeleteNotification;
} // namespace nolva::client::room::message
namespace nolva::client::match::room::message
{
class MatchRoomKickNotification;
} // namespace nolva::client::match::room::message

UCLASS(BlueprintType)
class UNolvaNotificationListenerObject : public UObject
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

    // Starts serving the channel; raises nothing while it runs. Without a facade the object stays idle.
    UFUNCTION(BlueprintCallable)
    void Init(int32 ChannelId, UObject* ContextObject);
    // Safe to call more than once, and on an object that never ran Init.
    UFUNCTION(BlueprintCallable)
    void StopNotificationListener();

    void BeginDestroy() override;

private:
    using FRoomContextPtr = std::shared_ptr<nolva::client::ingame::network::RoomContext>;
    template <class T>
    using FNotification = nolva::client::core::NotificationEventArgs<std::shared_ptr<T>>;

    void StartNotificationListenerBase(const FRoomContextPtr& Context);
    void UnsubscribeRoomEvents();

    // Called by the kit through raw bindings.
    void OnRoomContextOpened(int32 ChannelId, const FRoomContextPtr& Context);
    void OnRoomServerDisconnected(int32 ChannelId);
    void OnRoomContextInvalidated(nolva::client::ingame::network::RoomContextInvalidateEventArgs Args);
    void OnRoomJoinNotification(FNotification<nolva::client::room::message::RoomJoinNotification> Args);
    void OnRoomLeaveNotification(FNotification<nolva::client::room::message::RoomLeaveNotification> Args);
    void OnRoomSetNotification(FNotification<nolva::client::room::message::RoomSetNotification> Args);
    void
    OnRoomSetMemberNotification(FNotification<nolva::client::room::message::RoomSetMemberNotification> Args);
    void OnMatchRoomKickNotification(
        FNotification<nolva::client::match::room::message::MatchRoomKickNotification> Args);
    void OnRoomDeleteNotification(FNotification<nolva::client::room::message::RoomDeleteNotification> Args);
    // Called before the room client stores the new room, so the room data still names the previous owner.
    void OnRoomOwnerChanged(FNotification<nolva::client::room::message::RoomSetNotification> Args);

    int32 m_channelId = 0;
    // Kept for content that asks who made the listener; not otherwise used.
    TWeakObjectPtr<UObject> m_contextObject;
    int64 m_joinHandlerId = 0;
    int64 m_leaveHandlerId = 0;
    int64 m_roomSetHandlerId = 0;
    int64 m_memberSetHandlerId = 0;
    int64 m_kickHandlerId = 0;
    int64 m_deleteHandlerId = 0;
    int64 m_ownerChangedHandlerId = 0;
    // Set only when Init had to wait for a room context.
    int64 m_openListenerId = 0;
    int64 m_invalidateListenerId = 0;
    int64 m_disconnectedListenerId = 0;
    // The facade whose lists hold the two facade listeners.
    TWeakObjectPtr<UNolvaNetworkFacade> m_facade;
    std::weak_ptr<nolva::client::ingame::network::RoomContext> m_roomContext;
    bool m_initialized = false;
    bool m_listening = false;
};
