/*
 * Appends the core's own formatters to the global list; a repeated call builds two objects and
 * drops them, because the list matches by class.
 */
#include "client/core/error/CoreErrorFormatters.h"

#include "client/core/auth/error/AuthErrorFormatter.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/core/session/error/SessionErrorFormatter.h"

#include <memory>

namespace nolva::client::core::error
{

void RegisterCoreErrorFormatters()
{
    RegisterErrorFormatterOnce(std::make_shared<auth::error::AuthErrorFormatter>());
    RegisterErrorFormatterOnce(std::make_shared<session::error::SessionErrorFormatter>());
}

} // namespace nolva::client::core::error
