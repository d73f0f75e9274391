/*
 * Runs two timers over one channel: a send timer that is made anew after each heartbeat, and a
 * time-out timer that each arriving message starts again. Init must come first, since it makes the
 * timers that the channel's events then start. A close does not cancel them; their actions check
 * that the channel is still connected and otherwise do nothing. Detaching cancels both and drops
 * the channel, which the send path also reads as its sign to stop.
 */
#include "net/heartbeat/HeartbeatListener.h"

#include "net/heartbeat/message/HeartbeatMessage.h"
#include "net/heartbeat/message/HeartbeatResponse.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"

namespace nolva::net::heartbeat
{

namespace
{

namespace hb = heartbeat::message;

const std::shared_ptr<logging::Logger>& HeartbeatLogger()
{
    static const std::shared_ptr<logging::Logger>& logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.heartbeat");
    return logger;
}

} // namespace

HeartbeatListener::HeartbeatListener()
{
    // Both classes must be known before the first heartbeat arrives.
    object::MetaClassT<hb::HeartbeatMessage>::GetInstance();
    object::MetaClassT<hb::HeartbeatResponse>::GetInstance();
}

HeartbeatListener::~HeartbeatListener()
{
    CancelTimers();
    m_channel.reset();
}

util::ConcurrentTimeoutTimer HeartbeatListener::MakeTimer(void (HeartbeatListener::*action)(),
                                                          std::int64_t delay)
{
    // The weak reference exists only once a shared_ptr owns the listener, so timers are made from
    // Init onwards and not in the constructor.
    std::weak_ptr<HeartbeatListener> weak = weak_from_this();
    return util::ConcurrentTimeoutTimer(
        m_executor,
        [weak, action]
        {
            if (const std::shared_ptr<HeartbeatListener> self = weak.lock())
            {
                ((*self).*action)();
            }
        },
        delay);
}

void HeartbeatListener::Init(const std::shared_ptr<net::message::MessageChannel>& channel,
                             util::concurrent::ScheduledExecutor* executor, const std::int64_t& interval,
                             const std::int64_t& timeout)
{
    m_executor = executor;
    m_interval = interval;
    m_channel = channel;
    if (m_interval > 0)
    {
        m_sendTimer = MakeTimer(&HeartbeatListener::SendHeartbeat, m_interval);
    }
    m_timeoutTimer = MakeTimer(&HeartbeatListener::OnTimeout, timeout);
    // A channel that is already connected may have no further OnConnect to start the timers.
    if (m_channel != nullptr && m_channel->IsConnected())
    {
        StartTimers();
    }
}

void HeartbeatListener::StartTimers()
{
    m_timeoutTimer.Start();
    if (m_interval > 0)
    {
        m_sendTimer.Start();
    }
}

void HeartbeatListener::CancelTimers()
{
    m_timeoutTimer.Cancel();
    // With an interval of 0 or less, Init never gave the send timer an executor or action, so it
    // is left alone here as in StartTimers.
    if (m_interval > 0)
    {
        m_sendTimer.Cancel();
    }
}

void HeartbeatListener::OnConnect(const net::message::MessageChannelEvent& event)
{
    m_channel = event.channel;
    StartTimers();
}

void HeartbeatListener::OnMessage(const net::message::MessageChannelMessageEvent& event)
{
    // Comes before the type check, so a message of any type, even a null one, counts as a sign of
    // life.
    m_timeoutTimer.Start();
    if (event.message != nullptr &&
        event.message->IsInstanceOf(object::MetaClassT<hb::HeartbeatMessage>::GetInstance()) &&
        event.channel != nullptr)
    {
        event.channel->Send(std::make_shared<hb::HeartbeatResponse>());
    }
}

void HeartbeatListener::OnSend(const net::message::MessageChannelMessageEvent&) {}

void HeartbeatListener::OnClose(const net::message::MessageChannelEvent&) {}

void HeartbeatListener::OnError(const net::message::MessageChannelErrorEvent&) {}

void HeartbeatListener::OnDetach()
{
    CancelTimers();
    // The channel holds this listener until now: keeping the channel would keep both alive.
    m_channel.reset();
}

void HeartbeatListener::SendHeartbeat()
{
    // The local copy keeps the channel alive through Send, even if OnDetach clears m_channel
    // meanwhile.
    const std::shared_ptr<net::message::MessageChannel> channel = m_channel;
    if (channel == nullptr || !channel->IsConnected() || m_interval <= 0)
    {
        return;
    }
    NOLVA_LOG_DEBUG(HeartbeatLogger(), "heartbeat send");
    // A failed send is not retried; the next heartbeat is armed all the same.
    channel->Send(std::make_shared<hb::HeartbeatMessage>());
    if (m_channel == nullptr)
    {
        // Detached from inside the send: nothing more is due.
        return;
    }
    // The next interval is counted from after the send, so heartbeats never pile up behind a slow
    // one.
    m_sendTimer = MakeTimer(&HeartbeatListener::SendHeartbeat, m_interval);
    m_sendTimer.Start();
}

void HeartbeatListener::OnTimeout()
{
    const std::shared_ptr<net::message::MessageChannel> channel = m_channel;
    if (channel == nullptr || !channel->IsConnected())
    {
        // Closed or detached since the timer was started: there is nothing left to close.
        return;
    }
    NOLVA_LOG_DEBUG(HeartbeatLogger(), "heartbeat timeout");
    channel->Close();
}

} // namespace nolva::net::heartbeat
