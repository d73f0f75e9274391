/*
 * Turns the text of a permission table into a map from procedure hash to permission kind. The text
 * is taken apart line by line into blank-separated fields; the first becomes a hash, read as a
 * number or computed from a name, and the second a kind. The pairs gather in a working copy that
 * replaces the caller's map once the whole text has been read, so a bad line leaves no half-read
 * table behind.
 */
#include "devserver/room/RpcPermissionTable.h"

#include "client/ingame/rpc/permission/RpcPermission.h"
#include "net/object/SuperFastHash.h"

#include <charconv>
#include <optional>
#include <vector>

namespace nolva::devserver
{

namespace
{

namespace kind = client::ingame::rpc::permission;

// A carriage return counts as blank, so that a table saved with CRLF line ends does not carry one
// into the kind.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size())
    {
        while (at < line.size() && Blank(line[at]))
        {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !Blank(line[at]))
        {
            ++at;
        }
        // Blanks at the end of the line leave start at its end and add nothing; so no field is
        // empty, which the parser's calls of front() rely on.
        if (at > start)
        {
            fields.push_back(line.substr(start, at - start));
        }
    }
    return fields;
}

std::optional<std::int32_t> Number(std::string_view text)
{
    std::int32_t value = 0;
    // from_chars takes a '-' but no '+' and stops at the first character that is no digit, hence
    // the test of end: "12x" reads 12 and is refused, as is 2147483648 for its range.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size())
    {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> Kind(std::string_view text)
{
    static constexpr std::pair<std::string_view, std::int32_t> kKinds[] = {
        {"Anyone", kind::Anyone},
        {"ToRoomOwner", kind::ToRoomOwner},
        {"FromRoomOwner", kind::FromRoomOwner},
        {"ToObjectOwner", kind::ToObjectOwner},
        {"FromObjectOwner", kind::FromObjectOwner},
    };
    for (const auto& [name, value] : kKinds)
    {
        if (text == name || text == std::to_string(value))
        {
            return value;
        }
    }
    return std::nullopt;
}

// The line as an error names it: its number and its text, cut to a length that reads on one line.
std::string LineName(std::size_t number, std::string_view line)
{
    constexpr std::size_t kShown = 80;
    std::string text(line.substr(0, kShown));
    if (line.size() > kShown)
    {
        text += "...";
    }
    return "line " + std::to_string(number) + " (\"" + text + "\")";
}

} // namespace

std::int32_t RpcProcedureHash(std::string_view name) { return net::object::SuperFastHash(std::string(name)); }

bool ParseRpcPermissionTable(std::string_view text, std::map<std::int32_t, std::int32_t>& kinds,
                             std::string& error)
{
    // The copy starts with the caller's entries, so a procedure given by an earlier call counts as
    // given twice.
    std::map<std::int32_t, std::int32_t> table = kinds;
    std::size_t number = 0;
    while (!text.empty())
    {
        const std::size_t newline = text.find('\n');
        // Without a last newline, find gives npos and substr takes the rest.
        const std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++number;
        const std::vector<std::string_view> fields = Fields(line);
        if (fields.empty() || fields.front().front() == '#')
        {
            continue;
        }
        if (fields.size() != 2)
        {
            error = LineName(number, line) + " is not one procedure and one kind";
            return false;
        }
        const std::string_view procedure = fields[0];
        const bool byHash =
            procedure.front() == '-' || (procedure.front() >= '0' && procedure.front() <= '9');
        const std::optional<std::int32_t> hash = byHash ? Number(procedure) : RpcProcedureHash(procedure);
        if (!hash)
        {
            error = LineName(number, line) + ": a hash is a signed 32-bit number";
            return false;
        }
        const std::optional<std::int32_t> procedureKind = Kind(fields[1]);
        if (!procedureKind)
        {
            error =
                LineName(number, line) +
                ": the kind is 0 to 4 (Anyone, ToRoomOwner, FromRoomOwner, ToObjectOwner, FromObjectOwner)";
            return false;
        }
        // emplace keeps the first entry; a name and its own hash fall on the same key here.
        if (!table.emplace(*hash, *procedureKind).second)
        {
            error = LineName(number, line) + ": procedure hash " + std::to_string(*hash) + " is given twice";
            return false;
        }
    }
    kinds = std::move(table);
    return true;
}

} // namespace nolva::devserver
