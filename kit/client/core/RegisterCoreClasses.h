// Makes the client core's wire classes known to the class registry before the first message arrives, and
// adds the authentication and session error names. Each feature area's registration step starts with it.
#pragma once

namespace nolva::client::core
{

// Registers the query, CRUD, node description, authentication, session, clock and identifier classes (with
// their bases and property types) and the core error formatters. Any number of calls, on the game thread;
// a repeated call creates, registers and appends nothing.
void RegisterCoreClasses();

} // namespace nolva::client::core
