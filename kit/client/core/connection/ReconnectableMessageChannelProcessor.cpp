/*
 * Creates reconnectable channels and, on each Process call, reopens those that asked for it before
 * pumping the wrapped processor. Both the first connection and each later one go through
 * OpenInner, which builds a fresh inner channel and listener from the channel's stored
 * configuration. Channels are tracked by weak pointer, so the caller has to keep them alive.
 */
#include "client/core/connection/ReconnectableMessageChannelProcessor.h"

#include "client/core/connection/ReconnectableMessageChannelListener.h"

#include <utility>

namespace nolva::client::core::connection
{

ReconnectableMessageChannelProcessor::ReconnectableMessageChannelProcessor(
    std::unique_ptr<net::message::MessageChannelProcessor> processor)
    : m_processor(std::move(processor))
{
}

ReconnectableMessageChannelProcessor::~ReconnectableMessageChannelProcessor() = default;

std::shared_ptr<net::message::MessageChannel> ReconnectableMessageChannelProcessor::CreateChannel(
    const net::message::MessageChannelConfig& config,
    const std::shared_ptr<net::message::MessageChannelListener>& listener)
{
    // Passes a copy of the default handshake, so the overload can move from its parameter and
    // later channels still get the default.
    return CreateChannel(config, listener, m_defaultHandshake);
}

std::shared_ptr<net::message::ServerMessageChannel> ReconnectableMessageChannelProcessor::CreateServerChannel(
    const net::message::ServerMessageChannelConfig& config,
    const std::shared_ptr<net::message::ServerMessageChannelListener>& listener)
{
    // Server channels come straight from the wrapped processor and take no part in reconnection.
    return m_processor != nullptr ? m_processor->CreateServerChannel(config, listener) : nullptr;
}

std::shared_ptr<net::message::MessageChannel> ReconnectableMessageChannelProcessor::CreateChannel(
    const net::message::MessageChannelConfig& config,
    const std::shared_ptr<net::message::MessageChannelListener>& listener, HandshakePair handshake)
{
    if (m_processor == nullptr)
    {
        return nullptr;
    }
    auto channel = std::make_shared<ReconnectableMessageChannel>(config);
    if (handshake.handshake)
    {
        channel->m_handshake = std::move(handshake.handshake);
        channel->m_handshakeFilter = std::move(handshake.filter);
    }
    if (listener != nullptr)
    {
        channel->AddListener(listener);
    }
    OpenInner(channel);
    m_channels.push_back(channel);
    return channel;
}

void ReconnectableMessageChannelProcessor::Process()
{
    // Channels made during the pass wait for the next one.
    std::size_t toVisit = m_channels.size();
    std::size_t index = 0;
    while (toVisit-- > 0 && index < m_channels.size())
    {
        const std::shared_ptr<ReconnectableMessageChannel> channel = m_channels[index].lock();
        if (channel == nullptr)
        {
            // The index stays put, as the next entry slides into this place. With three entries
            // and the second expired, the pass visits index 0, erases at 1, then visits the former
            // third at 1.
            m_channels.erase(m_channels.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        if (channel->m_reconnectRequested)
        {
            Reconnect(channel);
        }
        ++index;
    }
    if (m_processor != nullptr)
    {
        // Runs after the reconnections, so inner channels opened above are already pumped in this
        // call.
        m_processor->Process();
    }
}

void ReconnectableMessageChannelProcessor::Reconnect(
    const std::shared_ptr<ReconnectableMessageChannel>& channel)
{
    // The give-up path leaves m_reconnectRequested set, so a given-up channel comes back here on
    // each pass.
    if (channel->m_givenUp)
    {
        return;
    }
    ++channel->m_reconnectAttempts;
    // The count is raised before the test: with the limit of 3, the first and second requests open
    // a new inner channel and the third gives up.
    if (channel->m_reconnectAttempts >= channel->m_maxReconnectAttempts)
    {
        channel->GiveUp();
        return;
    }
    if (channel->m_channel != nullptr)
    {
        // Closes the inner channel alone; the wrapper's own Close would tell its listeners OnClose
        // at each reconnection.
        channel->m_channel->Close();
    }
    OpenInner(channel);
    // Cleared last, because closing the old inner channel during a handshake can set the flag
    // again.
    channel->m_reconnectRequested = false;
}

void ReconnectableMessageChannelProcessor::OpenInner(
    const std::shared_ptr<ReconnectableMessageChannel>& channel)
{
    if (channel->m_handshake)
    {
        // Set before the inner channel exists, so no ordinary message can slip out between the
        // connect and the handshake.
        channel->m_handshaking = true;
    }
    auto innerListener = std::make_shared<ReconnectableMessageChannelListener>(channel);
    channel->AttachInner(m_processor->CreateChannel(*channel->GetConfig(), innerListener), innerListener);
}

} // namespace nolva::client::core::connection
