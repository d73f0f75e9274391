// Reflection of NolvaBlueprintFunctionLibrary.h, as the engine's header tool would generate it.
#include "NolvaBlueprintFunctionLibrary.h"

#include "nolva/platform/engine/Reflection.h"

namespace
{

constexpr bool NolvaHandlesReflected = ::nolva::platform::engine::CHasStaticStruct<FNolvaPropertyMap> &&
                                       ::nolva::platform::engine::CHasStaticStruct<FNolvaCondition> &&
                                       ::nolva::platform::engine::CHasStaticStruct<FNolvaOrder>;

} // namespace

IMPLEMENT_NOLVA_CLASS(
    UNolvaBlueprintFunctionLibrary, UBlueprintFunctionLibrary, "/Script/NolvaSDK",
    [](auto& C)
    {
        using L = UNolvaBlueprintFunctionLibrary;
        C.Function(TEXT("InitializeNolvaNetwork"), &L::InitializeNolvaNetwork,
                   {TEXT("WorldContextObject"), TEXT("applicationId")}, FUNC_BlueprintCallable);
        C.Function(
            TEXT("InitializeNolvaNetworkWithHttpAccessToken"), &L::InitializeNolvaNetworkWithHttpAccessToken,
            {TEXT("WorldContextObject"), TEXT("applicationId"), TEXT("accessToken")}, FUNC_BlueprintCallable);
        C.Function(TEXT("IsInitialized"), &L::IsInitialized, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("StopNolvaNetwork"), &L::StopNolvaNetwork, {TEXT("WorldContextObject")},
                   FUNC_BlueprintCallable);
        // Room-server connections.
        C.Function(TEXT("ConnectToRoomServer"), &L::ConnectToRoomServer,
                   {TEXT("WorldContextObject"), TEXT("host"), TEXT("port"), TEXT("protocol"),
                    TEXT("channelId"), TEXT("successCallback"), TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        C.Function(TEXT("DisconnectRoomServer"), &L::DisconnectRoomServer,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("IsRoomServerConnected"), &L::IsRoomServerConnected,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        // (end of room-server connections)
        // Master server and node rooms.
        // (end of master server and node rooms)
        // Room operations.
        // Functions with a property-map, condition or order pin are registered once those
        // handles have structs of their own.
        if constexpr (NolvaHandlesReflected)
        {
            C.Function(TEXT("CreateRoom"), &L::CreateRoom,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomProperties"),
                        TEXT("memberProperties"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                        TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        }
        C.Function(
            TEXT("DeleteRoom"), &L::DeleteRoom,
            {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("successCallback"), TEXT("failureCallback")},
            FUNC_BlueprintCallable);
        C.Function(TEXT("GetCurrentRoom"), &L::GetCurrentRoom,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("GetCurrentRoomMember"), &L::GetCurrentRoomMember,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("GetCurrentRoomMemberById"), &L::GetCurrentRoomMemberById,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("memberId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("GetCurrentRoomMembers"), &L::GetCurrentRoomMembers,
                   {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
        C.Function(TEXT("IsRoomOwner"), &L::IsRoomOwner, {TEXT("WorldContextObject"), TEXT("channelId")},
                   FUNC_BlueprintCallable);
        if constexpr (NolvaHandlesReflected)
        {
            C.Function(TEXT("JoinRandomRoom"), &L::JoinRandomRoom,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("condition"),
                        TEXT("memberProperties"), TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                        TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
            C.Function(TEXT("JoinRoom"), &L::JoinRoom,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomId"),
                        TEXT("memberProperties"), TEXT("password"), TEXT("pauseNetworkObjects"),
                        TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        }
        C.Function(TEXT("KickRoomMember"), &L::KickRoomMember,
                   {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("member"), TEXT("successCallback"),
                    TEXT("failureCallback")},
                   FUNC_BlueprintCallable);
        C.Function(
            TEXT("LeaveRoom"), &L::LeaveRoom,
            {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("successCallback"), TEXT("failureCallback")},
            FUNC_BlueprintCallable);
        if constexpr (NolvaHandlesReflected)
        {
            C.Function(TEXT("SearchJoinableRoom"), &L::SearchJoinableRoom,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("limit"), TEXT("offset"),
                        TEXT("condition"), TEXT("order"), TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
            C.Function(TEXT("SearchRoom"), &L::SearchRoom,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("limit"), TEXT("offset"),
                        TEXT("condition"), TEXT("order"), TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
            C.Function(TEXT("SetRoom"), &L::SetRoom,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomProperties"),
                        TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
            C.Function(TEXT("SetRoomMember"), &L::SetRoomMember,
                       {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("memberProperties"),
                        TEXT("successCallback"), TEXT("failureCallback")},
                       FUNC_BlueprintCallable);
        }
        // (end of room operations)
        // Relay, remote procedure calls, network objects and the synchronised clock.
        // (end of relay, remote procedure calls, network objects and the synchronised
        // clock) Relay arguments and property maps. (end of relay arguments and property
        // maps) Query conditions and orders. (end of query conditions and orders) Blueprint
        // remote procedures. (end of blueprint remote procedures)
    })
