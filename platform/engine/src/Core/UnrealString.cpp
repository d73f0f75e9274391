// FString: storage rules, ASCII case-insensitive comparison and searching, and the editing helpers.
#include "Containers/UnrealString.h"

#include <string>

namespace {

TCHAR Fold(TCHAR C, ESearchCase::Type Case) { return Case == ESearchCase::IgnoreCase ? FChar::ToLower(C) : C; }

bool SameAt(const TCHAR* A, const TCHAR* B, int32 Count, ESearchCase::Type Case) {
  for (int32 I = 0; I < Count; ++I)
    if (Fold(A[I], Case) != Fold(B[I], Case)) return false;
  return true;
}

}  // namespace

FString::FString(const TCHAR* Text) {
  if (Text != nullptr) AssignRange(Text, FCString::Strlen(Text));
}

// Data is either empty or holds the characters plus a closing zero. An empty string therefore owns
// no terminator, and a length of zero must leave Data alone.
FString::FString(const TCHAR* Text, int32 Length) {
  NOLVA_ENGINE_CHECK(Length >= 0, "FString given a negative length");
  if (Length > 0) AssignRange(Text, Length);
}

FString::FString(const ANSICHAR* Text) {
  if (Text == nullptr) return;
  int32 N = 0;
  while (Text[N] != 0) ++N;
  if (N == 0) return;
  Data.Reserve(N + 1);
  // Goes through unsigned char so that bytes from 0x80 up become U+0080 to U+00FF and are not
  // sign-extended. Nothing is decoded as UTF-8 here.
  for (int32 I = 0; I < N; ++I) Data.Add(static_cast<TCHAR>(static_cast<unsigned char>(Text[I])));
  Data.Add(0);
}

FString& FString::operator=(const FString& Other) {
  if (this != &Other) AssignRange(*Other, Other.Len());
  return *this;
}

FString& FString::operator=(const TCHAR* Text) {
  AssignRange(Text, Text == nullptr ? 0 : FCString::Strlen(Text));
  return *this;
}

void FString::AssignRange(const TCHAR* Text, int32 Count) {
  // Reset below would wipe the source if it were part of this string. The new string starts with
  // empty storage, so its own call of AssignRange takes the direct path.
  if (Count > 0 && Text >= Data.GetData() && Text < Data.GetData() + Data.Num()) {
    FString Copy(Text, Count);  // the source lies in our own storage
    Data = std::move(Copy.Data);
    return;
  }
  Data.Reset();
  if (Count == 0) return;
  Data.Reserve(Count + 1);
  Data.Append(Text, Count);
  Data.Add(0);
}

TCHAR& FString::operator[](int32 Index) {
  NOLVA_ENGINE_CHECK(Index >= 0 && Index < Len(), "FString index out of range");
  return Data[Index];
}

const TCHAR& FString::operator[](int32 Index) const {
  NOLVA_ENGINE_CHECK(Index >= 0 && Index < Len(), "FString index out of range");
  return Data[Index];
}

void FString::AppendChars(const TCHAR* Text, int32 Count) {
  NOLVA_ENGINE_CHECK(Count >= 0, "FString given a negative length");
  if (Count == 0) return;
  // Appending part of the string to itself: dropping the terminator or growing the array could
  // spoil the source. The copy has its own storage, so the inner call goes straight on.
  if (Text >= Data.GetData() && Text < Data.GetData() + Data.Num()) {
    const FString Copy(Text, Count);
    AppendChars(*Copy, Count);
    return;
  }
  // The old terminator has to go first, or it would end up in the middle: "ab" plus "c" must be
  // stored as a, b, c, zero.
  if (Data.Num() > 0) Data.RemoveAt(Data.Num() - 1);
  Data.Append(Text, Count);
  Data.Add(0);
}

bool FString::Equals(const FString& Other, ESearchCase::Type Case) const {
  // The length test comes first, so SameAt does not read past the shorter string.
  return Len() == Other.Len() && SameAt(**this, *Other, Len(), Case);
}

// The first differing unit decides, by its value after folding. If one string is the start of the
// other, the shorter sorts first: "ab" comes before "abc".
int32 FString::Compare(const FString& Other, ESearchCase::Type Case) const {
  const int32 Shorter = Len() < Other.Len() ? Len() : Other.Len();
  for (int32 I = 0; I < Shorter; ++I) {
    const TCHAR FA = Fold((**this)[I], Case);
    const TCHAR FB = Fold((*Other)[I], Case);
    if (FA != FB) return FA < FB ? -1 : 1;
  }
  return Len() == Other.Len() ? 0 : (Len() < Other.Len() ? -1 : 1);
}

int32 FString::Find(const TCHAR* Sub, ESearchCase::Type Case, ESearchDir::Type Dir, int32 StartPosition) const {
  const int32 SubLen = Sub == nullptr ? 0 : FCString::Strlen(Sub);
  const int32 N = Len();
  // An empty Sub is found at 0 from the start, but counts as not found from the end.
  if (SubLen == 0 || SubLen > N) return SubLen == 0 && Dir == ESearchDir::FromStart ? 0 : INDEX_NONE;
  if (Dir == ESearchDir::FromStart) {
    for (int32 I = StartPosition < 0 ? 0 : StartPosition; I + SubLen <= N; ++I)
      if (SameAt(**this + I, Sub, SubLen, Case)) return I;
  } else {
    int32 I = N - SubLen;
    // From the end, StartPosition bounds where the match may end, not where it begins. In "abab",
    // looking for "ab" with 3 starts at index 1 and finds the match at 0.
    if (StartPosition != INDEX_NONE && StartPosition - SubLen < I) I = StartPosition - SubLen;
    for (; I >= 0; --I)
      if (SameAt(**this + I, Sub, SubLen, Case)) return I;
  }
  return INDEX_NONE;
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type Case) const {
  return Prefix.Len() <= Len() && SameAt(**this, *Prefix, Prefix.Len(), Case);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type Case) const {
  return Suffix.Len() <= Len() && SameAt(**this + Len() - Suffix.Len(), *Suffix, Suffix.Len(), Case);
}

FString FString::Left(int32 Count) const {
  const int32 N = Count < 0 ? 0 : (Count > Len() ? Len() : Count);
  return FString(**this, N);
}

FString FString::Right(int32 Count) const {
  const int32 N = Count < 0 ? 0 : (Count > Len() ? Len() : Count);
  return FString(**this + Len() - N, N);
}

FString FString::Mid(int32 Start, int32 Count) const {
  const int32 N = Len();
  const int64 From = Start < 0 ? 0 : (Start > N ? N : Start);
  // Counted from the unclamped Start, so a negative one uses up part of Count: Mid(-2, 5) of
  // "abcdef" gives "abc". 64 bits keep the sum from overflowing when Count is very large.
  int64 End = static_cast<int64>(Start) + (Count < 0 ? 0 : Count);
  if (End > N) End = N;
  // Happens when the range lies wholly before the string; the result is then empty.
  if (End < From) End = From;
  return FString(**this + From, static_cast<int32>(End - From));
}

// Cuts at one match and drops the separator: "a=b=c" split at the first "=" gives "a" and "b=c".
// When it returns false, the outputs are left as they were.
bool FString::Split(const FString& Separator, FString* LeftPart, FString* RightPart, ESearchCase::Type Case,
                    ESearchDir::Type Dir) const {
  const int32 At = Find(*Separator, Case, Dir);
  if (At == INDEX_NONE || Separator.IsEmpty()) return false;
  const FString Whole(*this);  // the outputs may alias this string
  if (LeftPart != nullptr) *LeftPart = Whole.Left(At);
  if (RightPart != nullptr) *RightPart = Whole.Mid(At + Separator.Len());
  return true;
}

FString FString::TrimStartAndEnd() const {
  int32 From = 0;
  int32 To = Len();
  while (From < To && FChar::IsWhitespace((**this)[From])) ++From;
  while (To > From && FChar::IsWhitespace((**this)[To - 1])) --To;
  // With nothing but whitespace From meets To, and the result is empty.
  return FString(**this + From, To - From);
}

FString FString::ToLower() const {
  FString Result(*this);
  Result.ToLowerInline();
  return Result;
}

void FString::ToLowerInline() {
  for (int32 I = 0; I < Len(); ++I) Data[I] = FChar::ToLower(Data[I]);
}

FString FString::ToUpper() const {
  FString Result(*this);
  for (int32 I = 0; I < Result.Len(); ++I) Result.Data[I] = FChar::ToUpper(Result.Data[I]);
  return Result;
}

FString FString::FromInt(int32 Number) { return FString(std::to_string(Number).c_str()); }

FString operator+(const FString& A, const FString& B) {
  FString Result;
  // Room for both parts up front, so that the second append need not move the first.
  Result.Reserve(A.Len() + B.Len());
  Result += A;
  Result += B;
  return Result;
}

// Folds case before mixing, because keys compare ignoring case: "Door" and "DOOR" are equal and so
// must hash alike.
uint32 GetTypeHash(const FString& Text) {
  uint32 Hash = 2166136261u;
  for (int32 I = 0; I < Text.Len(); ++I) Hash = (Hash ^ FChar::ToLower((*Text)[I])) * 16777619u;
  return Hash;
}
