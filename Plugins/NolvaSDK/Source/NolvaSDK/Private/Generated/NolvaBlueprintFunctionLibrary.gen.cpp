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
                      })
