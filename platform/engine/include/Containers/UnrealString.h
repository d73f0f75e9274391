// FString: a UTF-16 string held in one TArray<TCHAR>, either empty ("no storage") or the characters plus
// one NUL. Comparisons, searches and the hash ignore ASCII case by default; units above 127 must match.
#pragma once

#include <utility>

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Misc/CString.h"
#include "Templates/TypeHash.h"
#include "nolva/platform/engine/Format.h"

namespace ESearchCase {
// A plain enum inside a namespace, so that callers write ESearchCase::IgnoreCase and name the type
// as ESearchCase::Type.
enum Type { CaseSensitive, IgnoreCase };
}
namespace ESearchDir {
enum Type { FromStart, FromEnd };
}

// Keeps its text and terminator together in the array, so the array's count is one more than Len()
// except when there is no storage and both are 0. Code that changes the array directly through
// GetCharArray must restore this form: no elements, or the characters followed by one NUL.
// Searches taking an FString forward to the pointer forms, and the concatenation operators build
// on the append methods.
class FString {
 public:
  FString() = default;
  FString(const TCHAR* Text);
  FString(const TCHAR* Text, int32 Length);
  // Each byte becomes one code unit: for ASCII texts.
  explicit FString(const ANSICHAR* Text);
  FString(const FString&) = default;
  // Moving leaves Other without storage, which reads as an empty string.
  FString(FString&& Other) noexcept : Data(std::move(Other.Data)) {}
  FString& operator=(const FString& Other);
  FString& operator=(FString&& Other) noexcept {
    if (this != &Other) Data = std::move(Other.Data);
    return *this;
  }
  // Reuses the storage when it is large enough.
  FString& operator=(const TCHAR* Text);

  // The subtraction drops the terminator; the test keeps a string without storage from giving -1.
  int32 Len() const { return Data.Num() > 0 ? Data.Num() - 1 : 0; }
  bool IsEmpty() const { return Len() == 0; }
  // Never null: a string without storage yields a literal empty text, so the result can go
  // straight to functions that expect a terminated pointer.
  const TCHAR* operator*() const { return Data.Num() > 0 ? Data.GetData() : u""; }
  TArray<TCHAR>& GetCharArray() { return Data; }
  const TArray<TCHAR>& GetCharArray() const { return Data; }
  TCHAR& operator[](int32 Index);
  const TCHAR& operator[](int32 Index) const;

  // Slack here, and the size given to Reset, count array slots including the terminator, whereas
  // Reserve takes characters and adds one itself.
  void Empty(int32 Slack = 0) { Data.Empty(Slack); }
  void Reset(int32 NewReservedSize = 0) { Data.Reset(NewReservedSize); }
  void Reserve(int32 CharacterCount) { Data.Reserve(CharacterCount + 1); }
  // Passes an explicit count of 1, so the single character needs no terminator after it.
  void AppendChar(TCHAR Character) { AppendChars(&Character, 1); }
  void AppendChars(const TCHAR* Text, int32 Count);
  FString& Append(const FString& Text) {
    AppendChars(*Text, Text.Len());
    return *this;
  }
  FString& operator+=(const FString& Text) { return Append(Text); }
  FString& operator+=(const TCHAR* Text) {
    AppendChars(Text, FCString::Strlen(Text));
    return *this;
  }
  FString& operator+=(TCHAR Character) {
    AppendChar(Character);
    return *this;
  }

  bool Equals(const FString& Other, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
  int32 Compare(const FString& Other, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
  int32 Find(const TCHAR* Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase,
             ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
  int32 Find(const FString& Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase,
             ESearchDir::Type Dir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const {
    // Only the pointer is handed on, not Sub's length, so the pointer overload has to rely on the
    // terminator.
    return Find(*Sub, Case, Dir, StartPosition);
  }
  bool Contains(const TCHAR* Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase) const {
    return Find(Sub, Case) != INDEX_NONE;
  }
  bool Contains(const FString& Sub, ESearchCase::Type Case = ESearchCase::IgnoreCase) const {
    return Find(*Sub, Case) != INDEX_NONE;
  }
  bool StartsWith(const FString& Prefix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;
  bool EndsWith(const FString& Suffix, ESearchCase::Type Case = ESearchCase::IgnoreCase) const;

  FString Left(int32 Count) const;
  // Dropping 2 from the end of "hello" asks Left for 5 - 2 = 3 characters, "hel"; RightChop(2)
  // asks Mid for all from index 2, "llo".
  FString LeftChop(int32 Count) const { return Left(Len() - Count); }
  FString Right(int32 Count) const;
  FString RightChop(int32 Count) const { return Mid(Count); }
  FString Mid(int32 Start, int32 Count = MAX_int32) const;
  bool Split(const FString& Separator, FString* LeftPart, FString* RightPart,
             ESearchCase::Type Case = ESearchCase::IgnoreCase, ESearchDir::Type Dir = ESearchDir::FromStart) const;
  FString TrimStartAndEnd() const;
  // The trimmed text is built as a new string first and then moved in, so the old storage is
  // replaced.
  void TrimStartAndEndInline() { *this = TrimStartAndEnd(); }
  FString ToLower() const;
  void ToLowerInline();
  FString ToUpper() const;

  static FString FromInt(int32 Number);
  template <typename... A>
  static FString Printf(const TCHAR* Format, const A&... Values);

  friend bool operator==(const FString& A, const FString& B) { return A.Equals(B); }
  // Ignores case like the FString form, so comparing with a literal gives the same answer without
  // building a temporary.
  friend bool operator==(const FString& A, const TCHAR* B) { return FCString::Stricmp(*A, B) == 0; }
  // Orders without regard to case, in step with ==: "abc" and "ABC" are equal and neither is less,
  // which sorting relies on.
  friend bool operator<(const FString& A, const FString& B) { return A.Compare(B) < 0; }
  friend FString operator+(const FString& A, const FString& B);
  // Appends into the temporary's own storage and moves it out, so a chain such as A + B + C keeps
  // extending one string instead of copying the text at each step.
  friend FString operator+(FString&& A, const FString& B) {
    A += B;
    return std::move(A);
  }
  friend FString operator+(const FString& A, const TCHAR* B) { return A + FString(B); }
  friend FString operator+(FString&& A, const TCHAR* B) {
    A += B;
    return std::move(A);
  }
  friend FString operator+(const TCHAR* A, const FString& B) { return FString(A) + B; }

 private:
  void AssignRange(const TCHAR* Text, int32 Count);

  TArray<TCHAR> Data;
};

// Hashes the ASCII-folded units, so that it agrees with ==.
uint32 GetTypeHash(const FString& Text);

namespace nolva::platform::engine {
template <typename... A>
FString Format(const TCHAR* Fmt, const A&... Values) {
  // C++ has no arrays of length zero, so a call without values needs its own branch.
  if constexpr (sizeof...(A) == 0) {
    return FormatWithArgs(Fmt, nullptr, 0);
  } else {
    // The pack expands in order, so Args[0] describes the first value; the array lives until the
    // formatted string has been made.
    const FFormatArg Args[] = {MakeFormatArg(Values)...};
    return FormatWithArgs(Fmt, Args, static_cast<int32>(sizeof...(A)));
  }
}
}  // namespace nolva::platform::engine

// Defined after the class because Format returns an FString by value and is itself declared only
// above this point.
template <typename... A>
FString FString::Printf(const TCHAR* Format, const A&... Values) {
  return nolva::platform::engine::Format(Format, Values...);
}
