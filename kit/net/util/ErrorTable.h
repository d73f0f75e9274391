// The lookup of a contiguous range of error codes: one row (name and sentence) per code, from the first code
// of the range on. The transport's codes and the client's error formatters both use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nolva::net::util
{

struct ErrorTableEntry
{
    const char* name;
    const char* sentence;
};

template <std::size_t N>
struct ErrorTable
{
    std::int32_t firstCode;
    ErrorTableEntry entries[N];

    // Null when the code lies outside; the unsigned difference also rejects codes below the first.
    const ErrorTableEntry* Find(std::int32_t code) const
    {
        const auto index = static_cast<std::uint32_t>(static_cast<std::int64_t>(code) - firstCode);
        return index < N ? &entries[index] : nullptr;
    }

    const char* GetName(std::int32_t code) const
    {
        const ErrorTableEntry* entry = Find(code);
        return entry != nullptr ? entry->name : nullptr;
    }

    std::string GetMessage(std::int32_t code) const
    {
        const ErrorTableEntry* entry = Find(code);
        return entry != nullptr ? std::string(entry->sentence) : "Unknown error: " + std::to_string(code);
    }
};

} // namespace nolva::net::util
