// The registration step of the in-game client: the match-room classes (with the core, node and room ones),
// the replica classes, then the remote procedure call message. It may run again without effect.
#pragma once

namespace nolva::client::ingame::network
{

// Game thread, before any connection reads; takes no lock.
void RegisterIngameClasses();

} // namespace nolva::client::ingame::network
