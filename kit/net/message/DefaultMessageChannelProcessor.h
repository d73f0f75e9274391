// The message-channel processor over any one socket processor: it makes DefaultMessageChannels on that
// processor's socket channels and drives them with its Process. It keeps no list of its channels; they reach
// the socket processor only weakly, so a retry due after the processor is gone opens nothing.
#pragma once

#include "net/channel/SocketProcessor.h"
#include "net/message/MessageChannelProcessor.h"

#include <memory>

namespace nolva::net::message
{

class DefaultMessageChannelProcessor : public MessageChannelProcessor
{
public:
    // Over a TCP (completion-port) socket processor.
    DefaultMessageChannelProcessor();
    // Over the given socket processor, which it owns from now on.
    explicit DefaultMessageChannelProcessor(std::unique_ptr<channel::SocketProcessor> socketProcessor);
    ~DefaultMessageChannelProcessor() override;

    std::shared_ptr<MessageChannel>
    CreateChannel(const MessageChannelConfig& config,
                  const std::shared_ptr<MessageChannelListener>& listener) override;
    std::shared_ptr<ServerMessageChannel>
    CreateServerChannel(const ServerMessageChannelConfig& config,
                        const std::shared_ptr<ServerMessageChannelListener>& listener) override;
    void Process() override;

    const std::shared_ptr<channel::SocketProcessor>& GetSocketProcessor() const { return m_socketProcessor; }

private:
    std::shared_ptr<channel::SocketProcessor> m_socketProcessor;
};

} // namespace nolva::net::message
