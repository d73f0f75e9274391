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
                          // (end of master server and node rooms)
                          // Room operations.
                          // (end of room operations)
                          // Relay, remote procedure calls, network objects and the synchronised clock.
                          // (end of relay, remote procedure calls, network objects and the synchronised
                          // clock) Relay arguments and property maps. (end of relay arguments and property
                          // maps) Query conditions and orders. (end of query conditions and orders) Blueprint
                          // remote procedures. (end of blueprint remote procedures)
                      })
