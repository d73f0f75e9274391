// The registration entry of the match services: the core, node and room registrations, then the node and
// match-room models and messages. Each step may run again without effect.
#pragma once

namespace nolva::client::match
{

// Game thread, before any connection reads; takes no lock.
void RegisterMatchClasses();

} // namespace nolva::client::match
