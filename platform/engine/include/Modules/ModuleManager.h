// The module manager in its statically linked form: IMPLEMENT_MODULE registers a factory at static
// initialisation; a module is made on its first load, started, and shut down in reverse load order (a module
// counts as loaded once its StartupModule returned, so one it loads from there shuts down after it).
// The headless game shuts every module down at its end, so each game makes its modules anew.
#pragma once

#include "Modules/ModuleInterface.h"
#include "UObject/NameTypes.h"

class FModuleManager {
 public:
  static FModuleManager& Get();

  // Makes and starts the module on first request; null when no module has that name.
  IModuleInterface* LoadModule(FName ModuleName);
  // The loaded module or null.
  IModuleInterface* GetModule(FName ModuleName) const;
  bool IsModuleLoaded(FName ModuleName) const { return GetModule(ModuleName) != nullptr; }
  // Shuts the module down and deletes it; false when it was not loaded.
  bool UnloadModule(FName ModuleName, bool bIsShutdown = false);

  // Fatal when no module has that name.
  template <typename T>
  static T& LoadModuleChecked(FName ModuleName) {
    return static_cast<T&>(Get().LoadModuleCheckedImpl(ModuleName));
  }
  template <typename T>
  static T& GetModuleChecked(FName ModuleName) {
    return static_cast<T&>(Get().GetModuleCheckedImpl(ModuleName));
  }

 private:
  IModuleInterface& LoadModuleCheckedImpl(FName ModuleName);
  IModuleInterface& GetModuleCheckedImpl(FName ModuleName) const;
};

namespace nolva::platform::engine {

using FModuleFactory = IModuleInterface* (*)();

// Queues the factory under the name; a second factory under one name makes loading that name fatal.
class FModuleRegistration {
 public:
  FModuleRegistration(const TCHAR* ModuleName, FModuleFactory Factory);
};

// Shuts down and deletes every loaded module, last loaded first (the headless game's end).
void ShutdownAllModules();

}  // namespace nolva::platform::engine

#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName)                                                   \
  static IModuleInterface* NolvaCreateModule_##ModuleName() { return new ModuleImplClass(); }           \
  static ::nolva::platform::engine::FModuleRegistration NolvaModuleRegistration_##ModuleName(TEXT(#ModuleName), \
                                                                                             &NolvaCreateModule_##ModuleName);
