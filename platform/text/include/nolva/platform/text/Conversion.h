// Conversion between code-page text and UTF-16 (char16_t), with the behaviour of the Win32 functions
// MultiByteToWideChar and WideCharToMultiByte that it stands in for.
//
// Both functions are used in two calls, as on Windows: first with outputSize 0 to learn the number of units
// the result needs, then with a buffer of that size to convert. They return the number of units written
// (or needed), and 0 on failure with the thread's last error set (see Error.h):
// - 87 (invalid parameter): a null input, inputLength 0 or below -1, a negative outputSize, a null output
//   with a non-zero outputSize, output overlapping the input, an unknown code page (kCpAcp included when the
//   system code page was forced to an unknown one), or a default character for UTF-8;
// - 1004 (invalid flags): a flag the code page does not accept (below);
// - 122 (insufficient buffer): the result does not fit in outputSize units (the buffer's content is then
//   unspecified);
// - 534 (arithmetic overflow): the result would hold more than INT_MAX units;
// - 1113 (no Unicode translation): invalid input while kMbErrInvalidChars / kWcErrInvalidChars is passed.
// inputLength -1 means a NUL-terminated input; the NUL is then converted and counted, as on Windows. With an
// explicit length no terminating NUL is added or counted.
//
// Without error flags nothing is refused:
// - malformed UTF-8 becomes U+FFFD, one for each maximal ill-formed subsequence (the Unicode practice that
//   Windows follows): a truncated sequence gives one, each stray continuation byte one, and overlong forms,
//   encoded surrogates and values past U+10FFFF one per byte that cannot start or continue a sequence;
// - a lone surrogate in UTF-16 becomes U+FFFD on the way to UTF-8; surrogate pairs become one 4-byte
//   sequence, and 4-byte UTF-8 sequences become surrogate pairs;
// - a character that Windows-1252 lacks becomes the default character ('?', or *defaultChar when given),
//   and *usedDefaultChar is set to true. Each UTF-16 unit is mapped on its own, so a surrogate pair gives
//   two default characters. No best-fit mapping is made (as with WC_NO_BEST_FIT_CHARS): a character with
//   no exact byte, say U+0100, gives the default character rather than a look-alike;
// - the five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls
//   of the same value and back, as on Windows; every byte is a character, so 1252 input is never invalid.
//
// Thread safety: both functions may be called from any thread at once; they read the system code page once.
#pragma once

#include "nolva/platform/text/CodePage.h"

#include <cstdint>

namespace nolva::platform::text
{

// Flags of MultiByteToWideChar.
inline constexpr std::uint32_t kMbPrecomposed = 0x1;     // 1252 only; the default form, no effect here
inline constexpr std::uint32_t kMbErrInvalidChars = 0x8; // fail with 1113 on malformed UTF-8

// Flags of WideCharToMultiByte.
inline constexpr std::uint32_t kWcErrInvalidChars = 0x80; // UTF-8 only: fail with 1113 on a lone surrogate
inline constexpr std::uint32_t kWcNoBestFitChars = 0x400; // 1252 only; always the behaviour here

// Code-page text (inputLength bytes, or NUL-terminated with -1) to UTF-16.
// Accepted flags: 0 or kMbErrInvalidChars for UTF-8; any of kMbPrecomposed | kMbErrInvalidChars for 1252.
int MultiByteToWideChar(CodePage codePage, std::uint32_t flags, const char* input, int inputLength,
                        char16_t* output, int outputSize);

// UTF-16 (inputLength units, or NUL-terminated with -1) to code-page text.
// Accepted flags: 0 or kWcErrInvalidChars for UTF-8, where defaultChar and usedDefaultChar must be null;
// 0 or kWcNoBestFitChars for 1252, where defaultChar (its first byte) replaces '?' when not null, and
// *usedDefaultChar, when not null, tells whether a default character was written (or would be, in the
// size query).
int WideCharToMultiByte(CodePage codePage, std::uint32_t flags, const char16_t* input, int inputLength,
                        char* output, int outputSize, const char* defaultChar, bool* usedDefaultChar);

} // namespace nolva::platform::text
