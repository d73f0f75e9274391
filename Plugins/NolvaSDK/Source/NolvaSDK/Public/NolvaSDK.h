// The plugin's engine module, "NolvaSDK". It does no work when the engine starts or stops it: all network
// set-up waits for Blueprint content to initialise the network.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

class FNolvaSDKModule : public IModuleInterface
{
public:
    void StartupModule() override {}
    void ShutdownModule() override {}
};
