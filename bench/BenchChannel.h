// A message channel for the benchmarks that run without sockets: always connected, no listeners, no
// socket; the derived channel says what Send does with a message.
#pragma once

#include "net/message/MessageChannel.h"

#include <memory>

namespace nolva::bench
{

// Answers the channel interface from default-constructed members, so a benchmark can run the send
// path with no connection behind it. One-argument sends funnel into the two-argument overload,
// which a derived class supplies; closing, attaching and listening leave no state behind.
class BenchChannel : public net::message::MessageChannel
{
public:
    bool IsConnected() const override { return true; }
    const net::socket::Address& GetLocalAddress() const override { return m_address; }
    const net::socket::Address& GetRemoteAddress() const override { return m_address; }
    // IsConnected stays true afterwards, so a loop that waits for a disconnect would not end.
    void Close() override {}
    void* GetAttachment() const override { return nullptr; }
    void SetAttachment(void*) override {}
    // The one member callers can change: edits through this pointer last as long as the channel.
    net::message::MessageChannelConfig* GetConfig() override { return &m_config; }
    // The reference is to an empty pointer, so check it before dereferencing.
    const std::shared_ptr<net::channel::SocketChannel>& GetSocketChannel() const override { return m_socket; }
    const std::shared_ptr<net::message::ServerMessageChannel>& GetServerChannel() const override
    {
        return m_server;
    }
    net::message::MessageChannelListenerList GetListeners() const override { return {}; }
    void AddListener(const std::shared_ptr<net::message::MessageChannelListener>&) override {}
    void RemoveListener(const std::shared_ptr<net::message::MessageChannelListener>&) override {}
    using net::message::MessageChannel::Send;
    // The using-declaration above keeps the two-argument overload visible here; this override
    // would otherwise hide it.
    bool Send(const std::shared_ptr<net::object::Object>& message) override { return Send(message, true); }

private:
    net::socket::Address m_address;
    net::message::MessageChannelConfig m_config;
    std::shared_ptr<net::channel::SocketChannel> m_socket;
    std::shared_ptr<net::message::ServerMessageChannel> m_server;
};

} // namespace nolva::bench
