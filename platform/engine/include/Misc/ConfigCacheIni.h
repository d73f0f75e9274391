// The configuration cache: ini files read once, on first use, by their normalised path. A missing file
// answers false. Format: UTF-8 (a byte-order mark is allowed), LF or CRLF; "[Section]" lines, "Key=Value"
// lines, and ";" or "#" comment lines. Blanks around key and value are trimmed and one pair of surrounding
// quotes removed; section and key names ignore case; the first occurrence of a key in a section wins; the
// array prefixes "+", "-" and "!" are part of the key. Any other line is skipped with one warning naming the
// file and line (LogConfig).
#pragma once

#include "Containers/Map.h"
#include "Containers/UnrealString.h"

class FConfigCacheIni {
 public:
  // Forward slashes, no "//", "./" or ".." segments: one text per file.
  static FString NormalizeConfigIniPath(const FString& Path);

  // Each returns true when the key exists in the section of the file.
  bool GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename);
  // FCString::Atoi of the text: a value that is no number gives 0 and still true.
  bool GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename);
  // "True", "Yes" and "On" (any case) are true, "False", "No" and "Off" false, anything else a number that
  // is not 0.
  bool GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename);
  // Like C atof: a value that is no number gives 0.
  bool GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename);
  bool GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename);

 private:
  struct FFile {
    bool bExists = false;
    // Section name -> key -> value; both keys fold case like FString.
    TMap<FString, TMap<FString, FString>> Sections;
  };
  const FString* Find(const TCHAR* Section, const TCHAR* Key, const FString& Filename);
  const FFile& Load(const FString& Filename);

  TMap<FString, FFile> Files;
  // The last file name asked for and its normal form: callers read many keys of one file in a row.
  FString LastFilename;
  FString LastPath;
};

// Made by the headless game; null outside one.
extern FConfigCacheIni* GConfig;
