// The fatal error's handler. By default a fatal error flushes and aborts; a test installs a handler
// (ThrowFatalErrors, or FScopedFatalErrorsThrow) that throws FFatalError so the misuse can be asserted.
#pragma once

#include <stdexcept>
#include <string>

namespace nolva::platform::engine {

// The message in UTF-8, without the file and line.
class FFatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Called with the UTF-8 message; it must not return (throwing is allowed). Null restores the default.
using FFatalErrorHandler = void (*)(const std::string& Utf8Message);

// Returns the previous handler.
FFatalErrorHandler SetFatalErrorHandler(FFatalErrorHandler Handler);
[[noreturn]] void ThrowFatalErrors(const std::string& Utf8Message);

class FScopedFatalErrorsThrow {
 public:
  FScopedFatalErrorsThrow() : Previous(SetFatalErrorHandler(&ThrowFatalErrors)) {}
  ~FScopedFatalErrorsThrow() { SetFatalErrorHandler(Previous); }
  FScopedFatalErrorsThrow(const FScopedFatalErrorsThrow&) = delete;
  FScopedFatalErrorsThrow& operator=(const FScopedFatalErrorsThrow&) = delete;

 private:
  FFatalErrorHandler Previous;
};

}  // namespace nolva::platform::engine
