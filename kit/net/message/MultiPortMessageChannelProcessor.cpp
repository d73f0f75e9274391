#include "net/message/MultiPortMessageChannelProcessor.h"

#include "net/message/DefaultMessageChannel.h"
#include "net/message/DefaultServerMessageChannel.h"
#include "net/message/ProcessorFactory.h"

namespace nolva::net::message
{

MultiPortMessageChannelProcessor::MultiPortMessageChannelProcessor()
    : MultiPortMessageChannelProcessor(SocketProcessorFactory(kProtocolMultiPort))
{
}

MultiPortMessageChannelProcessor::MultiPortMessageChannelProcessor(
    std::unique_ptr<channel::SocketProcessor> socketProcessor)
    : m_socketProcessor(std::move(socketProcessor))
{
}

MultiPortMessageChannelProcessor::~MultiPortMessageChannelProcessor() { m_socketProcessor.reset(); }

std::shared_ptr<MessageChannel>
MultiPortMessageChannelProcessor::CreateChannel(const MessageChannelConfig& config,
                                                const std::shared_ptr<MessageChannelListener>& listener)
{
    auto channel =
        std::make_shared<DefaultMessageChannel>(std::make_shared<MessageChannelConfig>(config), nullptr);
    if (listener != nullptr)
    {
        channel->AddListener(listener);
    }
    const std::shared_ptr<DefaultMessageChannel::Adapter>& adapter = channel->GetAdapter();
    adapter->Wire(m_socketProcessor, channel);
    if (m_socketProcessor != nullptr)
    {
        channel->SetSocketChannel(m_socketProcessor->CreateChannel(config, adapter));
    }
    return channel;
}

std::shared_ptr<ServerMessageChannel> MultiPortMessageChannelProcessor::CreateServerChannel(
    const ServerMessageChannelConfig& config, const std::shared_ptr<ServerMessageChannelListener>& listener)
{
    auto server = std::make_shared<DefaultServerMessageChannel>();
    auto copy = std::make_shared<ServerMessageChannelConfig>();
    copy->m_host = config.m_host;
    copy->m_port = config.m_port;
    copy->m_channelConfig = config.m_channelConfig;
    server->SetConfig(std::move(copy));
    if (listener != nullptr)
    {
        server->AddListener(listener);
    }
    server->GetAdapter()->SetServer(server);
    if (m_socketProcessor != nullptr)
    {
        server->SetServerSocketChannel(m_socketProcessor->CreateServerChannel(config, server->GetAdapter()));
    }
    return server;
}

void MultiPortMessageChannelProcessor::Process()
{
    if (m_socketProcessor != nullptr)
    {
        const std::shared_ptr<channel::SocketProcessor> socketProcessor = m_socketProcessor;
        socketProcessor->Process();
    }
}

} // namespace nolva::net::message
