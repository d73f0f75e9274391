// The success delegates of the facade's asynchronous operations. Each runs only when it is bound and its
// object still lives; an unbound one makes the operation's success silent. Failures go to
// FNolvaErrorCodeFailureDelegate (NolvaFailureReporting.h).
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "Records/NolvaNodeRecords.h"
#include "Records/NolvaRoomRecords.h"

DECLARE_DYNAMIC_DELEGATE(FNolvaMasterServerConnectedDelegate);
// Declared for Blueprint content; no operation takes it.
DECLARE_DYNAMIC_DELEGATE(FNolvaMasterServerDisconnectedDelegate);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaNodeSearchDelegate, const TArray<FNolvaNode>&, Nodes);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaNodeRoomSearchDelegate, const TArray<FNolvaNodeRoomInfo>&, NodeRooms);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaNodeGetCountDelegate, int32, Count);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomServerConnectedDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomSearchDelegate, const TArray<FNolvaRoom>&, Rooms);
// Every create and join: a room context is now open on the channel.
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomContextOpenDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomLeaveDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomDeleteDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomSetDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomMemberSetDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomMemberKickDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomRelayDelegate, int32, ChannelId);
DECLARE_DYNAMIC_DELEGATE_OneParam(FNolvaRoomDirectRelayDelegate, int32, ChannelId);
