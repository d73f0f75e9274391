// The makers of the TCP transport. The first call of a socket-processor maker in the process starts the
// socket layer once (the process-wide start-up guard, cleaned up at exit).
#pragma once

#include "net/channel/SocketProcessor.h"
#include "net/message/MessageChannelProcessor.h"

#include <memory>

namespace nolva::net::message
{

// A DefaultMessageChannelProcessor over a completion-port socket processor.
std::unique_ptr<MessageChannelProcessor> TcpMessageChannelProcessorFactory();
// A completion-port socket processor.
std::unique_ptr<channel::SocketProcessor> TcpSocketProcessorFactory();

} // namespace nolva::net::message
