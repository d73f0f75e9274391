/*
 * Translates events of one inner channel into events of the reconnectable channel that wraps it.
 * Each handler first asks CurrentChannel whether this listener still belongs to the channel's
 * present connection, and drops the event if not. A connect is told to the listeners first and
 * then starts the handshake or the flush; closes and errors may set the reconnection flag, which
 * the processor reads later.
 */
#include "client/core/connection/ReconnectableMessageChannelListener.h"

#include "client/core/connection/ConnectionLog.h"
#include "client/core/connection/ReconnectableMessageChannel.h"
#include "client/core/error/ErrorFormatterList.h"
#include "net/logging/Logger.h"

namespace nolva::client::core::connection
{

std::shared_ptr<ReconnectableMessageChannel> ReconnectableMessageChannelListener::CurrentChannel() const
{
    std::shared_ptr<ReconnectableMessageChannel> channel = m_channel.lock();
    // The weak pointer fails once the channel is destroyed; the second test fails once the inner
    // channel was detached or replaced.
    if (channel == nullptr || !channel->IsCurrentListener(this))
    {
        return nullptr;
    }
    return channel;
}

void ReconnectableMessageChannelListener::OnConnect(const net::message::MessageChannelEvent&)
{
    NOLVA_LOG_DEBUG(ConnectionLogger(), "OnConnect");
    m_connected = true;
    const std::shared_ptr<ReconnectableMessageChannel> channel = CurrentChannel();
    if (channel == nullptr)
    {
        return;
    }
    const std::shared_ptr<net::message::MessageChannel> self = channel;
    // GetListeners returns a copy, so callbacks may change the list. They run before the handshake
    // starts, but m_handshaking is already set if there is one, so what they send now is queued
    // unless the filter passes it.
    for (const auto& listener : channel->GetListeners())
    {
        listener->OnConnect({self});
    }
    // A listener may have closed or replaced the inner channel meanwhile.
    if (channel->IsCurrentListener(this))
    {
        channel->OnInnerConnect();
    }
}

void ReconnectableMessageChannelListener::OnMessage(const net::message::MessageChannelMessageEvent& event)
{
    NOLVA_LOG_TRACE(ConnectionLogger(), "OnMessage " << MessageName(event.message));
    const std::shared_ptr<ReconnectableMessageChannel> channel = CurrentChannel();
    if (channel == nullptr)
    {
        return;
    }
    const std::shared_ptr<net::message::MessageChannel> self = channel;
    for (const auto& listener : channel->GetListeners())
    {
        listener->OnMessage({self, event.message, event.length});
    }
}

void ReconnectableMessageChannelListener::OnClose(const net::message::MessageChannelEvent&)
{
    NOLVA_LOG_DEBUG(ConnectionLogger(), "OnClose");
    m_connected = false;
    const std::shared_ptr<ReconnectableMessageChannel> channel = CurrentChannel();
    // The closed inner channel stays attached; Reconnect closes and replaces it later.
    if (channel != nullptr && channel->m_handshaking)
    {
        channel->m_reconnectRequested = true;
    }
}

void ReconnectableMessageChannelListener::OnError(const net::message::MessageChannelErrorEvent& event)
{
    NOLVA_LOG_DEBUG(ConnectionLogger(), "OnError " << error::GetErrorCodeName(event.code));
    const std::shared_ptr<ReconnectableMessageChannel> channel = CurrentChannel();
    if (channel == nullptr)
    {
        return;
    }
    // An error on a live connection is just passed on. The request is a flag, so several errors
    // before the next processor pass cost one attempt.
    if (!m_connected)
    {
        channel->m_reconnectRequested = true;
    }
    const std::shared_ptr<net::message::MessageChannel> self = channel;
    for (const auto& listener : channel->GetListeners())
    {
        listener->OnError({self, event.code});
    }
}

} // namespace nolva::client::core::connection
