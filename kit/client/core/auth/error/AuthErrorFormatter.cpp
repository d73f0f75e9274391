/*
 * Turns authentication error codes into names and sentences by looking them up in one table, built
 * at compile time from the same list as the enum. Both methods only delegate to it and keep no
 * state.
 */
#include "client/core/auth/error/AuthErrorFormatter.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/error/ErrorTable.h"

#include <array>

namespace nolva::client::core::auth::error
{
namespace
{

using core::error::ErrorTable;
using core::error::ErrorTableEntry;

#define NOLVA_ROW(name, code, sentence) ErrorTableEntry{code, "AuthErrorCode::" #name, sentence},
// to_array deduces the row count, so the table grows with the list; the comma that ends each row
// is allowed after the last one.
constexpr ErrorTable kTable{std::to_array({NOLVA_AUTH_ERROR_CODES(NOLVA_ROW)})};
#undef NOLVA_ROW
static_assert(kTable.IsStrictlyAscending());

} // namespace

const char* AuthErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string AuthErrorFormatter::GetErrorMessage(std::int32_t code) const { return kTable.GetMessage(code); }

} // namespace nolva::client::core::auth::error
