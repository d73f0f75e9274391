// Log levels of the kit's logging: plain int32 values, higher is more severe.
#pragma once

#include <cstdint>
#include <string>

namespace nolva::net::logging
{

using LogLevel = std::int32_t;

inline constexpr LogLevel kTrace = 0;
inline constexpr LogLevel kDebug = 1;
inline constexpr LogLevel kInfo = 2;
inline constexpr LogLevel kWarn = 3;
inline constexpr LogLevel kError = 4;
inline constexpr LogLevel kFatal = 5;

// The five-character name printed in a log line ("INFO ", "WARN " keep a trailing blank);
// any other value prints as "Level " and the value.
std::string LevelName(LogLevel level);

} // namespace nolva::net::logging
