// FCString: the C-string helpers with ASCII-only case folding.
#include "Misc/CString.h"

#include <limits>

// Measures, compares and parses zero-terminated strings one code unit at a time. The comparisons
// stop at the first difference or at the shared terminator and return -1, 0 or 1; a count of zero
// or less compares as equal.
int32 FCString::Strlen(const TCHAR* S) {
  int32 N = 0;
  while (S[N] != 0) ++N;
  return N;
}

int32 FCString::Strcmp(const TCHAR* A, const TCHAR* B) {
  for (;; ++A, ++B) {
    if (*A != *B) return *A < *B ? -1 : 1;
    if (*A == 0) return 0;
  }
}

int32 FCString::Stricmp(const TCHAR* A, const TCHAR* B) {
  for (;; ++A, ++B) {
    const TCHAR LA = FChar::ToLower(*A);
    const TCHAR LB = FChar::ToLower(*B);
    if (LA != LB) return LA < LB ? -1 : 1;
    if (LA == 0) return 0;
  }
}

int32 FCString::Strnicmp(const TCHAR* A, const TCHAR* B, int32 Count) {
  for (int32 I = 0; I < Count; ++I) {
    const TCHAR LA = FChar::ToLower(A[I]);
    const TCHAR LB = FChar::ToLower(B[I]);
    if (LA != LB) return LA < LB ? -1 : 1;
    if (LA == 0) return 0;
  }
  return 0;
}

int32 FCString::Atoi(const TCHAR* S) {
  while (FChar::IsWhitespace(*S)) ++S;
  bool bNegative = false;
  if (*S == u'+' || *S == u'-') bNegative = *S++ == u'-';
  int64 Value = 0;
  // The limit is one above the int32 maximum so that "-2147483648" keeps its magnitude until the
  // sign is applied; a positive value held at the limit drops to 2147483647 on return.
  constexpr int64 Limit = int64{std::numeric_limits<int32>::max()} + 1;
  for (; FChar::IsDigit(*S); ++S) {
    Value = Value * 10 + (*S - u'0');
    if (Value > Limit) Value = Limit;  // keeps reading the digits, saturated
  }
  if (bNegative) return static_cast<int32>(-Value);
  return static_cast<int32>(Value > std::numeric_limits<int32>::max() ? std::numeric_limits<int32>::max() : Value);
}
