// The lowest level of the stand-in's fatal error, for headers that sit below the string and log types
// (containers, smart pointers). It logs and calls the fatal handler like LowLevelFatalError.
#pragma once

namespace nolva::platform::engine {

// Logs "Fatal error" with file, line and the ASCII or UTF-8 message, then calls the fatal handler
// (abort by default, see FatalError.h); never returns.
[[noreturn]] void RaiseFatalError(const char* File, int Line, const char* Utf8Message);

}  // namespace nolva::platform::engine

#define NOLVA_ENGINE_FATAL(Message) ::nolva::platform::engine::RaiseFatalError(__FILE__, __LINE__, Message)
#define NOLVA_ENGINE_CHECK(Condition, Message)     \
  do {                                             \
    if (!(Condition)) NOLVA_ENGINE_FATAL(Message); \
  } while (0)
