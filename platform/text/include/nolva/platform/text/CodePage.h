// Code pages of the text layer and the process-wide "system code page" (the stand-in for the ANSI code page
// that Windows reports through GetACP and uses for CP_ACP).
//
// Known code pages: Windows-1252 (1252) and UTF-8 (65001). The number 0 (kCpAcp) names whatever the system
// code page is at the time of the call. The system code page starts as Windows-1252 and can be changed, for
// the whole process, to any known code page; a test that changes it restores it afterwards.
#pragma once

#include <cstdint>

namespace nolva::platform::text
{

using CodePage = std::uint32_t;

inline constexpr CodePage kCpAcp = 0;            // CP_ACP: the system code page
inline constexpr CodePage kCpWindows1252 = 1252; // Western European (Windows)
inline constexpr CodePage kCpUtf8 = 65001;       // CP_UTF8

// True for 1252 and 65001. kCpAcp is no code page of its own and gives false.
bool IsValidCodePage(CodePage codePage);

// The current system code page (never kCpAcp). Safe to call from any thread.
CodePage GetSystemCodePage();

// Makes a known code page the system code page and returns true. For kCpAcp or an unknown number it
// changes nothing, sets the last error to 87 (invalid parameter) and returns false.
// Meant for start-up and tests: conversions already running on other threads may see either value.
bool SetSystemCodePage(CodePage codePage);

// Test seam: stores any number as the system code page, unchecked, so that every conversion through kCpAcp
// fails as a call with that code page would (87 for an unknown one). Tests use it to drive the failure
// paths of code that only ever converts through the system code page. Restore with SetSystemCodePage.
void ForceSystemCodePageForTesting(CodePage codePage);

} // namespace nolva::platform::text
