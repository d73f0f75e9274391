// Character classification and case folding. Case folds for ASCII A-Z only, as the engine does, so that
// case-insensitive comparisons of text above 127 need identical code units.
#pragma once

#include "CoreTypes.h"

struct FChar {
  static constexpr TCHAR ToUpper(TCHAR C) { return (C >= u'a' && C <= u'z') ? TCHAR(C - 32) : C; }
  static constexpr TCHAR ToLower(TCHAR C) { return (C >= u'A' && C <= u'Z') ? TCHAR(C + 32) : C; }
  static constexpr bool IsDigit(TCHAR C) { return C >= u'0' && C <= u'9'; }
  static constexpr bool IsWhitespace(TCHAR C) {
    return C == u' ' || C == u'\t' || C == u'\n' || C == u'\r' || C == u'\v' || C == u'\f';
  }
};
