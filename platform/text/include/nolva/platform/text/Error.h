// Error numbers of the text layer: the Win32 numbers that a failing conversion reports, and the per-thread
// "last error" that every failing call of the layer sets (the stand-in for GetLastError).
//
// Contract:
// - A function of this layer that fails sets the calling thread's last error to one of the numbers below and
//   returns its failure value (0 for the conversions, false for the setters). Read LastError() right after
//   the failed call. A call that succeeds leaves the last error as it was, as Windows does.
// - The last error is thread-local: a value set on one thread is never seen by another.
#pragma once

#include <cstdint>

namespace nolva::platform::text
{

namespace error
{
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kInvalidParameter = 87;    // an unknown code page, a null or negative argument
inline constexpr std::int32_t kInsufficientBuffer = 122; // the output buffer is too small for the result
inline constexpr std::int32_t kArithmeticOverflow = 534; // the result would hold more than INT_MAX units
inline constexpr std::int32_t kInvalidFlags = 1004;      // a flag the code page does not take
inline constexpr std::int32_t kNoUnicodeTranslation = 1113; // invalid input while an error flag was passed
} // namespace error

// The calling thread's last error (0 before the first failure on that thread).
std::int32_t LastError();
void SetLastError(std::int32_t error);

} // namespace nolva::platform::text
