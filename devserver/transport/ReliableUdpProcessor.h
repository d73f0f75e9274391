// The maker of the reliable-UDP message transport that the room port and the multi-port acceptor listen
// on. Like the kit's TCP maker, it starts the socket layer once per process before the first socket.
#pragma once

#include "net/channel/RUDPSettings.h"
#include "net/message/MessageChannelProcessor.h"

#include <memory>

namespace nolva::devserver
{

std::unique_ptr<net::message::MessageChannelProcessor>
MakeReliableUdpProcessor(const net::channel::RUDPSettings& settings);

} // namespace nolva::devserver
