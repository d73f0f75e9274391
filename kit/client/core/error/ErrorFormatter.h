// The interface through which an area of the kit names its error codes: a symbolic name for the logs and an
// English sentence. One formatter per range of codes; the global list asks them in turn.
#pragma once

#include <cstdint>
#include <string>

namespace nolva::client::core::error
{

class ErrorFormatter
{
public:
    virtual ~ErrorFormatter() = default;
    // A static NUL-terminated name ("AuthErrorCode::WrongCredentials"), or null for a code outside the
    // formatter's table.
    virtual const char* GetErrorCodeName(std::int32_t code) const = 0;
    // The sentence of a known code, otherwise "Unknown error: " and the code in signed decimal.
    virtual std::string GetErrorMessage(std::int32_t code) const = 0;
};

} // namespace nolva::client::core::error
