// The names and sentences of an area's error codes, made from the one list that also makes the area's enum:
// the list is a macro LIST(X) that calls X(name, code, sentence) once per code, in ascending order. The
// transport's codes and the client's error formatters use it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// X for an area's list: one enumerator "name = code,".
#define NOLVA_ERROR_ENUMERATOR(name, code, sentence) name = code,

namespace nolva::net::util
{

struct ErrorTableEntry
{
    std::int32_t code;
    const char* name;
    const char* sentence;
};

// One row per code, keyed by its code; a range with holes has no rows for them.
template <std::size_t N>
class ErrorTable
{
public:
    constexpr explicit ErrorTable(const std::array<ErrorTableEntry, N>& rows) : m_rows(rows) {}

    // The lookup relies on it: every definition checks it with a static_assert.
    constexpr bool IsStrictlyAscending() const
    {
        for (std::size_t i = 1; i < N; ++i)
        {
            if (m_rows[i - 1].code >= m_rows[i].code)
            {
                return false;
            }
        }
        return true;
    }

    constexpr const ErrorTableEntry* Find(std::int32_t code) const
    {
        const auto* row = std::lower_bound(m_rows.begin(), m_rows.end(), code,
                                           [](const ErrorTableEntry& entry, std::int32_t wanted)
                                           { return entry.code < wanted; });
        return row != m_rows.end() && row->code == code ? row : nullptr;
    }

    // Null for a code without a row.
    constexpr const char* GetName(std::int32_t code) const
    {
        const ErrorTableEntry* entry = Find(code);
        return entry != nullptr ? entry->name : nullptr;
    }

    // "Unknown error: " and the code for a code without a row.
    std::string GetMessage(std::int32_t code) const
    {
        const ErrorTableEntry* entry = Find(code);
        return entry != nullptr ? std::string(entry->sentence) : "Unknown error: " + std::to_string(code);
    }

    constexpr const std::array<ErrorTableEntry, N>& GetRows() const { return m_rows; }

private:
    std::array<ErrorTableEntry, N> m_rows;
};

template <std::size_t N>
ErrorTable(const std::array<ErrorTableEntry, N>&) -> ErrorTable<N>;

} // namespace nolva::net::util
