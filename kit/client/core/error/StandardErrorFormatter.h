// Names and sentences of the standard error codes 0 to 11. The global formatter list holds one from the
// start, so these codes have names before any client exists.
#pragma once

#include "client/core/error/ErrorFormatter.h"

namespace nolva::client::core::error
{

class StandardErrorFormatter : public ErrorFormatter
{
public:
    const char* GetErrorCodeName(std::int32_t code) const override;
    std::string GetErrorMessage(std::int32_t code) const override;
};

} // namespace nolva::client::core::error
