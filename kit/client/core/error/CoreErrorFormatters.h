// The formatters of the client core's own areas beyond the standard codes: authentication and session.
// The core registration step runs once per client; the formatters are appended once per process.
#pragma once

namespace nolva::client::core::error
{

// Appends an authentication and then a session formatter, unless they are already in the list.
void RegisterCoreErrorFormatters();

} // namespace nolva::client::core::error
