/*
 * Expands the replica error list into one compile-time table that answers both lookups.
 */
#include "client/replica/error/ReplicaErrorFormatter.h"

#include "client/core/error/ErrorTable.h"
#include "client/replica/error/ReplicaErrorCode.h"

#include <array>

namespace nolva::client::replica::error
{
namespace
{

using core::error::ErrorTable;
using core::error::ErrorTableEntry;

// NotRoomMember becomes {6001, "ReplicaErrorCode::NotRoomMember", "Not room member"}; the trailing
// comma separates the rows.
#define NOLVA_ROW(name, code, sentence) ErrorTableEntry{code, "ReplicaErrorCode::" #name, sentence},
constexpr ErrorTable kTable{std::to_array({NOLVA_REPLICA_ERROR_CODES(NOLVA_ROW)})};
#undef NOLVA_ROW
// A code listed twice or out of order stops the build.
static_assert(kTable.IsStrictlyAscending());

} // namespace

const char* ReplicaErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string ReplicaErrorFormatter::GetErrorMessage(std::int32_t code) const
{
    return kTable.GetMessage(code);
}

} // namespace nolva::client::replica::error
