// Reflection of NolvaBlueprintFunctionLibrary.h, as the engine's header tool would generate it.
#include "NolvaBlueprintFunctionLibrary.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(UNolvaBlueprintFunctionLibrary, UBlueprintFunctionLibrary, "/Script/NolvaSDK",
                      [](auto& C)
                      {
                          using L = UNolvaBlueprintFunctionLibrary;
                          C.Function(TEXT("InitializeNolvaNetwork"), &L::InitializeNolvaNetwork,
                                     {TEXT("WorldContextObject"), TEXT("applicationId")},
                                     FUNC_BlueprintCallable);
                          C.Function(TEXT("InitializeNolvaNetworkWithHttpAccessToken"),
                                     &L::InitializeNolvaNetworkWithHttpAccessToken,
                                     {TEXT("WorldContextObject"), TEXT("applicationId"), TEXT("accessToken")},
                                     FUNC_BlueprintCallable);
                          C.Function(TEXT("IsInitialized"), &L::IsInitialized, {TEXT("WorldContextObject")},
                                     FUNC_BlueprintCallable);
                          C.Function(TEXT("StopNolvaNetwork"), &L::StopNolvaNetwork,
                                     {TEXT("WorldContextObject")}, FUNC_BlueprintCallable);
                          // Room-server connections.
                          C.Function(TEXT("ConnectToRoomServer"), &L::ConnectToRoomServer,
                                     {TEXT("WorldContextObject"), TEXT("host"), TEXT("port"),
                                      TEXT("protocol"), TEXT("channelId"), TEXT("successCallback"),
                                      TEXT("failureCallback")},
                                     FUNC_BlueprintCallable);
                          C.Function(TEXT("DisconnectRoomServer"), &L::DisconnectRoomServer,
                                     {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
                          C.Function(TEXT("IsRoomServerConnected"), &L::IsRoomServerConnected,
                                     {TEXT("WorldContextObject"), TEXT("channelId")}, FUNC_BlueprintCallable);
                          // (end of room-server connections)
                          // Master server and node rooms.
                          // (end of master server and node rooms)
                          // Room operations.
                          // (end of room operations)
                          // Relay, remote procedure calls, network objects and the synchronised clock.
                          // (end of relay, remote procedure calls, network objects and the synchronised
                          // clock) Relay arguments and property maps. (end of relay arguments and property
                          // maps) Query conditions and orders. (end of query conditions and orders) Blueprint
                          // remote procedures. (end of blueprint remote procedures)
                      })
