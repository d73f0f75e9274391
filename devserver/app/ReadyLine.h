// The one line nolva-devserver prints on stdout once every listener listens, for a launcher to read the
// addresses it got (every port may be chosen by the system):
//   ready master=HOST:PORT tcp=HOST:PORT rudp=HOST:PORT multiport=HOST:PORT auth=URL
// One field per listener that runs, in that order, space-separated; tcp, rudp and multiport are the nodes
// the master lists (multiport: its TCP handshake port); auth is the HTTP session endpoint's URL. An IPv6
// host is written in brackets ("[::1]:9123"). Nothing else on stdout starts with "ready ".
#pragma once

#include "devserver/DevServer.h"

#include <string>

namespace nolva::devserver
{

inline constexpr const char* kReadyLinePrefix = "ready ";

// The line for a started server, without its newline.
std::string ReadyLine(const DevServer& server);

} // namespace nolva::devserver
