// Reading ini files into the cache and answering typed look-ups.
#include "Misc/ConfigCacheIni.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Containers/StringConv.h"
#include "Logging/LogMacros.h"

// Answers typed look-ups from ini files that are parsed on first use and then kept in memory. A
// getter goes through Find to Load, which normalizes the file name, returns the cached entry for
// that path or reads and parses the file. The getters convert the stored text at look-up time and
// leave the caller's value untouched when the key is absent, so a default set beforehand survives.
DEFINE_LOG_CATEGORY_STATIC(LogConfig, Log, All)

FConfigCacheIni* GConfig = nullptr;

namespace {

bool IsBlank(TCHAR C) { return C == u' ' || C == u'\t'; }

FString Trim(const FString& Text) {
  int32 Start = 0;
  int32 End = Text.Len();
  while (Start < End && IsBlank(Text[Start])) ++Start;
  while (End > Start && IsBlank(Text[End - 1])) --End;
  return Text.Mid(Start, End - Start);
}

FString Unquote(const FString& Text) {
  // The length test keeps a lone quote character from counting as both the opening and the closing
  // one.
  if (Text.Len() >= 2 && Text[0] == u'"' && Text[Text.Len() - 1] == u'"') return Text.Mid(1, Text.Len() - 2);
  return Text;
}

}  // namespace

// Resolves a path by its text alone, without asking the disk, so that different spellings share
// one cache entry: "/a/./b\..\c" becomes "/a/c". A relative path keeps the leading ".." it cannot
// resolve, so "a/../../b" becomes "../b".
FString FConfigCacheIni::NormalizeConfigIniPath(const FString& Path) {
  FString Slashed = Path;
  for (TCHAR& C : Slashed.GetCharArray())
    if (C == u'\\') C = u'/';
  const bool bAbsolute = Slashed.StartsWith(FString(u"/"));
  TArray<FString> Segments;
  FString Rest = Slashed;
  while (!Rest.IsEmpty()) {
    FString Segment;
    FString After;
    // Without a further slash the remainder is the last segment, and emptying After ends the loop.
    if (!Rest.Split(FString(u"/"), &Segment, &After, ESearchCase::CaseSensitive)) {
      Segment = Rest;
      After = FString();
    }
    Rest = After;
    if (Segment.IsEmpty() || Segment.Equals(FString(u"."), ESearchCase::CaseSensitive)) continue;
    if (Segment.Equals(FString(u".."), ESearchCase::CaseSensitive) && Segments.Num() > 0 &&
        !Segments.Last().Equals(FString(u".."), ESearchCase::CaseSensitive)) {
      Segments.Pop();
      continue;
    }
    if (Segment.Equals(FString(u".."), ESearchCase::CaseSensitive) && bAbsolute) continue;  // above the root
    Segments.Add(Segment);
  }
  FString Result = bAbsolute ? FString(u"/") : FString();
  for (int32 I = 0; I < Segments.Num(); ++I) {
    if (I > 0) Result += u"/";
    Result += Segments[I];
  }
  return Result;
}

const FConfigCacheIni::FFile& FConfigCacheIni::Load(const FString& Filename) {
  // Remembers the last file name and its normalized form, so repeated look-ups in one file skip
  // the normalization.
  if (LastPath.IsEmpty() || !LastFilename.Equals(Filename, ESearchCase::CaseSensitive)) {
    LastFilename = Filename;
    LastPath = NormalizeConfigIniPath(Filename);
  }
  const FString Path = LastPath;
  if (const FFile* Known = Files.Find(Path)) return *Known;
  // A file that cannot be opened is cached too, with no sections, so later look-ups do not try the
  // disk again while that entry remains.
  FFile File;
  std::ifstream Stream(FTCHARToUTF8(*Path, Path.Len()).Get(), std::ios::binary);
  if (Stream) {
    File.bExists = true;
    std::string Bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    // A UTF-8 byte order mark would otherwise stick to the first line and hide a section header
    // there.
    if (Bytes.rfind("\xEF\xBB\xBF", 0) == 0) Bytes.erase(0, 3);
    TMap<FString, FString>* Section = nullptr;
    size_t Start = 0;
    int32 LineNumber = 0;
    while (Start < Bytes.size()) {
      size_t End = Bytes.find('\n', Start);
      if (End == std::string::npos) End = Bytes.size();
      ++LineNumber;
      size_t Length = End - Start;
      // Trim strips just spaces and tabs, so the carriage return of a CRLF ending has to go here.
      if (Length > 0 && Bytes[Start + Length - 1] == '\r') --Length;
      const FUTF8ToTCHAR Converted(Bytes.data() + Start, static_cast<int32>(Length));
      const FString Line = Trim(FString(Converted.Get(), Converted.Length()));
      Start = End + 1;
      if (Line.IsEmpty() || Line[0] == u';' || Line[0] == u'#') continue;
      if (Line[0] == u'[' && Line[Line.Len() - 1] == u']') {
        // A section name that appears again reopens the earlier section, and its keys are merged.
        Section = &File.Sections.FindOrAdd(Trim(Line.Mid(1, Line.Len() - 2)));
        continue;
      }
      FString Key;
      FString Value;
      // Splits at the first equals sign, so "A=B=C" gives key "A" and value "B=C". A key ahead of
      // the first section header falls through to the warning.
      if (Section != nullptr && Line.Split(FString(u"="), &Key, &Value, ESearchCase::CaseSensitive) &&
          !Trim(Key).IsEmpty()) {
        Key = Trim(Key);
        // The first value of a repeated key wins. Trimming comes before unquoting, so blanks
        // inside the quotes are kept.
        if (!Section->Contains(Key)) Section->Add(Key, Unquote(Trim(Value)));
        continue;
      }
      UE_LOG(LogConfig, Warning, TEXT("%s:%d: skipped a line that is no section, key or comment"), *Path, LineNumber);
    }
  }
  return Files.Add(Path, std::move(File));
}

const FString* FConfigCacheIni::Find(const TCHAR* Section, const TCHAR* Key, const FString& Filename) {
  const FFile& File = Load(Filename);
  const TMap<FString, FString>* Keys = File.Sections.Find(FString(Section));
  return Keys != nullptr ? Keys->Find(FString(Key)) : nullptr;
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename) {
  const FString* Found = Find(Section, Key, Filename);
  if (Found == nullptr) return false;
  Value = *Found;
  return true;
}

bool FConfigCacheIni::GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename) {
  const FString* Found = Find(Section, Key, Filename);
  if (Found == nullptr) return false;
  // Text without leading digits still counts as found and gives 0, while "12abc" gives 12.
  Value = FCString::Atoi(**Found);
  return true;
}

bool FConfigCacheIni::GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename) {
  const FString* Found = Find(Section, Key, Filename);
  if (Found == nullptr) return false;
  const FString& Text = *Found;
  if (Text == u"True" || Text == u"Yes" || Text == u"On") {
    Value = true;
  } else if (Text == u"False" || Text == u"No" || Text == u"Off") {
    Value = false;
  } else {
    // Any other text is read as a number: "2" is true, "maybe" parses as 0 and is false.
    Value = FCString::Atoi(*Text) != 0;
  }
  return true;
}

bool FConfigCacheIni::GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename) {
  const FString* Found = Find(Section, Key, Filename);
  if (Found == nullptr) return false;
  Value = std::strtod(FTCHARToUTF8(**Found, Found->Len()).Get(), nullptr);
  return true;
}

bool FConfigCacheIni::GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename) {
  double Wide = 0.0;
  if (!GetDouble(Section, Key, Wide, Filename)) return false;
  Value = static_cast<float>(Wide);
  return true;
}
