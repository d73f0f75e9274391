// The makers that turn a protocol number into a processor: 1 reliable UDP, 2 multi-port (TCP handshake and
// heartbeat plus reliable UDP), every other number TCP on the completion port, so no number makes a maker
// fail. The first socket-processor maker called in the process starts the socket layer once.
#pragma once

#include "net/channel/SocketProcessor.h"
#include "net/message/MessageChannelProcessor.h"

#include <cstdint>
#include <memory>

namespace nolva::net::message
{

inline constexpr std::int32_t kProtocolTcp = 0;
inline constexpr std::int32_t kProtocolReliableUdp = 1;
inline constexpr std::int32_t kProtocolMultiPort = 2;

// 2: a MultiPortMessageChannelProcessor; otherwise a DefaultMessageChannelProcessor over the socket
// processor of that protocol.
std::unique_ptr<MessageChannelProcessor> MessageChannelProcessorFactory(std::int32_t protocol);
// 1: an RUDPSocketProcessor; 2: a MultiPortSocketProcessor; otherwise an IOCPSocketProcessor.
std::unique_ptr<channel::SocketProcessor> SocketProcessorFactory(std::int32_t protocol);

} // namespace nolva::net::message
