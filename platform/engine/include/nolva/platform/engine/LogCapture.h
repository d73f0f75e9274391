// Scoped capture of log lines for tests: while one lives, lines go to the innermost capture instead of
// standard error, each recorded as (category, verbosity, text).
#pragma once

#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Logging/LogVerbosity.h"

namespace nolva::platform::engine {

struct FCapturedLogLine {
  FString Category;
  ELogVerbosity::Type Verbosity;
  FString Text;
};

class FLogCapture {
 public:
  FLogCapture();
  ~FLogCapture();
  FLogCapture(const FLogCapture&) = delete;
  FLogCapture& operator=(const FLogCapture&) = delete;

  const TArray<FCapturedLogLine>& GetLines() const { return Lines; }
  // Lines whose text contains Fragment (exactly, case included).
  int32 CountContaining(const FString& Fragment) const;
  void Clear() { Lines.Empty(); }

 private:
  friend class FLogSink;
  TArray<FCapturedLogLine> Lines;
  FLogCapture* Outer;
};

}  // namespace nolva::platform::engine
