/*
 * Stores the project directory and offers helpers for joining and checking paths. SetProjectDir
 * turns backslashes round, puts the working directory before a relative path if it can be read,
 * and ends the result with a slash. ProjectConfigDir relies on that slash; while no directory is
 * set, both getters give an empty string.
 */
#include "Misc/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Containers/StringConv.h"

namespace {

FString& ProjectDirectory() {
  static FString Directory;
  return Directory;
}

}  // namespace

FString FPaths::ProjectDir() { return ProjectDirectory(); }

FString FPaths::ProjectConfigDir() { return ProjectDirectory().IsEmpty() ? FString() : ProjectDirectory() + u"Config/"; }

void FPaths::Append(FString& Path, const FString& Part) {
  if (Part.IsEmpty()) return;
  if (Path.IsEmpty()) {
    Path = Part;
    return;
  }
  int32 Kept = Path.Len();
  while (Kept > 0 && Path[Kept - 1] == u'/') --Kept;
  int32 Skipped = 0;
  while (Skipped < Part.Len() && Part[Skipped] == u'/') ++Skipped;
  // One slash joins the two whatever they bring along: "a//" and "/b" give "a/b", and "/" with "b"
  // gives "/b".
  Path = Path.Left(Kept) + u"/" + Part.Mid(Skipped);
}

void FPaths::NormalizeFilename(FString& Path) {
  for (TCHAR& C : Path.GetCharArray())
    if (C == u'\\') C = u'/';
}

bool FPaths::FileExists(const FString& Path) {
  struct stat Info {};
  return !Path.IsEmpty() && ::stat(FTCHARToUTF8(*Path, Path.Len()).Get(), &Info) == 0 && S_ISREG(Info.st_mode);
}

namespace nolva::platform::engine {

void SetProjectDir(const FString& Directory) {
  FString Path = Directory;
  FPaths::NormalizeFilename(Path);
  if (!Path.IsEmpty() && Path[0] != u'/') {
    char Buffer[4096];
    if (::getcwd(Buffer, sizeof(Buffer)) != nullptr) Path = FPaths::Combine(FString(FUTF8ToTCHAR(Buffer).Get()), Path);
  }
  if (!Path.IsEmpty() && !Path.EndsWith(FString(u"/"))) Path += u"/";
  ProjectDirectory() = Path;
}

}  // namespace nolva::platform::engine
