// The gameplay helpers plugin code calls.
#pragma once

#include "Kismet/BlueprintFunctionLibrary.h"

class UGameInstance;

class UGameplayStatics : public UBlueprintFunctionLibrary {
  GENERATED_BODY()
 public:
  // The game instance of the context object's world, or null (no object, no world, or a world without one).
  static UGameInstance* GetGameInstance(const UObject* WorldContextObject);
};
