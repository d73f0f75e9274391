// LowLevelFatalError, check, checkf and ensure. check and checkf are fatal in every build; ensure logs one
// error line per failing site and returns the condition.
#pragma once

#include "Logging/LogMacros.h"

namespace nolva::platform::engine {
// Turns failed conditions into reports that carry the source file, line and text. The check family
// and LowLevelFatalError end in FatalErrorWithText, which does not return, while the ensure family
// calls EnsureFailed and then carries on with false. The entry points are macros so that the place
// and the expression text are those of the caller.
[[noreturn]] void FatalErrorWithText(const char* File, int Line, const FString& Text);
void EnsureFailed(const char* File, int Line, const char* Expression, const FString& Text);
}  // namespace nolva::platform::engine

// The fatal error with an explicit place, as LowLevelFatalError calls it.
struct FError {
  template <typename... A>
  [[noreturn]] static void LowLevelFatal(const ANSICHAR* File, int32 Line, const TCHAR* Format, const A&... Args) {
    ::nolva::platform::engine::FatalErrorWithText(File, Line, FString::Printf(Format, Args...));
  }
};

// __VA_OPT__ adds the comma only when arguments follow, so a call with a format alone still
// compiles.
#define LowLevelFatalError(Format, ...) FError::LowLevelFatal(__FILE__, __LINE__, Format __VA_OPT__(, ) __VA_ARGS__)

// The do-while makes the macro a single statement, so it fits before an else. The expression text
// goes in as a %s argument; otherwise the percent sign in check(N % 2 == 0) would be read as a
// format specifier.
#define check(Expression)                                                                    \
  do {                                                                                       \
    if (!(Expression)) LowLevelFatalError(TEXT("Assertion failed: %s"), TEXT(#Expression)); \
  } while (0)
// The expression text is joined outside Printf, so only the caller's Format is parsed for
// specifiers. The message arguments are evaluated only on failure.
#define checkf(Expression, Format, ...)                                                          \
  do {                                                                                           \
    if (!(Expression))                                                                           \
      ::nolva::platform::engine::FatalErrorWithText(                                             \
          __FILE__, __LINE__,                                                                    \
          FString(TEXT("Assertion failed: ")) + TEXT(#Expression) + TEXT(" ") +                  \
              FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__));                               \
  } while (0)
#define checkNoEntry() LowLevelFatalError(TEXT("Enclosing block should never be called"))

// The lambda turns the macro into a bool expression that can stand inside an if. Each expansion
// has its own closure type and therefore its own bLogged, which is set before reporting so that a
// nested failure at the same site stays silent.
#define NOLVA_ENSURE_IMPL(Expression, TextExpression)                                         \
  ([&]() -> bool {                                                                            \
    if (Expression) return true;                                                              \
    static bool bLogged = false;                                                              \
    if (!bLogged) {                                                                           \
      bLogged = true;                                                                         \
      ::nolva::platform::engine::EnsureFailed(__FILE__, __LINE__, #Expression, TextExpression); \
    }                                                                                         \
    return false;                                                                             \
  }())
#define ensure(Expression) NOLVA_ENSURE_IMPL(Expression, FString())
// The text is built only for the one failure that gets logged, so its arguments must not have side
// effects the caller relies on.
#define ensureMsgf(Expression, Format, ...) \
  NOLVA_ENSURE_IMPL(Expression, FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__))
