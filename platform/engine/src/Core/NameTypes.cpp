// The name table behind FName: first spelling kept, lookups ignoring ASCII case.
#include "UObject/NameTypes.h"

#include <limits>

#include "Containers/Map.h"

namespace {

struct FNameTable {
  TArray<FString> Entries{FString(u"None")};
  TMap<FString, uint32> Indices;  // FString keys compare and hash ignoring ASCII case
  FNameTable() { Indices.Add(FString(u"None"), 0u); }

  uint32 FindOrAdd(const TCHAR* Text, int32 Length) {
    if (Length == 0) return 0;
    const FString Key(Text, Length);
    if (const uint32* Found = Indices.Find(Key)) return *Found;
    const uint32 Index = static_cast<uint32>(Entries.Add(Key));
    Indices.Add(Key, Index);
    return Index;
  }
};

// Never destroyed, so that names stay usable during static destruction.
FNameTable& Table() {
  static FNameTable* Instance = new FNameTable;
  return *Instance;
}

// Splits "Door_3" into "Door" and internal number 4; anything else keeps its whole text.
int32 SplitNumber(const TCHAR* Name, int32& Length) {
  int32 Digits = 0;
  while (Digits < Length && FChar::IsDigit(Name[Length - 1 - Digits])) ++Digits;
  if (Digits == 0 || Digits == Length || Name[Length - 1 - Digits] != u'_') return 0;
  const TCHAR* First = Name + Length - Digits;
  if (Digits > 1 && First[0] == u'0') return 0;
  if (Digits > 10) return 0;
  int64 Value = 0;
  for (int32 I = 0; I < Digits; ++I) Value = Value * 10 + (First[I] - u'0');
  if (Value >= std::numeric_limits<int32>::max()) return 0;  // number + 1 must fit too
  if (Length - Digits - 1 == 0) return 0;
  Length -= Digits + 1;
  return static_cast<int32>(Value) + 1;
}

}  // namespace

FName::FName(const TCHAR* Name) {
  if (Name == nullptr) return;
  int32 Length = FCString::Strlen(Name);
  Number = SplitNumber(Name, Length);
  Index = Table().FindOrAdd(Name, Length);
}

FName::FName(const TCHAR* PlainName, int32 InternalNumber) : Number(InternalNumber) {
  Index = PlainName == nullptr ? 0 : Table().FindOrAdd(PlainName, FCString::Strlen(PlainName));
}

FString FName::GetPlainNameString() const { return Table().Entries[static_cast<int32>(Index)]; }

FString FName::ToString() const {
  FString Result = GetPlainNameString();
  if (Number != 0) {
    Result += u"_";
    Result += FString::FromInt(Number - 1);
  }
  return Result;
}

int32 FName::Compare(const FName& Other) const {
  if (Index != Other.Index) {
    const int32 ByText = GetPlainNameString().Compare(Other.GetPlainNameString());
    if (ByText != 0) return ByText;
  }
  return Number == Other.Number ? 0 : (Number < Other.Number ? -1 : 1);
}
