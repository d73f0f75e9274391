// An in-memory message channel for the request tests: Send encodes through the real object stream and
// keeps the bytes; Deliver encodes an answer, decodes it again and hands the decoded object to the
// listeners, so that everything the dispatchers see has crossed the wire format.
#pragma once

#include "support/ClientWireBytes.h"

#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace nolva::client::core::test
{

class FakeMessageChannel final : public net::message::MessageChannel,
                                 public std::enable_shared_from_this<FakeMessageChannel>
{
public:
    struct Sent
    {
        Bytes bytes;
        bool reliable;
        // The object as given to Send, for tests that follow one request.
        std::shared_ptr<net::object::Object> message;
    };

    bool IsConnected() const override { return m_connected; }
    const net::socket::Address& GetLocalAddress() const override { return m_address; }
    const net::socket::Address& GetRemoteAddress() const override { return m_address; }
    void Close() override
    {
        m_connected = false;
        if (m_onClose)
        {
            m_onClose();
        }
    }
    void* GetAttachment() const override { return m_attachment; }
    void SetAttachment(void* attachment) override { m_attachment = attachment; }
    net::message::MessageChannelConfig* GetConfig() override { return &m_config; }
    const std::shared_ptr<net::channel::SocketChannel>& GetSocketChannel() const override
    {
        return m_socketChannel;
    }
    const std::shared_ptr<net::message::ServerMessageChannel>& GetServerChannel() const override
    {
        return m_serverChannel;
    }
    net::message::MessageChannelListenerList GetListeners() const override { return m_listeners; }
    void AddListener(const std::shared_ptr<net::message::MessageChannelListener>& listener) override
    {
        m_listeners.push_back(listener);
    }
    void RemoveListener(const std::shared_ptr<net::message::MessageChannelListener>& listener) override
    {
        std::erase(m_listeners, listener);
    }

    bool Send(const std::shared_ptr<net::object::Object>& message, bool reliable) override
    {
        m_sent.push_back({Encode(message), reliable, message});
        if (m_onSend)
        {
            m_onSend(message);
        }
        return m_sendResult;
    }
    bool Send(const std::shared_ptr<net::object::Object>& message) override { return Send(message, true); }
    // Kept as sent, without an object.
    bool SendEncoded(std::span<const char> body, bool reliable) override
    {
        m_sent.push_back({Bytes(body.begin(), body.end()), reliable, nullptr});
        return m_sendResult;
    }

    // Sends the answer through the wire format to every listener; returns the decoded object.
    std::shared_ptr<net::object::Object> Deliver(const std::shared_ptr<net::object::Object>& answer)
    {
        const Bytes bytes = Encode(answer);
        const Decoded decoded = Decode(bytes);
        if (!decoded.ok)
        {
            throw std::runtime_error("the answer did not survive the wire: " + ToHex(bytes));
        }
        const std::shared_ptr<MessageChannel> self = shared_from_this();
        for (const auto& listener : GetListeners())
        {
            listener->OnMessage({self, decoded.object, static_cast<std::uint32_t>(bytes.size())});
        }
        return decoded.object;
    }

    const std::vector<Sent>& GetSent() const { return m_sent; }
    // The last sent message as the server would read it.
    std::shared_ptr<net::object::Object> DecodeLastSent() const
    {
        if (m_sent.empty())
        {
            return nullptr;
        }
        return Decode(m_sent.back().bytes).object;
    }
    // Runs inside every Send, after the bytes were kept (a server that answers at once).
    void SetOnSend(std::function<void(const std::shared_ptr<net::object::Object>&)> onSend)
    {
        m_onSend = std::move(onSend);
    }
    void SetSendResult(bool result) { m_sendResult = result; }
    // Runs inside every Close, after the channel has turned unconnected.
    void SetOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

private:
    bool m_connected = true;
    bool m_sendResult = true;
    void* m_attachment = nullptr;
    net::socket::Address m_address;
    net::message::MessageChannelConfig m_config;
    std::shared_ptr<net::channel::SocketChannel> m_socketChannel;
    std::shared_ptr<net::message::ServerMessageChannel> m_serverChannel;
    net::message::MessageChannelListenerList m_listeners;
    std::vector<Sent> m_sent;
    std::function<void(const std::shared_ptr<net::object::Object>&)> m_onSend;
    std::function<void()> m_onClose;
};

} // namespace nolva::client::core::test
