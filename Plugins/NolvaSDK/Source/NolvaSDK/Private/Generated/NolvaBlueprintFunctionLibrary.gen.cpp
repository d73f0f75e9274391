// Reflection of NolvaBlueprintFunctionLibrary.h, as the engine's header tool would generate it.
#include "NolvaBlueprintFunctionLibrary.h"

#include "GameFramework/Actor.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(
    UNolvaBlueprintFunctionLibrary, UBlueprintFunctionLibrary, "/Script/NolvaSDK",
    [](auto& C)
    {
        using L = UNolvaBlueprintFunctionLibrary;
        C.Function(TEXT("InitializeNolvaNetwork"), &L::InitializeNolvaNetwork,
                   {TEXT("WorldContextObject"), TEXT("ApplicationId")}, FUNC_BlueprintCallable);
        C.Function(
            TEXT("InitializeNolvaNetworkWithHttpAccessToken"), &L::InitializeNolvaNetworkWithHttpAccessToken,
            {TEXT("WorldContextObject"), TEXT("ApplicationId"), TEXT("AccessToken")}, FUNC_BlueprintCallable);
        C.Function(TEXT("IsInitialized"), &L::IsInitialized, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable | FUNC_BlueprintPure);
        C.Function(TEXT("StopNolvaNetwork"), &L::StopNolvaNetwork, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable);
        // Room-server connections.
        // (end of room-server connections)
        // Master server and node rooms.
        // (end of master server and node rooms)
        // Room operations.
        // (end of room operations)
        // Relay, remote procedure calls, network objects and the synchronised clock.
        // The records these functions take are reflected elsewhere; until they are, those functions stay out.
        constexpr bool RelayArgReflected = nolva::platform::engine::CHasStaticStruct<FNolvaRelayArg>;
        constexpr bool MemberReflected = nolva::platform::engine::CHasStaticStruct<FNolvaRoomMember>;
        constexpr bool NetworkIdReflected = nolva::platform::engine::CHasStaticStruct<FNolvaNetworkId>;
        if constexpr (RelayArgReflected && MemberReflected)
            C.Function(TEXT("DirectRelayMessage"), &L::DirectRelayMessage,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"), TEXT("member"),
                        TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected && MemberReflected)
            C.Function(TEXT("DirectRelayMessageCulled"), &L::DirectRelayMessageCulled,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"), TEXT("member"),
                        TEXT("cullingMode"), TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected && MemberReflected)
            C.Function(TEXT("DirectRelayMessageCulledWithReliable"), &L::DirectRelayMessageCulledWithReliable,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                        TEXT("member"), TEXT("cullingMode"), TEXT("successCallback"),
                        TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected && MemberReflected)
            C.Function(TEXT("DirectRelayMessageWithReliable"), &L::DirectRelayMessageWithReliable,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                        TEXT("member"), TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (NetworkIdReflected)
            C.Function(TEXT("GetNetworkIdFromObject"), &L::GetNetworkIdFromObject,
                       {TEXT("WorldContextObject"), TEXT("target")}, FUNC_BlueprintCallable);
        if constexpr (NetworkIdReflected)
            C.Function(TEXT("GetObjectFromNetworkId"), &L::GetObjectFromNetworkId,
                       {TEXT("WorldContextObject"), TEXT("networkId"), TEXT("channel")},
                       FUNC_BlueprintCallable);
        C.Function(TEXT("GetObjectFromNetworkIdString"), &L::GetObjectFromNetworkIdString,
                   {TEXT("WorldContextObject"), TEXT("networkId"), TEXT("channel")}, FUNC_BlueprintCallable);
        C.Function(TEXT("GetSyncRTT"), &L::GetSyncRTT, {TEXT("WorldContextObject"), TEXT("channelId")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("GetSyncTimePeriod"), &L::GetSyncTimePeriod,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("GetSynchronizedTime"), &L::GetSynchronizedTime,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("IsNetworkObjectManagerPaused"), &L::IsNetworkObjectManagerPaused,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("PauseNetworkObjectManager"), &L::PauseNetworkObjectManager,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("RelayMessage"), &L::RelayMessage,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"),
                        TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("RelayMessageCulled"), &L::RelayMessageCulled,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("message"), TEXT("cullingMode"),
                        TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("RelayMessageCulledWithReliable"), &L::RelayMessageCulledWithReliable,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                        TEXT("cullingMode"), TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("RelayMessageWithReliable"), &L::RelayMessageWithReliable,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("isReliable"), TEXT("message"),
                        TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected && MemberReflected)
            C.Function(TEXT("SendRpc"), &L::SendRpc,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("member"), TEXT("functionName"),
                        TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected && MemberReflected)
            C.Function(TEXT("SendRpcCulled"), &L::SendRpcCulled,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("member"), TEXT("functionName"),
                        TEXT("cullingMode"), TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToAll"), &L::SendRpcToAll,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToAllCulled"), &L::SendRpcToAllCulled,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                        TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToObjectOwner"), &L::SendRpcToObjectOwner,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToObjectOwnerCulled"), &L::SendRpcToObjectOwnerCulled,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                        TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToOtherMembers"), &L::SendRpcToOtherMembers,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToOtherMembersCulled"), &L::SendRpcToOtherMembersCulled,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                        TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToRoomOwner"), &L::SendRpcToRoomOwner,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("args")},
                       FUNC_BlueprintCallable);
        if constexpr (RelayArgReflected)
            C.Function(TEXT("SendRpcToRoomOwnerCulled"), &L::SendRpcToRoomOwnerCulled,
                       {TEXT("WorldContextObject"), TEXT("target"), TEXT("functionName"), TEXT("cullingMode"),
                        TEXT("args")},
                       FUNC_BlueprintCallable);
        C.Function(TEXT("SetSyncTimePeriod"), &L::SetSyncTimePeriod,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("period")}, FUNC_BlueprintCallable);
        C.Function(TEXT("UnpauseNetworkObjectManager"), &L::UnpauseNetworkObjectManager,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // (end of relay, remote procedure calls, network objects and the synchronised clock)

        // Relay arguments and property maps.
        // (end of relay arguments and property maps)

        // Query conditions and orders.
        // (end of query conditions and orders)

        // Blueprint remote procedures.
        // (end of blueprint remote procedures)
    })
