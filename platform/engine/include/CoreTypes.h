// The engine's basic types: fixed-width integers and the UTF-16 character type, as plugin code spells them.
// TCHAR is char16_t on every platform here; wchar_t (32 bits on Linux) is never used for text.
#pragma once

#include <cstddef>
#include <cstdint>

using TCHAR = char16_t;
using ANSICHAR = char;
using UTF8CHAR = char8_t;
using int8 = signed char;
using int16 = short;
using int32 = int;
using int64 = long long;
using uint8 = unsigned char;
using uint16 = unsigned short;
using uint32 = unsigned int;
using uint64 = unsigned long long;
using SIZE_T = std::size_t;
using UPTRINT = std::uintptr_t;

#define TEXT(x) u##x
#define INDEX_NONE (-1)
#define NOLVASDK_API

inline constexpr int32 MAX_int32 = 0x7fffffff;
