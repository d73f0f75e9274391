// The module table: factories by name (filled at static initialisation), the loaded modules in load order.
#include "Modules/ModuleManager.h"

#include <memory>

#include "Containers/Map.h"
#include "Misc/AssertionMacros.h"

namespace nolva::platform::engine {
namespace {

struct FModuleTable {
  struct FFactory {
    FModuleFactory Make = nullptr;
    // Set when a second registration uses the name. The error waits until LoadModule asks for the
    // module.
    bool bDuplicate = false;
  };
  struct FLoaded {
    FName Name;
    std::unique_ptr<IModuleInterface> Module;
    // False while StartupModule runs; UnloadModule refuses the module during that time.
    bool bStarted = false;
  };
  TMap<FName, FFactory> Factories;
  TArray<FLoaded> Loaded;  // in load order: StartupModule returned

  int32 IndexOf(FName Name) const {
    return Loaded.IndexOfByPredicate([&](const FLoaded& L) { return L.Name == Name; });
  }
};

// Never destroyed: registrations run during static initialisation, in any order.
FModuleTable& Table() {
  static FModuleTable* Instance = new FModuleTable;
  return *Instance;
}

}  // namespace

// The first factory stays in place when a name comes up again; the entry is just marked.
FModuleRegistration::FModuleRegistration(const TCHAR* ModuleName, FModuleFactory Factory) {
  auto& Factories = Table().Factories;
  const FName Name(ModuleName);
  if (auto* Found = Factories.Find(Name)) {
    Found->bDuplicate = true;
  } else {
    Factories.Add(Name, FModuleTable::FFactory{Factory, false});
  }
}

// Unloads from the back, so a module goes before the ones its start-up loaded. Last is read anew
// on each turn because a ShutdownModule may itself change the list.
void ShutdownAllModules() {
  FModuleTable& T = Table();
  while (T.Loaded.Num() > 0) FModuleManager::Get().UnloadModule(T.Loaded.Last().Name, true);
}

}  // namespace nolva::platform::engine

using nolva::platform::engine::FModuleTable;
using nolva::platform::engine::Table;

FModuleManager& FModuleManager::Get() {
  static FModuleManager Instance;
  return Instance;
}

// Returns the present module if there is one, and null if no factory has the name. When A's
// start-up loads B, the list goes from [A] to [A, B] and ends as [B, A], so that A is shut down
// before B.
IModuleInterface* FModuleManager::LoadModule(FName ModuleName) {
  FModuleTable& T = Table();
  if (IModuleInterface* Present = GetModule(ModuleName)) return Present;
  const FModuleTable::FFactory* Factory = T.Factories.Find(ModuleName);
  if (Factory == nullptr) return nullptr;
  if (Factory->bDuplicate) LowLevelFatalError(TEXT("module %s is implemented twice"), *ModuleName.ToString());
  // Entered before its start-up so that a load of the same name from there finds it, then moved behind the
  // modules that start-up loaded.
  const int32 Index = T.Loaded.Add(FModuleTable::FLoaded{ModuleName, std::unique_ptr<IModuleInterface>(Factory->Make())});
  // Stays valid while the array grows or its entries move, because the module lives on the heap
  // and the entry just holds its owner.
  IModuleInterface* Module = T.Loaded[Index].Module.get();
  Module->StartupModule();
  // Looked up again, since start-up may have loaded or unloaded other modules and so shifted this
  // entry away from Index.
  const int32 Now = T.IndexOf(ModuleName);
  FModuleTable::FLoaded Entry = std::move(T.Loaded[Now]);
  Entry.bStarted = true;
  T.Loaded.RemoveAt(Now);
  T.Loaded.Add(std::move(Entry));
  return Module;
}

IModuleInterface* FModuleManager::GetModule(FName ModuleName) const {
  const FModuleTable& T = Table();
  const int32 Index = T.IndexOf(ModuleName);
  return Index != INDEX_NONE ? T.Loaded[Index].Module.get() : nullptr;
}

bool FModuleManager::UnloadModule(FName ModuleName, bool) {
  FModuleTable& T = Table();
  const int32 Index = T.IndexOf(ModuleName);
  if (Index == INDEX_NONE) return false;
  // LoadModule still needs the entry after StartupModule returns, so it must not vanish before
  // that.
  if (!T.Loaded[Index].bStarted) LowLevelFatalError(TEXT("module %s unloaded during its start-up"), *ModuleName.ToString());
  // Ownership moves to this local and the entry goes before ShutdownModule is called. From inside
  // that call GetModule gives null and a second unload returns false; the module is destroyed when
  // this function ends.
  std::unique_ptr<IModuleInterface> Module = std::move(T.Loaded[Index].Module);
  T.Loaded.RemoveAt(Index);
  Module->ShutdownModule();
  return true;
}

// May start the module, while GetModuleCheckedImpl just looks it up. Both turn a null result into
// a fatal error, so callers get a reference.
IModuleInterface& FModuleManager::LoadModuleCheckedImpl(FName ModuleName) {
  IModuleInterface* Module = LoadModule(ModuleName);
  if (Module == nullptr) LowLevelFatalError(TEXT("no module named %s"), *ModuleName.ToString());
  return *Module;
}

IModuleInterface& FModuleManager::GetModuleCheckedImpl(FName ModuleName) const {
  IModuleInterface* Module = GetModule(ModuleName);
  if (Module == nullptr) LowLevelFatalError(TEXT("module %s is not loaded"), *ModuleName.ToString());
  return *Module;
}
