// Keeps a message channel alive and detects a silent peer: attached as one of the channel's listeners, it
// sends a HeartbeatMessage every interval, answers each HeartbeatMessage with a HeartbeatResponse, and
// closes the channel when nothing at all has arrived for a whole time-out. Its timers run on a scheduled
// executor that the owner polls, so everything happens on the owner's pump thread.
#pragma once

#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/util/ConcurrentTimeoutTimer.h"
#include "net/util/concurrent/ScheduledExecutor.h"

#include <cstdint>
#include <memory>

namespace nolva::net::heartbeat
{

class HeartbeatListener : public net::message::MessageChannelListener,
                          public std::enable_shared_from_this<HeartbeatListener>
{
public:
    // Made with std::make_shared only: the timers reach the listener through a weak reference, so a
    // listener that is gone is never called. Registers the two heartbeat classes.
    HeartbeatListener();
    ~HeartbeatListener() override;
    HeartbeatListener(const HeartbeatListener&) = delete;
    HeartbeatListener& operator=(const HeartbeatListener&) = delete;

    // executor: not owned; it must outlive the pending timer runs (cancelled on OnDetach and destruction).
    // interval and timeout in nanoseconds; an interval of 0 or less sends no heartbeats. The timers start
    // now when the channel is connected, otherwise at its next OnConnect.
    void Init(const std::shared_ptr<net::message::MessageChannel>& channel,
              util::concurrent::ScheduledExecutor* executor, const std::int64_t& interval,
              const std::int64_t& timeout);

    void OnConnect(const net::message::MessageChannelEvent& event) override;
    // Every arriving message pushes the time-out back by a full time-out.
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override;
    void OnSend(const net::message::MessageChannelMessageEvent& event) override;
    void OnClose(const net::message::MessageChannelEvent& event) override;
    void OnError(const net::message::MessageChannelErrorEvent& event) override;
    // Cancels both timers and lets go of the channel.
    void OnDetach() override;

    // The send timer's action: one heartbeat and the next one armed, while the channel is connected.
    void SendHeartbeat();
    // The time-out timer's action: closes a channel that still reports itself connected.
    void OnTimeout();

    std::int64_t GetInterval() const { return m_interval; }
    const std::shared_ptr<net::message::MessageChannel>& GetChannel() const { return m_channel; }

private:
    void StartTimers();
    void CancelTimers();
    // A timer whose action runs on this listener while it is still alive.
    util::ConcurrentTimeoutTimer MakeTimer(void (HeartbeatListener::*action)(), std::int64_t delay);

    util::concurrent::ScheduledExecutor* m_executor = nullptr;
    std::int64_t m_interval = 0;
    util::ConcurrentTimeoutTimer m_timeoutTimer;
    util::ConcurrentTimeoutTimer m_sendTimer;
    std::shared_ptr<net::message::MessageChannel> m_channel;
};

} // namespace nolva::net::heartbeat
