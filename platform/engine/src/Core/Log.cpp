// The log sink, the fatal error path and ensure.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Containers/StringConv.h"
#include "Misc/AssertionMacros.h"
#include "nolva/platform/engine/FatalError.h"
#include "nolva/platform/engine/FatalErrorCore.h"
#include "nolva/platform/engine/LogCapture.h"

DEFINE_LOG_CATEGORY(LogTemp)
DEFINE_LOG_CATEGORY(LogCore)

const TCHAR* ELogVerbosity::ToString(Type Verbosity) {
  switch (Verbosity) {
    case NoLogging:
      return u"NoLogging";
    case Fatal:
      return u"Fatal";
    case Error:
      return u"Error";
    case Warning:
      return u"Warning";
    case Display:
      return u"Display";
    case Log:
      return u"Log";
    case Verbose:
      return u"Verbose";
    case VeryVerbose:
      return u"VeryVerbose";
  }
  // Reached when the value matches no case above, so callers get printable text instead of null.
  return u"Unknown";
}

namespace nolva::platform::engine {

// Decides where a finished line goes: to the innermost live FLogCapture if there is one, otherwise
// to stderr. A captured line is not printed as well.
class FLogSink {
 public:
  // Returns a reference to the pointer itself, because FLogCapture's constructor and destructor
  // assign through it.
  static FLogCapture*& Innermost() {
    static FLogCapture* Current = nullptr;
    return Current;
  }
  static void Write(const TCHAR* Category, ELogVerbosity::Type Verbosity, const FString& Text) {
    if (FLogCapture* Capture = Innermost()) {
      Capture->Lines.Add(FCapturedLogLine{FString(Category), Verbosity, Text});
      return;
    }
    const FString Line = FString(Category) + u": " + ELogVerbosity::ToString(Verbosity) + u": " + Text;
    std::fprintf(stderr, "%s\n", FTCHARToUTF8(*Line, Line.Len()).Get());
  }
};

namespace {

FFatalErrorHandler& Handler() {
  static FFatalErrorHandler Current = nullptr;
  return Current;
}

// Logs first and calls the handler second, so the message is out even if the handler leaves by
// throwing, as ThrowFatalErrors does. A handler that returns, or none at all, ends in abort, which
// keeps the noreturn promise.
[[noreturn]] void RunFatal(const char* File, int Line, const FString& Message) {
  FString FileText(File);
  const FString Logged = FString::Printf(u"Fatal error: [File:%s] [Line: %d] %s", *FileText, Line, *Message);
  FLogSink::Write(LogCore.GetCategoryName(), ELogVerbosity::Fatal, Logged);
  std::fflush(stderr);
  // Copied into a string of its own, since the converter's buffer dies with this statement. The
  // handler gets the bare message, without file and line.
  const std::string Utf8(FTCHARToUTF8(*Message, Message.Len()).Get());
  if (FFatalErrorHandler Current = Handler()) Current(Utf8);
  std::abort();
}

}  // namespace

// Captures form a stack linked through Outer, so they must be destroyed in the reverse order of
// their construction; otherwise Innermost would be set back to the wrong one.
FLogCapture::FLogCapture() : Outer(FLogSink::Innermost()) { FLogSink::Innermost() = this; }
FLogCapture::~FLogCapture() { FLogSink::Innermost() = Outer; }

// Counts lines, not occurrences: a line that holds the fragment twice adds one.
int32 FLogCapture::CountContaining(const FString& Fragment) const {
  int32 Count = 0;
  for (const FCapturedLogLine& Line : Lines)
    if (Line.Text.Contains(Fragment, ESearchCase::CaseSensitive)) ++Count;
  return Count;
}

void LogLine(const FLogCategoryBase& Category, ELogVerbosity::Type Verbosity, const char* File, int Line,
             const FString& Text) {
  // A fatal line does not come back from here, and RunFatal writes it under LogCore, not under the
  // given category.
  if (Verbosity == ELogVerbosity::Fatal) RunFatal(File, Line, Text);
  FLogSink::Write(Category.GetCategoryName(), Verbosity, Text);
}

// Hands back the earlier handler so that a caller can put it back later; null means that fatal
// errors go straight to abort.
FFatalErrorHandler SetFatalErrorHandler(FFatalErrorHandler NewHandler) {
  const FFatalErrorHandler Previous = Handler();
  Handler() = NewHandler;
  return Previous;
}

void ThrowFatalErrors(const std::string& Utf8Message) { throw FFatalError(Utf8Message); }

void FatalErrorWithText(const char* File, int Line, const FString& Text) { RunFatal(File, Line, Text); }

void RaiseFatalError(const char* File, int Line, const char* Utf8Message) {
  RunFatal(File, Line, FString(FUTF8ToTCHAR(Utf8Message).Get()));
}

// Unlike the fatal path, this writes an Error line and returns, so the caller carries on after the
// failed condition.
void EnsureFailed(const char* File, int Line, const char* Expression, const FString& Text) {
  const FString FileText(File);
  const FString ExpressionText(Expression);
  FLogSink::Write(
      LogCore.GetCategoryName(), ELogVerbosity::Error,
      FString::Printf(u"Ensure condition failed: %s [File:%s] [Line: %d] %s", *ExpressionText, *FileText, Line, *Text));
}

}  // namespace nolva::platform::engine
