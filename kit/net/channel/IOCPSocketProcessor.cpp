/*
 * Puts the processor's public calls on top of one shared core. Each factory method builds a
 * channel, gives it its listener and its own configuration object, registers it with the core and
 * then queues its first operation; Process runs the core, which carries those operations out.
 */
#include "net/channel/IOCPSocketProcessor.h"

#include "net/channel/IOCPServerChannel.h"
#include "net/channel/IOCPSocketChannel.h"

namespace nolva::net::channel
{

IOCPSocketProcessor::IOCPSocketProcessor() : IOCPSocketProcessor(socket::SharedAddressResolver()) {}

IOCPSocketProcessor::IOCPSocketProcessor(std::shared_ptr<socket::AddressResolver> resolver)
    : m_core(std::make_shared<IOCPProcessorCore>(std::move(resolver)))
{
}

IOCPSocketProcessor::~IOCPSocketProcessor() = default;

std::shared_ptr<SocketChannel>
IOCPSocketProcessor::CreateChannel(const SocketChannelConfig& config,
                                   const std::shared_ptr<SocketChannelListener>& listener)
{
    auto channel = std::make_shared<IOCPSocketChannel>(m_core);
    channel->SetListener(listener);
    channel->SetConfig(std::make_shared<SocketChannelConfig>(config));
    // Listener and configuration are in place before this point, because StartConnect queues work
    // that needs both. Tracking lets the core end the channel when the processor goes.
    m_core->Track(channel);
    channel->StartConnect();
    return channel;
}

std::shared_ptr<ServerSocketChannel>
IOCPSocketProcessor::CreateServerChannel(const ServerSocketChannelConfig& config,
                                         const std::shared_ptr<ServerSocketChannelListener>& listener)
{
    auto server = std::make_shared<IOCPServerChannel>(m_core);
    server->SetListener(listener);
    // Three fields are carried over by hand and the rest keep their defaults, so a field added to
    // the configuration needs a line here too.
    auto copy = std::make_shared<ServerSocketChannelConfig>();
    copy->m_host = config.m_host;
    copy->m_port = config.m_port;
    copy->m_channelConfig = config.m_channelConfig;
    server->SetConfig(std::move(copy));
    m_core->Track(server);
    server->StartListen();
    return server;
}

void IOCPSocketProcessor::Process()
{
    // A callback may destroy this processor; the core stays until the pass is over.
    const std::shared_ptr<IOCPProcessorCore> core = m_core;
    core->Process();
}

} // namespace nolva::net::channel
