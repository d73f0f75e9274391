// Log categories and UE_LOG. A category passes messages up to its verbosity (default Log); the sink writes
// "Category: Verbosity: text" to standard error, or to the innermost FLogCapture. Fatal messages log with
// file and line and then raise the fatal error.
#pragma once

#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"

class FLogCategoryBase {
 public:
  FLogCategoryBase(const TCHAR* InName, ELogVerbosity::Type InDefaultVerbosity)
      : Name(InName), Verbosity(InDefaultVerbosity) {}
  const TCHAR* GetCategoryName() const { return Name; }
  ELogVerbosity::Type GetVerbosity() const { return Verbosity; }
  void SetVerbosity(ELogVerbosity::Type InVerbosity) { Verbosity = InVerbosity; }
  bool IsSuppressed(ELogVerbosity::Type MessageVerbosity) const {
    return MessageVerbosity != ELogVerbosity::Fatal && MessageVerbosity > Verbosity;
  }

 private:
  const TCHAR* Name;
  ELogVerbosity::Type Verbosity;
};

namespace nolva::platform::engine {
// Writes one line; at Fatal it also raises the fatal error and does not return.
void LogLine(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const char* File, int Line,
             const FString& Text);
}  // namespace nolva::platform::engine

#define DECLARE_LOG_CATEGORY_EXTERN(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                    \
  extern struct FLogCategory##CategoryName : public FLogCategoryBase {                                       \
    FLogCategory##CategoryName() : FLogCategoryBase(TEXT(#CategoryName), ELogVerbosity::DefaultVerbosity) {} \
  } CategoryName;
#define DEFINE_LOG_CATEGORY(CategoryName) FLogCategory##CategoryName CategoryName;
#define DEFINE_LOG_CATEGORY_STATIC(CategoryName, DefaultVerbosity, CompileTimeVerbosity)                     \
  static struct FLogCategory##CategoryName : public FLogCategoryBase {                                       \
    FLogCategory##CategoryName() : FLogCategoryBase(TEXT(#CategoryName), ELogVerbosity::DefaultVerbosity) {} \
  } CategoryName;

#define UE_LOG(Category, Verbosity, Format, ...)                                                   \
  do {                                                                                             \
    if (!(Category).IsSuppressed(ELogVerbosity::Verbosity))                                        \
      ::nolva::platform::engine::LogLine((Category), ELogVerbosity::Verbosity, __FILE__, __LINE__, \
                                         FString::Printf(Format __VA_OPT__(, ) __VA_ARGS__));      \
  } while (0)

DECLARE_LOG_CATEGORY_EXTERN(LogTemp, Log, All)
DECLARE_LOG_CATEGORY_EXTERN(LogCore, Log, All)
