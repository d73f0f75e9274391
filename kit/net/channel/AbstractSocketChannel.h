// The part every socket channel shares above ChannelImpl: flags, the listener, the accepting server channel,
// the read and write buffers and the configuration, with the mark-write-cancel send protocol.
#pragma once

#include "net/buffer/ListBuffer.h"
#include "net/channel/SocketChannel.h"
#include "net/channel/SocketChannelConfig.h"
#include "net/channel/SocketChannelListener.h"

#include <cstdint>
#include <memory>

namespace nolva::net::channel
{

class ServerSocketChannel;

template <class Base>
class AbstractSocketChannel : public Base
{
public:
    static constexpr std::int32_t kSendInProgress = 1 << 0;
    static constexpr std::int32_t kCloseStarted = 1 << 1;

    SocketChannelConfig* GetConfig() override { return m_config.get(); }
    std::shared_ptr<SocketChannelListener> GetListener() override { return m_listener; }
    void SetListener(std::shared_ptr<SocketChannelListener> listener) override
    {
        m_listener = std::move(listener);
    }
    const std::shared_ptr<ServerSocketChannel>& GetServerChannel() override { return m_serverChannel; }
    buffer::ListBuffer* GetReadBuffer() override { return &m_readBuffer; }
    buffer::ListBuffer* GetWriteBuffer() override { return &m_writeBuffer; }
    bool BeginWrite() override
    {
        m_writeBuffer.MarkWriterIndex();
        return true;
    }
    bool CancelWrite() override { return m_writeBuffer.ResetWriterIndex(); }

    void SetConfig(std::shared_ptr<SocketChannelConfig> config) { m_config = std::move(config); }
    void SetServerChannel(std::shared_ptr<ServerSocketChannel> server)
    {
        m_serverChannel = std::move(server);
    }

    // The listener's OnDetach, after which the channel holds it no more. The reference is cleared first, so a
    // listener that sets itself again from OnDetach keeps its place.
    void ReleaseListener()
    {
        std::shared_ptr<SocketChannelListener> listener = std::move(m_listener);
        m_listener.reset();
        if (listener != nullptr)
        {
            listener->OnDetach();
        }
    }

protected:
    // Calls one listener slot with an event naming self (the derived channel, which has shared_from_this).
    // The listener reference is copied, since the listener may replace itself. Self is taken only when there
    // is a listener: a channel may still end during its own destruction, after its listener went, and
    // shared_from_this would throw there.
    template <class Self, class Event, class... Fields>
    void Notify(Self& self, void (SocketChannelListener::*slot)(const Event&), const Fields&... fields)
    {
        const std::shared_ptr<SocketChannelListener> listener = m_listener;
        if (listener != nullptr)
        {
            const std::shared_ptr<SocketChannel> channel = self.shared_from_this();
            ((*listener).*slot)(Event{channel, fields...});
        }
    }

    std::int32_t m_flags = 0;
    std::shared_ptr<SocketChannelListener> m_listener;
    std::shared_ptr<ServerSocketChannel> m_serverChannel;
    buffer::ListBuffer m_readBuffer;
    buffer::ListBuffer m_writeBuffer;
    std::shared_ptr<SocketChannelConfig> m_config;
};

} // namespace nolva::net::channel
