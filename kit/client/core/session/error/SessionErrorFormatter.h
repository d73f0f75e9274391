// Names and sentences of the session error codes 2000 and 2001; appended to the global formatter list by
// the core registration step.
#pragma once

#include "client/core/error/ErrorFormatter.h"

namespace nolva::client::core::session::error
{

class SessionErrorFormatter : public core::error::ErrorFormatter
{
public:
    const char* GetErrorCodeName(std::int32_t code) const override;
    std::string GetErrorMessage(std::int32_t code) const override;
};

} // namespace nolva::client::core::session::error
