// The accepting message channel: it listens through a server socket channel and gives every accepted
// connection a DefaultMessageChannel of its own, whose listeners come from this channel's listeners. The
// Adapter holds the server channel alive from creation until the server socket channel lets go of it
// (after a close), so a server ends only through Close.
#pragma once

#include "net/channel/ServerSocketChannel.h"
#include "net/channel/ServerSocketChannelListener.h"
#include "net/message/AbstractServerMessageChannel.h"
#include "net/message/MessageChannelConfig.h"

#include <memory>

namespace nolva::net::message
{

class DefaultServerMessageChannel : public AbstractServerMessageChannel,
                                    public std::enable_shared_from_this<DefaultServerMessageChannel>
{
public:
    class Adapter;

    DefaultServerMessageChannel();
    ~DefaultServerMessageChannel() override = default;
    DefaultServerMessageChannel(const DefaultServerMessageChannel&) = delete;
    DefaultServerMessageChannel& operator=(const DefaultServerMessageChannel&) = delete;

    bool IsConnected() const override;
    const socket::Address& GetLocalAddress() const override;
    const socket::Address& GetRemoteAddress() const override;
    // Closes the server socket channel; OnClose and OnDetach follow at the next Process.
    void Close() override;

    const std::shared_ptr<channel::ServerSocketChannel>& GetServerSocketChannel() const
    {
        return m_serverSocketChannel;
    }
    void SetServerSocketChannel(std::shared_ptr<channel::ServerSocketChannel> serverSocketChannel)
    {
        m_serverSocketChannel = std::move(serverSocketChannel);
    }
    const std::shared_ptr<Adapter>& GetAdapter() const { return m_adapter; }

    // The configuration of accepted channels as a message-channel configuration (made once from the server
    // configuration's channel configuration).
    std::shared_ptr<MessageChannelConfig> GetChannelConfig();

private:
    std::shared_ptr<channel::ServerSocketChannel> m_serverSocketChannel;
    std::shared_ptr<Adapter> m_adapter;
    std::shared_ptr<MessageChannelConfig> m_channelConfig;
};

class DefaultServerMessageChannel::Adapter : public channel::ServerSocketChannelListener
{
public:
    Adapter() = default;

    void SetServer(std::shared_ptr<DefaultServerMessageChannel> server) { m_server = std::move(server); }
    const std::shared_ptr<DefaultServerMessageChannel>& GetServer() const { return m_server; }

    std::shared_ptr<channel::SocketChannelListener> CreateChannelListener() override;
    void OnListen(const channel::ServerSocketChannelEvent& event) override;
    void OnAccept(const channel::ServerSocketChannelAcceptEvent& event) override;
    void OnClose(const channel::ServerSocketChannelEvent& event) override;
    void OnError(const channel::ServerSocketChannelErrorEvent& event) override;
    void OnDetach() override;

private:
    std::shared_ptr<DefaultServerMessageChannel> m_server;
};

} // namespace nolva::net::message
