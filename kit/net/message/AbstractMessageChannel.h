// The state every message channel shares: listeners, configuration, the socket channel in use, the accepting
// server channel and the attachment. The connection state and addresses are those of the socket channel.
#pragma once

#include "net/message/MessageChannel.h"

#include <memory>

namespace nolva::net::message
{

class AbstractMessageChannel : public MessageChannel
{
public:
    AbstractMessageChannel(std::shared_ptr<MessageChannelConfig> config,
                           std::shared_ptr<ServerMessageChannel> server);

    bool IsConnected() const override;
    const socket::Address& GetLocalAddress() const override;
    const socket::Address& GetRemoteAddress() const override;
    void Close() override;
    void* GetAttachment() const override { return m_attachment; }
    void SetAttachment(void* attachment) override { m_attachment = attachment; }

    MessageChannelConfig* GetConfig() override { return m_config.get(); }
    const std::shared_ptr<channel::SocketChannel>& GetSocketChannel() const override
    {
        return m_socketChannel;
    }
    const std::shared_ptr<ServerMessageChannel>& GetServerChannel() const override { return m_serverChannel; }
    MessageChannelListenerList GetListeners() const override { return m_listeners; }
    void AddListener(const std::shared_ptr<MessageChannelListener>& listener) override;
    void RemoveListener(const std::shared_ptr<MessageChannelListener>& listener) override;

    // Replaces the socket channel in use (the previous one is released).
    void SetSocketChannel(const std::shared_ptr<channel::SocketChannel>& socketChannel)
    {
        m_socketChannel = socketChannel;
    }
    void ClearListeners() { m_listeners.clear(); }

protected:
    MessageChannelListenerList m_listeners;
    std::shared_ptr<MessageChannelConfig> m_config;
    std::shared_ptr<channel::SocketChannel> m_socketChannel;
    std::shared_ptr<ServerMessageChannel> m_serverChannel;
    void* m_attachment = nullptr;
};

} // namespace nolva::net::message
