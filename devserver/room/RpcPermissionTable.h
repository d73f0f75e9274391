// The room service's RPC permission table as a person writes it: one `name-or-hash kind` a line, the
// procedure by the name the kit hashes or by that hash, and its permission kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace nolva::devserver
{

// Bytes of a permission table file at most (1 MiB). The table is the operator's, but a wrong path (a
// device, a growing log) must not be read without end.
inline constexpr std::size_t kMaxRpcPermissionFileBytes = 1024 * 1024;

// The hash the kit gives a procedure of this name: SuperFastHash of its UTF-8 bytes.
std::int32_t RpcProcedureHash(std::string_view name);

// Adds the table's lines to kinds: on each a procedure and a kind, separated by blanks; blank lines and
// lines starting with '#' are skipped. A procedure that starts with a digit or '-' is a hash (a signed
// 32-bit number), any other a name; a kind is 0 to 4 or its name (Anyone, ToRoomOwner, FromRoomOwner,
// ToObjectOwner, FromObjectOwner). False at the first bad line (not two fields, a hash out of range, an
// unknown kind, a procedure already in kinds), with error naming it by its number and text; kinds is then
// as it was.
bool ParseRpcPermissionTable(std::string_view text, std::map<std::int32_t, std::int32_t>& kinds,
                             std::string& error);

} // namespace nolva::devserver
