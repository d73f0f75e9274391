// The per-thread last error of the text layer.
#include "nolva/platform/text/Error.h"

namespace nolva::platform::text
{

namespace
{
thread_local std::int32_t t_lastError = error::kSuccess;
} // namespace

std::int32_t LastError() { return t_lastError; }

void SetLastError(std::int32_t error) { t_lastError = error; }

} // namespace nolva::platform::text
