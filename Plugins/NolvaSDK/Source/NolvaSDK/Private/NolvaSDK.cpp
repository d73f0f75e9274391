// Registers the module with the engine's module manager (statically linked: at program load).
#include "NolvaSDK.h"

#include "Modules/ModuleManager.h"

IMPLEMENT_MODULE(FNolvaSDKModule, NolvaSDK)
