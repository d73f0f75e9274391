// A message channel that survives the loss of its connection: it wraps an inner channel, replaces it with
// a new one (same configuration) when its processor reconnects it, and holds back other traffic in a send
// queue while the inner channel is away or its handshake (the login) runs.
#pragma once

#include "net/channel/SocketErrors.h"
#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelConfig.h"
#include "net/object/Object.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace nolva::client::core::connection
{

class ReconnectableMessageChannelListener;
class ReconnectableMessageChannelProcessor;

// Runs once per inner connection; calls on-success or on-failure, at once or later.
using Handshake = std::function<void(std::function<void()>, std::function<void()>)>;
// True for the messages that belong to the handshake and may pass while it runs.
using HandshakeFilter = std::function<bool(std::shared_ptr<net::object::Object>)>;

struct HandshakePair
{
    Handshake handshake;
    // Ignored without a handshake.
    HandshakeFilter filter;
};

// Made only by ReconnectableMessageChannelProcessor. Single-threaded (the pump's thread); only the queue
// has a lock, never held while sending or calling out.
class ReconnectableMessageChannel : public net::message::MessageChannel,
                                    public std::enable_shared_from_this<ReconnectableMessageChannel>
{
public:
    static constexpr std::int32_t kMaxReconnectAttempts = 3;
    // Passed to every listener's OnError when the reconnection gives up.
    static constexpr std::int32_t kGiveUpErrorCode = net::channel::kErrorReconnectGaveUp;

    explicit ReconnectableMessageChannel(const net::message::MessageChannelConfig& config);
    ~ReconnectableMessageChannel() override;

    bool IsConnected() const override;
    // After Close these give empty values and SetAttachment does nothing.
    const net::socket::Address& GetLocalAddress() const override;
    const net::socket::Address& GetRemoteAddress() const override;
    // Closes the inner channel and tells this channel's listeners OnClose once; queue and counters stay.
    void Close() override;
    void* GetAttachment() const override;
    void SetAttachment(void* attachment) override;
    net::message::MessageChannelConfig* GetConfig() override { return &m_config; }
    const std::shared_ptr<net::channel::SocketChannel>& GetSocketChannel() const override;
    const std::shared_ptr<net::message::ServerMessageChannel>& GetServerChannel() const override;
    net::message::MessageChannelListenerList GetListeners() const override { return m_listeners; }
    void AddListener(const std::shared_ptr<net::message::MessageChannelListener>& listener) override;
    void RemoveListener(const std::shared_ptr<net::message::MessageChannelListener>& listener) override;
    // Sends at once when connected (during the handshake only what the filter passes); otherwise queues
    // and returns true, asking for a reconnection when the inner channel is away. False after the give-up
    // (nothing queued) or when the inner send fails.
    bool Send(const std::shared_ptr<net::object::Object>& message, bool reliable) override;
    bool Send(const std::shared_ptr<net::object::Object>& message) override;

    bool IsHandshaking() const { return m_handshaking; }
    bool IsReconnectRequested() const { return m_reconnectRequested; }
    bool HasGivenUp() const { return m_givenUp; }
    std::int32_t GetReconnectAttempts() const { return m_reconnectAttempts; }
    std::size_t GetQueuedCount() const;
    const std::shared_ptr<net::message::MessageChannel>& GetInnerChannel() const { return m_channel; }

private:
    friend class ReconnectableMessageChannelListener;
    friend class ReconnectableMessageChannelProcessor;

    enum class SendOutcome
    {
        Sent,
        Queued,
        Failed
    };

    SendOutcome SendOrQueue(const std::shared_ptr<net::object::Object>& message, bool reliable,
                            bool oneArgument);
    void Enqueue(const std::shared_ptr<net::object::Object>& message);
    void OnHandshakeComplete(std::uint64_t generation);
    void OnHandshakeFailed(std::uint64_t generation);
    // Called by the current inner channel's listener once its OnConnect has been passed on.
    void OnInnerConnect();
    // Sends what was queued when the pass started; stops, keeping the order, once it cannot send.
    void FlushQueue();
    bool IsCurrentListener(const ReconnectableMessageChannelListener* listener) const;
    void AttachInner(std::shared_ptr<net::message::MessageChannel> inner,
                     std::shared_ptr<ReconnectableMessageChannelListener> listener);
    // Returns the inner channel, no longer held; its listener's events are ignored from then on.
    std::shared_ptr<net::message::MessageChannel> DetachInner();
    // Reports the give-up to every listener (OnError 1010 then OnClose, listener by listener) the first time.
    void GiveUp();
    void NotifyClose();

    std::shared_ptr<net::message::MessageChannel> m_channel;
    net::message::MessageChannelConfig m_config;
    net::message::MessageChannelListenerList m_listeners;
    mutable std::mutex m_queueMutex;
    std::deque<std::shared_ptr<net::object::Object>> m_sendQueue;
    Handshake m_handshake;
    HandshakeFilter m_handshakeFilter;
    bool m_reconnectRequested = false;
    bool m_handshaking = false;
    std::int32_t m_reconnectAttempts = 0;
    std::int32_t m_maxReconnectAttempts = kMaxReconnectAttempts;
    bool m_givenUp = false;
    // Events of replaced inner channels and handshake answers of earlier connections are ignored.
    std::shared_ptr<ReconnectableMessageChannelListener> m_innerListener;
    std::uint64_t m_generation = 0;
};

} // namespace nolva::client::core::connection
