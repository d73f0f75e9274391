// Helpers for the stand-in's tests: expecting a fatal error, and UTF-8 byte strings for conversion tables.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "nolva/platform/engine/FatalError.h"
#include "nolva/platform/engine/LogCapture.h"

// Runs Statement with fatal errors thrown and the fatal log line captured; expects one whose message
// contains Fragment.
#define EXPECT_ENGINE_FATAL(Statement, Fragment)                                                \
  do {                                                                                          \
    ::nolva::platform::engine::FScopedFatalErrorsThrow ThrowScope_;                             \
    ::nolva::platform::engine::FLogCapture FatalCapture_;                                       \
    try {                                                                                       \
      Statement;                                                                                \
      ADD_FAILURE() << "no fatal error from " #Statement;                                       \
    } catch (const ::nolva::platform::engine::FFatalError& Error_) {                            \
      EXPECT_NE(std::string(Error_.what()).find(Fragment), std::string::npos) << Error_.what(); \
    }                                                                                           \
  } while (0)

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Containers/StringConv.h"
#include "UObject/Object.h"
#include "nolva/platform/engine/HeadlessGame.h"

namespace nolva::platform::engine::test {

// A project folder of its own under the temporary directory, removed at the end; config files are written
// into its Config/ folder.
class FTestProject {
 public:
  FTestProject() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "nolva-engine-XXXXXX").string();
    Path = ::mkdtemp(Pattern.data()) != nullptr ? Pattern : std::string();
    std::filesystem::create_directories(Path + "/Config");
  }
  ~FTestProject() {
    std::error_code Ignored;
    std::filesystem::remove_all(Path, Ignored);
  }
  FTestProject(const FTestProject&) = delete;
  FTestProject& operator=(const FTestProject&) = delete;

  // The path of the written file.
  std::string WriteConfig(const std::string& Name, const std::string& Bytes) const {
    const std::string File = Path + "/Config/" + Name;
    std::ofstream(File, std::ios::binary) << Bytes;
    return File;
  }
  // Moves a file made elsewhere (a test CA) into the project folder; returns its new path.
  std::string Adopt(const std::string& File, const std::string& Name) const {
    const std::string Moved = Path + "/" + Name;
    std::filesystem::rename(File, Moved);
    return Moved;
  }
  FString Dir() const { return FString(Path.c_str()); }
  const std::string& Utf8Dir() const { return Path; }

 private:
  std::string Path;
};

// The events a test's objects record, each as "what name", in order; a test clears it first.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> Log;
  return Log;
}
inline void Record(const UObject* Object, const std::string& What) {
  Events().push_back(What + " " + FTCHARToUTF8(*Object->GetName()).Get());
}

// Settings of a game that loads no plugin module (the stand-in's own tests have none).
inline FHeadlessGameSettings WithoutPlugin() {
  FHeadlessGameSettings Settings;
  Settings.StartupModules.Empty();
  return Settings;
}

}  // namespace nolva::platform::engine::test
