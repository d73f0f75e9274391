/*
 * Builds the TCP transport without naming the other processors. The message-channel maker goes
 * through the socket-processor maker, so the Winsock guard is in place before either object
 * exists.
 */
#include "net/message/TcpProcessorFactory.h"

#include "net/channel/IOCPSocketProcessor.h"
#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/socket/WinsockGuard.h"

namespace nolva::net::message
{

std::unique_ptr<channel::SocketProcessor> TcpSocketProcessorFactory()
{
    socket::WinsockGuard::GetProcessGuard();
    return std::make_unique<channel::IOCPSocketProcessor>();
}

std::unique_ptr<MessageChannelProcessor> TcpMessageChannelProcessorFactory()
{
    return std::make_unique<DefaultMessageChannelProcessor>(TcpSocketProcessorFactory());
}

} // namespace nolva::net::message
