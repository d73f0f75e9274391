// The registration entry of the match-room service: the core and room registrations, then the match-room
// models and messages. Each step may run again without effect.
#pragma once

namespace nolva::client::match
{

// Game thread, before any connection reads; takes no lock.
void RegisterMatchClasses();

} // namespace nolva::client::match
