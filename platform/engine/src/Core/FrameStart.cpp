/*
 * Keeps a process-wide list of frame-start callbacks in the order they were added. Each add hands
 * out a fresh handle, the key by which removal finds the entry again, and a run walks a copy of
 * the list so that callbacks may edit the original.
 */
#include "nolva/platform/engine/FrameStart.h"

#include "Containers/Map.h"

namespace nolva::platform::engine {
namespace {

struct FHooks {
  TArray<TPair<int32, TFunction<void()>>> Entries;
  int32 NextHandle = 1;
};

FHooks& Hooks() {
  static FHooks Instance;
  return Instance;
}

}  // namespace

int32 AddFrameStartHook(TFunction<void()> Hook) {
  FHooks& H = Hooks();
  const int32 Handle = H.NextHandle++;
  H.Entries.Add(TPair<int32, TFunction<void()>>(Handle, std::move(Hook)));
  return Handle;
}

void RemoveFrameStartHook(int32 Handle) {
  Hooks().Entries.RemoveAll([Handle](const auto& Entry) { return Entry.Key == Handle; });
}

void RunFrameStartHooks() {
  // A hook may add or remove hooks: one removed meanwhile is not run.
  const auto Snapshot = Hooks().Entries;
  // Hooks added during the run are missing from the copy, so they first run next time.
  for (const auto& Entry : Snapshot) {
    if (Hooks().Entries.ContainsByPredicate([&](const auto& Now) { return Now.Key == Entry.Key; })) Entry.Value();
  }
}

}  // namespace nolva::platform::engine
