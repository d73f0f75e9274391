// Reflection of NolvaBlueprintFunctionLibrary.h, as the engine's header tool would generate it.
#include "NolvaBlueprintFunctionLibrary.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(UNolvaBlueprintFunctionLibrary, UBlueprintFunctionLibrary, "/Script/NolvaSDK",
                      [](auto& C)
                      {
                          using L = UNolvaBlueprintFunctionLibrary;
                          C.Function(TEXT("InitializeNolvaNetwork"), &L::InitializeNolvaNetwork,
                                     {TEXT("WorldContextObject"), TEXT("ApplicationId")},
                                     FUNC_BlueprintCallable);
                          C.Function(TEXT("InitializeNolvaNetworkWithHttpAccessToken"),
                                     &L::InitializeNolvaNetworkWithHttpAccessToken,
                                     {TEXT("WorldContextObject"), TEXT("ApplicationId"), TEXT("AccessToken")},
                                     FUNC_BlueprintCallable);
                          C.Function(TEXT("IsInitialized"), &L::IsInitialized, {TEXT("WorldContextObject")},
                                     FUNC_BlueprintCallable | FUNC_BlueprintPure);
                          C.Function(TEXT("StopNolvaNetwork"), &L::StopNolvaNetwork,
                                     {TEXT("WorldContextObject")}, FUNC_BlueprintCallable);
                          // Room-server connections.
                          // (end of room-server connections)
                          // Master server and node rooms.
                          // The records and handles these take are reflected with their own headers; until
                          // they are, the functions that take them stay unregistered.
                          using nolva::platform::engine::CHasStaticStruct;
                          constexpr bool bNodeTypesReflected =
                              CHasStaticStruct<FNolvaCondition> && CHasStaticStruct<FNolvaOrder> &&
                              CHasStaticStruct<FNolvaPropertyMap> && CHasStaticStruct<FNolvaNodeRoomInfo>;
                          C.Function(TEXT("ConnectToMasterServer"), &L::ConnectToMasterServer,
                                     {TEXT("WorldContextObject"), TEXT("host"), TEXT("port"),
                                      TEXT("successCallback"), TEXT("failureCallback")},
                                     FUNC_BlueprintCallable);
                          if constexpr (bNodeTypesReflected)
                              C.Function(TEXT("CreateNodeRoom"), &L::CreateNodeRoom,
                                         {TEXT("WorldContextObject"), TEXT("channelId"),
                                          TEXT("roomProperties"), TEXT("memberProperties"),
                                          TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                                          TEXT("failureCallback")},
                                         FUNC_BlueprintCallable);
                          C.Function(TEXT("DisconnectMasterServer"), &L::DisconnectMasterServer,
                                     {TEXT("WorldContextObject")}, FUNC_BlueprintCallable);
                          C.Function(
                              TEXT("GetNodeCount"), &L::GetNodeCount,
                              {TEXT("WorldContextObject"), TEXT("successCallback"), TEXT("failureCallback")},
                              FUNC_BlueprintCallable);
                          C.Function(TEXT("IsMasterServerConnected"), &L::IsMasterServerConnected,
                                     {TEXT("WorldContextObject")}, FUNC_BlueprintCallable);
                          if constexpr (bNodeTypesReflected)
                              C.Function(TEXT("JoinNodeRoom"), &L::JoinNodeRoom,
                                         {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("roomInfo"),
                                          TEXT("memberProperties"), TEXT("password"),
                                          TEXT("pauseNetworkObjects"), TEXT("successCallback"),
                                          TEXT("failureCallback")},
                                         FUNC_BlueprintCallable);
                          if constexpr (bNodeTypesReflected)
                              C.Function(TEXT("JoinRandomNodeRoom"), &L::JoinRandomNodeRoom,
                                         {TEXT("WorldContextObject"), TEXT("channelId"), TEXT("condition"),
                                          TEXT("memberProperties"), TEXT("pauseNetworkObjects"),
                                          TEXT("successCallback"), TEXT("failureCallback")},
                                         FUNC_BlueprintCallable);
                          if constexpr (bNodeTypesReflected)
                              C.Function(TEXT("SearchJoinableNodeRoom"), &L::SearchJoinableNodeRoom,
                                         {TEXT("WorldContextObject"), TEXT("limit"), TEXT("offset"),
                                          TEXT("condition"), TEXT("order"), TEXT("successCallback"),
                                          TEXT("failureCallback")},
                                         FUNC_BlueprintCallable);
                          if constexpr (bNodeTypesReflected)
                              C.Function(TEXT("SearchNode"), &L::SearchNode,
                                         {TEXT("WorldContextObject"), TEXT("limit"), TEXT("offset"),
                                          TEXT("condition"), TEXT("order"), TEXT("successCallback"),
                                          TEXT("failureCallback")},
                                         FUNC_BlueprintCallable);
                          if constexpr (bNodeTypesReflected)
                              C.Function(TEXT("SearchNodeRoom"), &L::SearchNodeRoom,
                                         {TEXT("WorldContextObject"), TEXT("limit"), TEXT("offset"),
                                          TEXT("condition"), TEXT("order"), TEXT("successCallback"),
                                          TEXT("failureCallback")},
                                         FUNC_BlueprintCallable);
                          // (end of master server and node rooms)
                          // Room operations.
                          // (end of room operations)
                          // Relay, remote procedure calls, network objects and the synchronised clock.
                          // (end of relay, remote procedure calls, network objects and the synchronised
                          // clock) Relay arguments and property maps. (end of relay arguments and property
                          // maps) Query conditions and orders. (end of query conditions and orders) Blueprint
                          // remote procedures. (end of blueprint remote procedures)
                      })
