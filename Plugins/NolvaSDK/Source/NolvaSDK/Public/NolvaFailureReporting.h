// How every asynchronous facade operation reports a failure: its failure delegate runs with an error code and
// a category, and only when it is bound (a function name set, its object alive, the object having that
// function); otherwise the failure is dropped without trace. The same rule holds for success delegates.
//
// Plugin codes (category NolvaUESDK), checked at the start of an operation or in its completion, before
// anything is sent:
//   1   the facade already holds a master-server connection that reports itself connected
//   2   the facade holds no master-server connection
//   101 the channel already has a room-server connection, or the new one cannot be registered for it
//   102 the channel has no room-server connection, or it does not report itself connected
//   201 the channel already has a room context, or the new one cannot be registered for it
//   202 the channel has no room context
// Where two are checked, 201 comes before 102 and 101 before 2. Kit and server codes pass through unchanged.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "NolvaErrorCategory.h"
#include "client/core/error/ErrorCategory.h"
#include "client/ingame/network/FailureEventArgs.h"

DECLARE_DYNAMIC_DELEGATE_TwoParams(FNolvaErrorCodeFailureDelegate, int32, ErrorCode, ENolvaErrorCategory,
                                   ErrorCategory);

namespace NolvaPluginError
{
constexpr int32 MasterServerAlreadyConnected = 1;
constexpr int32 NoMasterServerConnection = 2;
constexpr int32 RoomServerConnectionTaken = 101;
constexpr int32 NoConnectedRoomServer = 102;
constexpr int32 RoomContextTaken = 201;
constexpr int32 NoRoomContext = 202;
} // namespace NolvaPluginError

// Kit category 0 gives NolvaNet, 1 NolvaClient, any other value External.
ENolvaErrorCategory ToNolvaErrorCategory(nolva::client::core::error::ErrorCategory KitCategory);

// A failure the plugin raised itself: the code with NolvaUESDK.
void ReportPluginFailure(const FNolvaErrorCodeFailureDelegate& OnFailure, int32 ErrorCode);

// A failure the kit delivered (ContextualFailureEventArgs, ServerConnectFailedEventArgs or
// RequestFailedEventArgs of nolva::client::ingame::network): its code unchanged, its category mapped.
template <class KitFailure>
void ReportKitFailure(const FNolvaErrorCodeFailureDelegate& OnFailure, const KitFailure& Failure)
{
    OnFailure.ExecuteIfBound(Failure.m_errorCode, ToNolvaErrorCategory(Failure.m_category));
}

// The node count's failure: the server's code, always with NolvaClient whatever the kit says.
void ReportNodeCountFailure(const FNolvaErrorCodeFailureDelegate& OnFailure, int32 ServerErrorCode);
