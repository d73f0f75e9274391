// The only listener of each inner channel of a reconnectable channel: passes the inner channel's connect,
// message and error notifications on to the reconnectable channel's listeners, naming that channel.
#pragma once

#include "net/message/MessageChannelListener.h"

#include <memory>

namespace nolva::client::core::connection
{

class ReconnectableMessageChannel;

class ReconnectableMessageChannelListener : public net::message::MessageChannelListener
{
public:
    explicit ReconnectableMessageChannelListener(std::weak_ptr<ReconnectableMessageChannel> channel)
        : m_channel(std::move(channel))
    {
    }

    void OnConnect(const net::message::MessageChannelEvent& event) override;
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override;
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    // Passes nothing on: the channel stays unconnected until something asks for a reconnection. A close
    // during the handshake asks for one itself, as a failed handshake does: nothing else would ever end it.
    void OnClose(const net::message::MessageChannelEvent& event) override;
    // Before the inner channel connected (or after it closed) the error also asks for a reconnection.
    void OnError(const net::message::MessageChannelErrorEvent& event) override;
    void OnDetach() override {}

    bool IsConnected() const { return m_connected; }

private:
    // The channel when this listener still belongs to its current inner channel.
    std::shared_ptr<ReconnectableMessageChannel> CurrentChannel() const;

    std::weak_ptr<ReconnectableMessageChannel> m_channel;
    bool m_connected = false;
};

} // namespace nolva::client::core::connection
