// The message-channel processor of the multi-port transport: message channels and server channels as the
// default processor makes them, over a multi-port socket processor whose Process also runs the heartbeats.
#pragma once

#include "net/channel/SocketProcessor.h"
#include "net/message/MessageChannelProcessor.h"

#include <memory>

namespace nolva::net::message
{

class MultiPortMessageChannelProcessor : public MessageChannelProcessor
{
public:
    // Over a multi-port socket processor with default settings.
    MultiPortMessageChannelProcessor();
    // Over the given socket processor, which it owns from now on (tests pass one on a manual clock).
    explicit MultiPortMessageChannelProcessor(std::unique_ptr<channel::SocketProcessor> socketProcessor);
    ~MultiPortMessageChannelProcessor() override;

    std::shared_ptr<MessageChannel>
    CreateChannel(const MessageChannelConfig& config,
                  const std::shared_ptr<MessageChannelListener>& listener) override;
    std::shared_ptr<ServerMessageChannel>
    CreateServerChannel(const ServerMessageChannelConfig& config,
                        const std::shared_ptr<ServerMessageChannelListener>& listener) override;
    // Processes the socket processor, when there is one.
    void Process() override;

    const std::shared_ptr<channel::SocketProcessor>& GetSocketProcessor() const { return m_socketProcessor; }

private:
    std::shared_ptr<channel::SocketProcessor> m_socketProcessor;
};

} // namespace nolva::net::message
