/*
 * Answers both lookups from one constant table generated from the session error list, so a code
 * added to that list needs no change here.
 */
#include "client/core/session/error/SessionErrorFormatter.h"

#include "client/core/error/ErrorTable.h"
#include "client/core/session/error/SessionErrorCode.h"

#include <array>

namespace nolva::client::core::session::error
{
namespace
{

using core::error::ErrorTable;
using core::error::ErrorTableEntry;

#define NOLVA_ROW(name, code, sentence) ErrorTableEntry{code, "SessionErrorCode::" #name, sentence},
constexpr ErrorTable kTable{std::to_array({NOLVA_SESSION_ERROR_CODES(NOLVA_ROW)})};
#undef NOLVA_ROW
// Stops the build when rows are out of order: 2000 before 2001 passes, the reverse does not.
static_assert(kTable.IsStrictlyAscending());

} // namespace

const char* SessionErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string SessionErrorFormatter::GetErrorMessage(std::int32_t code) const
{
    return kTable.GetMessage(code);
}

} // namespace nolva::client::core::session::error
