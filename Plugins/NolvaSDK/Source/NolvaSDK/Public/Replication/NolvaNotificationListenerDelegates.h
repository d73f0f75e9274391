// The ten room events of a channel that the notification listener raises to Blueprint content. The
// component and its listener object carry one delegate of each type under the same name. The channel id
// passed is always the listener's own.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Records/NolvaRoomRecords.h"

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FNolvaNotifierRoomContextOpenDelegate, int32, channelId);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FNolvaNotifierRoomJoinNotificationDelegate, int32, channelId,
                                             const FNolvaRoomMember&, roomMember);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FNolvaNotifierRoomLeaveNotificationDelegate, int32, channelId,
                                             const FNolvaRoomMember&, roomMember);
// The second parameter holds the room that changed; Blueprint assets bind to the name "roomMember".
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FNolvaNotifierRoomSetNotificationDelegate, int32, channelId,
                                             const FNolvaRoom&, roomMember);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FNolvaNotifierRoomSetMemberNotificationDelegate, int32,
                                             channelId, const FNolvaRoomMember&, roomMember);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FNolvaNotifierRoomKickNotificationDelegate, int32, channelId);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FNolvaNotifierRoomDeleteNotificationDelegate, int32, channelId);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FNolvaNotifierRoomContextClosedDelegate, int32, channelId);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(FNolvaNotifierRoomOwnerChangedNotificationDelegate, int32,
                                               channelId, const FNolvaRoomMember&, newOwner,
                                               const FNolvaRoomMember&, previousOwner);
DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FNolvaRoomServerDisconnectedDelegate, int32, ChannelId);
