// The listeners through which the development server hears its transports: one per server channel, one
// per accepted channel, and one for the multi-port acceptor. They reach the server and its connections
// weakly, so a transport never keeps the server alive.
#pragma once

#include "devserver/Connection.h"
#include "devserver/transport/MultiPortAcceptorListener.h"
#include "net/message/ServerMessageChannelListener.h"

#include <memory>

namespace nolva::devserver
{

class DevServer;

std::shared_ptr<net::message::ServerMessageChannelListener>
MakeServerListener(std::weak_ptr<DevServer> server, Transport transport);
std::shared_ptr<MultiPortAcceptorListener> MakeMultiPortListener(std::weak_ptr<DevServer> server);

} // namespace nolva::devserver
