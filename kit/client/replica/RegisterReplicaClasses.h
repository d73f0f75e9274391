// The registration step of the replica service: the core classes, the replica model and messages, and the
// replica error formatter. It may run again without effect.
#pragma once

namespace nolva::client::replica
{

// Game thread, before any connection reads; takes no lock.
void RegisterReplicaClasses();

} // namespace nolva::client::replica
