/*
 * Picks the transport by protocol number. The multi-port case leaves the socket processor to its
 * own constructor, which calls back into the socket-processor maker, so both paths pass the
 * start-up guard.
 */
#include "net/message/ProcessorFactory.h"

#include "net/channel/IOCPSocketProcessor.h"
#include "net/channel/MultiPortSocketProcessor.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/message/MultiPortMessageChannelProcessor.h"
#include "net/socket/WinsockGuard.h"

namespace nolva::net::message
{

std::unique_ptr<channel::SocketProcessor> SocketProcessorFactory(std::int32_t protocol)
{
    // Runs before the switch so that Winsock is started before a socket processor is constructed.
    socket::WinsockGuard::GetProcessGuard();
    switch (protocol)
    {
    case kProtocolReliableUdp: return std::make_unique<channel::RUDPSocketProcessor>();
    case kProtocolMultiPort: return std::make_unique<channel::MultiPortSocketProcessor>();
    // Unknown numbers land here too: 7 gives the same processor as 0.
    default: return std::make_unique<channel::IOCPSocketProcessor>();
    }
}

std::unique_ptr<MessageChannelProcessor> MessageChannelProcessorFactory(std::int32_t protocol)
{
    if (protocol == kProtocolMultiPort)
    {
        return std::make_unique<MultiPortMessageChannelProcessor>();
    }
    return std::make_unique<DefaultMessageChannelProcessor>(SocketProcessorFactory(protocol));
}

} // namespace nolva::net::message
