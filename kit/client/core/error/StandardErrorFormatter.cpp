/*
 * Answers both queries about standard codes from one constant table, built from the same code list
 * as the enum, so the two cannot drift apart.
 */
#include "client/core/error/StandardErrorFormatter.h"

#include "client/core/error/ErrorTable.h"
#include "client/core/error/StandardErrorCode.h"

#include <array>

namespace nolva::client::core::error
{
namespace
{

#define NOLVA_ROW(name, code, sentence) ErrorTableEntry{code, "StandardErrorCode::" #name, sentence},
constexpr ErrorTable kTable{std::to_array({NOLVA_STANDARD_ERROR_CODES(NOLVA_ROW)})};
#undef NOLVA_ROW
// A repeated code or a row out of order stops the build.
static_assert(kTable.IsStrictlyAscending());

} // namespace

const char* StandardErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string StandardErrorFormatter::GetErrorMessage(std::int32_t code) const
{
    return kTable.GetMessage(code);
}

} // namespace nolva::client::core::error
