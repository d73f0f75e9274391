// FName: an index into the process-wide name table plus a number. Comparison and hash ignore ASCII case;
// the table keeps the first spelling it was given. A trailing "_<digits>" (no leading zero unless "0",
// fitting int32) is the number, stored as number + 1 (0 for none), so "Door_3" prints back as "Door_3".
#pragma once

#include "Containers/UnrealString.h"
#include "CoreTypes.h"

enum EName { NAME_None = 0 };

class FName {
 public:
  FName() = default;
  FName(EName) {}
  FName(const TCHAR* Name);
  FName(const FString& Name) : FName(*Name) {}
  explicit FName(const ANSICHAR* Name) : FName(FString(Name)) {}
  // A plain name with an explicit internal number (number + 1, 0 for none).
  FName(const TCHAR* PlainName, int32 InternalNumber);

  bool IsNone() const { return Index == 0 && Number == 0; }
  FString ToString() const;
  FString GetPlainNameString() const;
  int32 GetNumber() const { return Number; }
  int32 GetComparisonIndex() const { return Index; }
  // Orders by the names' text, ignoring ASCII case, then by number.
  int32 Compare(const FName& Other) const;
  bool LexicalLess(const FName& Other) const { return Compare(Other) < 0; }

  friend bool operator==(const FName& A, const FName& B) { return A.Index == B.Index && A.Number == B.Number; }
  friend bool operator==(const FName& A, EName B) { return A.Index == 0 && A.Number == 0 && B == NAME_None; }
  friend bool operator<(const FName& A, const FName& B) { return A.Compare(B) < 0; }
  friend uint32 GetTypeHash(const FName& Name) { return HashCombine(Name.Index * 0x9e3779b1u, Name.Number); }

 private:
  uint32 Index = 0;
  int32 Number = 0;
};
