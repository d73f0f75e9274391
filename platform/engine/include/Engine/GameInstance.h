// UGameInstance: lives for the whole headless game, across level changes; holds the current world and the
// objects registered with it, which the collector keeps alive.
#pragma once

#include "UObject/Object.h"

namespace nolva::platform::engine {
class FEngineAccess;
}

class UGameInstance : public UObject {
  GENERATED_BODY()
 public:
  UWorld* GetWorld() const override { return World; }
  // A strong reference for the collector, added once however often it is registered.
  void RegisterReferencedObject(UObject* Object);
  void UnregisterReferencedObject(UObject* Object);

 private:
  friend class nolva::platform::engine::FEngineAccess;
  UWorld* World = nullptr;
  TArray<UObject*> ReferencedObjects;
};
