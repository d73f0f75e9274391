/*
 * Looks up names and sentences for room error codes in one constexpr table, expanded from the
 * shared code list.
 */
#include "client/room/error/RoomErrorFormatter.h"

#include "client/core/error/ErrorTable.h"
#include "client/room/error/RoomErrorCode.h"

#include <array>

namespace nolva::client::room::error
{
namespace
{

using core::error::ErrorTable;
using core::error::ErrorTableEntry;

#define NOLVA_ROW(name, code, sentence) ErrorTableEntry{code, "RoomErrorCode::" #name, sentence},
// Code 5004 becomes the row "RoomErrorCode::RoomNotFound", "Room not found"; to_array deduces the
// row count from the list.
constexpr ErrorTable kTable{std::to_array({NOLVA_ROOM_ERROR_CODES(NOLVA_ROW)})};
#undef NOLVA_ROW
// A duplicate or misplaced code stops the build here.
static_assert(kTable.IsStrictlyAscending());

} // namespace

const char* RoomErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string RoomErrorFormatter::GetErrorMessage(std::int32_t code) const { return kTable.GetMessage(code); }

} // namespace nolva::client::room::error
