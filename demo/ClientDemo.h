// The in-game client part of the demo: against a development server with its HTTP session endpoint on
// https (a self-signed certificate the client is told to trust), an application-id client creates a room
// and an access-token client finds it through the master and joins it (JoinRandomNodeRoom), both through
// NolvaClient.
#pragma once

#include <cstdint>
#include <string>

namespace nolva::demo
{

// Starts its own server, which accepts applicationId and a fresh access token, runs on the caller's thread
// and stops the server before returning; 0 on success, 1 after a printed failure.
int RunClientDemo(std::int32_t protocol, const std::string& applicationId);

} // namespace nolva::demo
