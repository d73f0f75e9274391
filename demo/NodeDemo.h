// The node part of the demo: through the master server a client lists the room servers (nodes), a host
// makes a room on one of them, and a guest finds that room in the master's joinable search and joins it
// on its node.
#pragma once

#include "devserver/DevServer.h"

#include <memory>
#include <string>

namespace nolva::demo
{

// Runs on the caller's thread, pumping the server as it goes; 0 on success, 1 after a printed failure.
int RunNodeDemo(const std::shared_ptr<devserver::DevServer>& server, const std::string& applicationId);

} // namespace nolva::demo
