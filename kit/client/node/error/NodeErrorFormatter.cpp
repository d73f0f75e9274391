/*
 * Expands the shared code list into a compile-time table and answers both formatter calls from it,
 * so a row added to the list reaches names and messages together.
 */
#include "client/node/error/NodeErrorFormatter.h"

#include "client/core/error/ErrorTable.h"
#include "client/node/error/NodeErrorCode.h"

#include <array>

namespace nolva::client::node::error
{
namespace
{

using core::error::ErrorTable;
using core::error::ErrorTableEntry;

#define NOLVA_ROW(name, code, sentence) ErrorTableEntry{code, "NodeErrorCode::" #name, sentence},
constexpr ErrorTable kTable{std::to_array({NOLVA_NODE_ERROR_CODES(NOLVA_ROW)})};
#undef NOLVA_ROW
// A list entry out of code order, or a repeated code, stops the build here.
static_assert(kTable.IsStrictlyAscending());

} // namespace

const char* NodeErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string NodeErrorFormatter::GetErrorMessage(std::int32_t code) const { return kTable.GetMessage(code); }

} // namespace nolva::client::node::error
