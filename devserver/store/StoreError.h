// Why the record store refused a request: a standard error code for the answer and a short text for the
// log line.
#pragma once

#include <cstdint>
#include <string>

namespace nolva::devserver::store
{

struct StoreError
{
    // 0 when nothing failed; otherwise one of the standard error codes 0 to 11.
    std::int32_t code = 0;
    std::string detail;

    bool Failed() const { return code != 0; }
};

} // namespace nolva::devserver::store
