// Names and sentences of the authentication error codes 1000 to 1016; appended to the global formatter
// list by the core registration step.
#pragma once

#include "client/core/error/ErrorFormatter.h"

namespace nolva::client::core::auth::error
{

class AuthErrorFormatter : public core::error::ErrorFormatter
{
public:
    const char* GetErrorCodeName(std::int32_t code) const override;
    std::string GetErrorMessage(std::int32_t code) const override;
};

} // namespace nolva::client::core::auth::error
