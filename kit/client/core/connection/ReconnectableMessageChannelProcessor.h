// Makes reconnectable message channels over an inner message-channel processor (TCP for the master
// server) and reconnects them when they ask for it, at most one step per channel per Process.
#pragma once

#include "client/core/connection/ReconnectableMessageChannel.h"
#include "net/message/MessageChannelProcessor.h"

#include <memory>
#include <vector>

namespace nolva::client::core::connection
{

// Single-threaded: every call, and every notification of its channels, runs on the thread that calls
// Process. It never keeps a channel alive: a channel dropped by its owner leaves the list at the next pass.
class ReconnectableMessageChannelProcessor : public net::message::MessageChannelProcessor
{
public:
    // Owns the inner processor; a null one makes every CreateChannel return null.
    explicit ReconnectableMessageChannelProcessor(
        std::unique_ptr<net::message::MessageChannelProcessor> processor);
    ~ReconnectableMessageChannelProcessor() override;

    // A channel without a handshake.
    std::shared_ptr<net::message::MessageChannel>
    CreateChannel(const net::message::MessageChannelConfig& config,
                  const std::shared_ptr<net::message::MessageChannelListener>& listener) override;
    // Not wrapped.
    std::shared_ptr<net::message::ServerMessageChannel>
    CreateServerChannel(const net::message::ServerMessageChannelConfig& config,
                        const std::shared_ptr<net::message::ServerMessageChannelListener>& listener) override;
    // Reconnects the channels that asked for it, then processes the inner processor.
    void Process() override;

    std::shared_ptr<net::message::MessageChannel>
    CreateChannel(const net::message::MessageChannelConfig& config,
                  const std::shared_ptr<net::message::MessageChannelListener>& listener,
                  HandshakePair handshake);

    std::size_t GetChannelCount() const { return m_channels.size(); }

private:
    // Opens a new inner channel, or gives up after the last attempt.
    void Reconnect(const std::shared_ptr<ReconnectableMessageChannel>& channel);
    // Starts the handshake phase (if the channel has one) and attaches a fresh inner channel and listener.
    void OpenInner(const std::shared_ptr<ReconnectableMessageChannel>& channel);

    std::unique_ptr<net::message::MessageChannelProcessor> m_processor;
    std::vector<std::weak_ptr<ReconnectableMessageChannel>> m_channels;
    HandshakePair m_defaultHandshake;
};

} // namespace nolva::client::core::connection
