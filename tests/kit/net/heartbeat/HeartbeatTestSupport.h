// Helpers for the heartbeat tests: a message channel that records what is sent and closed and lets the
// test deliver messages and flip the connected state, and a manual-clock executor to drive the timers.
#pragma once

#include "net/heartbeat/HeartbeatListener.h"
#include "net/message/MessageChannel.h"
#include "net/object/MetaClass.h"
#include "net/util/ManualClock.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::net::heartbeat::test
{

class FakeMessageChannel final : public net::message::MessageChannel,
                                 public std::enable_shared_from_this<FakeMessageChannel>
{
public:
    bool IsConnected() const override { return m_connected; }
    const socket::Address& GetLocalAddress() const override { return m_address; }
    const socket::Address& GetRemoteAddress() const override { return m_address; }
    void Close() override
    {
        ++m_closes;
        m_connected = false;
    }
    void* GetAttachment() const override { return nullptr; }
    void SetAttachment(void*) override {}
    net::message::MessageChannelConfig* GetConfig() override { return &m_config; }
    const std::shared_ptr<channel::SocketChannel>& GetSocketChannel() const override
    {
        return m_socketChannel;
    }
    const std::shared_ptr<net::message::ServerMessageChannel>& GetServerChannel() const override
    {
        return m_server;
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
    bool Send(const std::shared_ptr<object::Object>& message, bool) override
    {
        m_sent.push_back(message != nullptr ? message->GetMetaClass()->GetDisplayName() : "null");
        return m_connected;
    }
    bool Send(const std::shared_ptr<object::Object>& message) override { return Send(message, true); }

    // Hands the message to every listener as an arrival.
    void Deliver(const std::shared_ptr<object::Object>& message)
    {
        const std::shared_ptr<net::message::MessageChannel> self = shared_from_this();
        const auto listeners = m_listeners;
        for (const auto& listener : listeners)
        {
            listener->OnMessage(net::message::MessageChannelMessageEvent{self, message, 7});
        }
    }
    void Connect()
    {
        m_connected = true;
        const std::shared_ptr<net::message::MessageChannel> self = shared_from_this();
        const auto listeners = m_listeners;
        for (const auto& listener : listeners)
        {
            listener->OnConnect(net::message::MessageChannelEvent{self});
        }
    }

    // The last event a channel gives its listeners, which lets go of them.
    void Detach()
    {
        const auto listeners = std::move(m_listeners);
        m_listeners.clear();
        for (const auto& listener : listeners)
        {
            listener->OnDetach();
        }
    }

    bool m_connected = true;
    int m_closes = 0;
    std::vector<std::string> m_sent;

private:
    socket::Address m_address;
    net::message::MessageChannelConfig m_config;
    std::shared_ptr<channel::SocketChannel> m_socketChannel;
    std::shared_ptr<net::message::ServerMessageChannel> m_server;
    net::message::MessageChannelListenerList m_listeners;
};

// A heartbeat on a fake channel, its executor on a manual clock; time counts in milliseconds from Init.
struct HeartbeatRig
{
    util::ManualClock clock;
    util::concurrent::DefaultScheduledExecutor executor{clock.GetClock().monotonic};
    std::shared_ptr<FakeMessageChannel> channel = std::make_shared<FakeMessageChannel>();
    std::shared_ptr<HeartbeatListener> heartbeat = std::make_shared<HeartbeatListener>();

    static constexpr std::int64_t kMs = 1'000'000;

    // The heartbeat and the channel hold each other until the channel detaches its listeners.
    ~HeartbeatRig() { channel->Detach(); }

    // Init as the multi-port channel does: the listener joins the channel's listeners.
    void Init(std::int64_t intervalMs, std::int64_t timeoutMs)
    {
        heartbeat->Init(channel, &executor, intervalMs * kMs, timeoutMs * kMs);
        channel->AddListener(heartbeat);
    }
    // Advances one millisecond at a time, polling after each.
    void Advance(std::int64_t ms)
    {
        for (std::int64_t i = 0; i < ms; ++i)
        {
            clock.AdvanceMilliseconds(1);
            executor.Poll();
        }
    }
    int Sent(const std::string& displayName) const
    {
        int n = 0;
        for (const auto& sent : channel->m_sent)
        {
            n += sent == displayName ? 1 : 0;
        }
        return n;
    }
};

} // namespace nolva::net::heartbeat::test
