// The socket processor of the multi-port transport: it makes MultiPortSocketChannels, each a TCP message
// channel of its own TCP processor plus a reliable-UDP channel of its reliable-UDP processor, and drives
// both together with the executor that runs the channels' heartbeats. One Process polls the executor
// first, then the TCP processor, then the reliable-UDP processor.
#pragma once

#include "net/channel/RUDPSettings.h"
#include "net/channel/SocketProcessor.h"
#include "net/message/MessageChannelProcessor.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <memory>

namespace nolva::net::channel
{

class MultiPortSocketProcessor final : public SocketProcessor
{
public:
    // Registers the PortMessage class, makes a reliable-UDP processor with default settings and the executor.
    MultiPortSocketProcessor();
    // The same with these reliable-UDP settings; their clock also drives the executor (tests).
    explicit MultiPortSocketProcessor(const RUDPSettings& settings);
    ~MultiPortSocketProcessor() override;
    MultiPortSocketProcessor(const MultiPortSocketProcessor&) = delete;
    MultiPortSocketProcessor& operator=(const MultiPortSocketProcessor&) = delete;

    // A multi-port channel that starts its TCP connect at the next Process (the TCP processor is made on
    // the first call).
    std::shared_ptr<SocketChannel>
    CreateChannel(const SocketChannelConfig& config,
                  const std::shared_ptr<SocketChannelListener>& listener) override;
    // A reliable-UDP server channel.
    std::shared_ptr<ServerSocketChannel>
    CreateServerChannel(const ServerSocketChannelConfig& config,
                        const std::shared_ptr<ServerSocketChannelListener>& listener) override;
    void Process() override;
    void Stop() override;

    message::MessageChannelProcessor* GetTcpProcessor() const { return m_tcpProcessor.get(); }
    const std::shared_ptr<SocketProcessor>& GetUdpProcessor() const { return m_udpProcessor; }
    const std::shared_ptr<util::concurrent::DefaultScheduledExecutor>& GetExecutor() const
    {
        return m_executor;
    }

private:
    std::unique_ptr<message::MessageChannelProcessor> m_tcpProcessor;
    std::shared_ptr<SocketProcessor> m_udpProcessor;
    std::shared_ptr<util::concurrent::DefaultScheduledExecutor> m_executor;
};

} // namespace nolva::net::channel
