// Why the record store refused a request: a standard error code for the answer and a short text for the
// log line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace nolva::devserver::store
{

struct StoreError
{
    // 0 when nothing failed; otherwise one of the standard error codes 0 to 11.
    std::int32_t code = 0;
    std::string detail;

    bool Failed() const { return code != 0; }
};

// Shorthand for the refusals the store and its condition plans return.
inline StoreError Fail(std::int32_t code, std::string detail) { return {code, std::move(detail)}; }

} // namespace nolva::devserver::store
