// The registration step of the node service: the core classes, the node-room search response and the node
// error formatter. It may run again without effect.
#pragma once

namespace nolva::client::node
{

// Game thread, before any connection reads; takes no lock.
void RegisterNodeClasses();

} // namespace nolva::client::node
