/*
 * Layers the default message channel processor over a reliable-UDP socket processor built from the
 * given settings; the outer object owns the inner, the caller the outer.
 */
#include "devserver/transport/ReliableUdpProcessor.h"

#include "net/channel/RUDPSocketProcessor.h"
#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/socket/WinsockGuard.h"

namespace nolva::devserver
{

std::unique_ptr<net::message::MessageChannelProcessor>
MakeReliableUdpProcessor(const net::channel::RUDPSettings& settings)
{
    net::socket::WinsockGuard::GetProcessGuard();
    return std::make_unique<net::message::DefaultMessageChannelProcessor>(
        std::make_unique<net::channel::RUDPSocketProcessor>(settings));
}

} // namespace nolva::devserver
