// FPaths: the project folders and path helpers config and plugin code use. The project directory is set by
// the headless game (SetProjectDir); before that it is empty.
#pragma once

#include "Containers/UnrealString.h"

class FPaths {
 public:
  // Absolute, ending in "/".
  static FString ProjectDir();
  // ProjectDir() + "Config/".
  static FString ProjectConfigDir();
  // Joins the parts with exactly one "/" between them; empty parts are left out.
  template <typename... A>
  static FString Combine(const FString& First, const A&... Rest) {
    FString Result = First;
    (Append(Result, FString(Rest)), ...);
    return Result;
  }
  // Backslashes become slashes.
  static void NormalizeFilename(FString& Path);
  static bool FileExists(const FString& Path);

 private:
  static void Append(FString& Path, const FString& Part);
};

namespace nolva::platform::engine {
// Makes the path absolute (against the working directory) and ends it with "/"; empty resets.
void SetProjectDir(const FString& Directory);
}  // namespace nolva::platform::engine
