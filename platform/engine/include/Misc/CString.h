// C-string helpers over TCHAR: length, ASCII case-insensitive comparison and the C-like Atoi.
#pragma once

#include "CoreTypes.h"
#include "Misc/Char.h"

struct FCString {
  static int32 Strlen(const TCHAR* S);
  static int32 Strcmp(const TCHAR* A, const TCHAR* B);
  // Compares ignoring ASCII case; units above 127 compare by value.
  static int32 Stricmp(const TCHAR* A, const TCHAR* B);
  static int32 Strnicmp(const TCHAR* A, const TCHAR* B, int32 Count);
  // Like C atoi: leading blanks, an optional sign, digits, stop at anything else; no digits gives 0 and a
  // value out of range saturates at the int32 limits.
  static int32 Atoi(const TCHAR* S);
};
