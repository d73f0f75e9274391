/*
 * Sends each message either straight to the current inner channel or into a queue, depending on
 * whether that channel is connected and a handshake is running. The inner listener calls
 * OnInnerConnect, which starts the handshake or flushes the queue at once; a completed handshake
 * flushes it too. Nothing here opens a connection: the code sets m_reconnectRequested, and the
 * processor acts on it in its next pass. m_innerListener and m_generation mark what belongs to the
 * current connection, so that late events and late handshake answers can be told apart from valid
 * ones.
 */
#include "client/core/connection/ReconnectableMessageChannel.h"

#include "client/core/connection/ConnectionLog.h"
#include "client/core/connection/ReconnectableMessageChannelListener.h"
#include "net/logging/Logger.h"

#include <algorithm>
#include <utility>

namespace nolva::client::core::connection
{

namespace
{

const net::socket::Address& EmptyAddress()
{
    // Static because the address getters return references, which must stay valid after the call.
    static const net::socket::Address address;
    return address;
}

} // namespace

ReconnectableMessageChannel::ReconnectableMessageChannel(const net::message::MessageChannelConfig& config)
    : m_config(config)
{
}

// The inner channel is left to its processor, which closes what it owns.
ReconnectableMessageChannel::~ReconnectableMessageChannel() = default;

bool ReconnectableMessageChannel::IsConnected() const
{
    return m_channel != nullptr && m_channel->IsConnected();
}

const net::socket::Address& ReconnectableMessageChannel::GetLocalAddress() const
{
    return m_channel != nullptr ? m_channel->GetLocalAddress() : EmptyAddress();
}

const net::socket::Address& ReconnectableMessageChannel::GetRemoteAddress() const
{
    return m_channel != nullptr ? m_channel->GetRemoteAddress() : EmptyAddress();
}

void ReconnectableMessageChannel::Close()
{
    if (m_channel == nullptr)
    {
        return;
    }
    // Detaching comes first, so a close event from the inner channel finds its listener no longer
    // current. The returned pointer keeps the inner channel alive until its Close returns. A
    // second Close finds m_channel null and notifies nobody.
    DetachInner()->Close();
    NotifyClose();
}

void ReconnectableMessageChannel::NotifyClose()
{
    const std::shared_ptr<net::message::MessageChannel> self = shared_from_this();
    // Walks a copy of the list, since a listener may add or remove listeners from its callback;
    // self keeps the channel alive meanwhile.
    for (const auto& listener : net::message::MessageChannelListenerList(m_listeners))
    {
        listener->OnClose({self});
    }
}

void* ReconnectableMessageChannel::GetAttachment() const
{
    return m_channel != nullptr ? m_channel->GetAttachment() : nullptr;
}

void ReconnectableMessageChannel::SetAttachment(void* attachment)
{
    if (m_channel != nullptr)
    {
        m_channel->SetAttachment(attachment);
    }
}

const std::shared_ptr<net::channel::SocketChannel>& ReconnectableMessageChannel::GetSocketChannel() const
{
    static const std::shared_ptr<net::channel::SocketChannel> none;
    return m_channel != nullptr ? m_channel->GetSocketChannel() : none;
}

const std::shared_ptr<net::message::ServerMessageChannel>&
ReconnectableMessageChannel::GetServerChannel() const
{
    static const std::shared_ptr<net::message::ServerMessageChannel> none;
    return m_channel != nullptr ? m_channel->GetServerChannel() : none;
}

void ReconnectableMessageChannel::AddListener(
    const std::shared_ptr<net::message::MessageChannelListener>& listener)
{
    // Must not be null, as the notification loops call each entry unchecked. A listener added
    // twice is told twice, and RemoveListener drops both entries.
    m_listeners.push_back(listener);
}

void ReconnectableMessageChannel::RemoveListener(
    const std::shared_ptr<net::message::MessageChannelListener>& listener)
{
    std::erase(m_listeners, listener);
}

bool ReconnectableMessageChannel::Send(const std::shared_ptr<net::object::Object>& message, bool reliable)
{
    return SendOrQueue(message, reliable, false) != SendOutcome::Failed;
}

bool ReconnectableMessageChannel::Send(const std::shared_ptr<net::object::Object>& message)
{
    // With oneArgument set, the reliable value is not read: the inner channel's own one-argument
    // Send decides.
    return SendOrQueue(message, true, true) != SendOutcome::Failed;
}

ReconnectableMessageChannel::SendOutcome
ReconnectableMessageChannel::SendOrQueue(const std::shared_ptr<net::object::Object>& message, bool reliable,
                                         bool oneArgument)
{
    if (m_givenUp)
    {
        NOLVA_LOG_TRACE(ConnectionLogger(), "Refused send " << MessageName(message));
        return SendOutcome::Failed;
    }
    // The queue stores the message alone, so the reliable flag counts just for messages that go
    // out at once through here.
    const auto sendInner = [&]
    {
        const bool sent = oneArgument ? m_channel->Send(message) : m_channel->Send(message, reliable);
        return sent ? SendOutcome::Sent : SendOutcome::Failed;
    };
    if (IsConnected())
    {
        if (!m_handshaking)
        {
            NOLVA_LOG_TRACE(ConnectionLogger(), "Send " << MessageName(message));
            return sendInner();
        }
        // Without a filter nothing passes during the handshake, and every message waits in the
        // queue.
        if (m_handshakeFilter && m_handshakeFilter(message))
        {
            NOLVA_LOG_TRACE(ConnectionLogger(), "Handshake send " << MessageName(message));
            return sendInner();
        }
        NOLVA_LOG_TRACE(ConnectionLogger(), "Queue send " << MessageName(message));
        // No reconnection is requested here: the connection is up, and OnHandshakeComplete will
        // flush the queue.
        Enqueue(message);
        return SendOutcome::Queued;
    }
    NOLVA_LOG_TRACE(ConnectionLogger(), "Queue send " << MessageName(message));
    Enqueue(message);
    m_reconnectRequested = true;
    return SendOutcome::Queued;
}

void ReconnectableMessageChannel::Enqueue(const std::shared_ptr<net::object::Object>& message)
{
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    m_sendQueue.push_back(message);
}

std::size_t ReconnectableMessageChannel::GetQueuedCount() const
{
    const std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_sendQueue.size();
}

void ReconnectableMessageChannel::OnHandshakeComplete(std::uint64_t generation)
{
    // An answer counts once and for its own connection. If the handshake began at generation 2 and
    // a reconnect raised it to 3, the answer for 2 is dropped; a repeated success finds
    // m_handshaking already false.
    if (generation != m_generation || !m_handshaking)
    {
        return;
    }
    // Must be cleared before the flush, because FlushQueue stops while a handshake is running.
    m_handshaking = false;
    m_reconnectAttempts = 0;
    FlushQueue();
}

void ReconnectableMessageChannel::OnHandshakeFailed(std::uint64_t generation)
{
    if (generation != m_generation)
    {
        return;
    }
    // The attempt counter is left alone, so handshakes that keep failing add up to the give-up
    // limit.
    Close();
    m_reconnectRequested = true;
}

void ReconnectableMessageChannel::FlushQueue()
{
    // Bounded by the queue at the start; a connection lost meanwhile ends the pass, leaving the rest queued.
    std::size_t count = GetQueuedCount();
    // Sending can run foreign code that drops the last outside reference to this channel.
    const std::shared_ptr<ReconnectableMessageChannel> keepAlive = shared_from_this();
    while (count-- > 0)
    {
        std::shared_ptr<net::object::Object> message;
        {
            // The lock ends with this block, before the send: a send that led back to Enqueue
            // would otherwise block on the same mutex. The queue may also have been drained since
            // the count was taken, hence the empty check.
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_sendQueue.empty())
            {
                return;
            }
            message = std::move(m_sendQueue.front());
            m_sendQueue.pop_front();
        }
        // Checked anew for each message, since the previous send may have lost the connection.
        // With A, B and C queued and the loss noticed after A, B returns to the front and the
        // queue is B, C.
        if (!IsConnected() || m_handshaking)
        {
            // Back in front, so that the queue keeps its order for the next pass.
            NOLVA_LOG_TRACE(ConnectionLogger(), "Queue send " << MessageName(message));
            m_reconnectRequested = m_reconnectRequested || !IsConnected();
            const std::lock_guard<std::mutex> lock(m_queueMutex);
            m_sendQueue.push_front(std::move(message));
            return;
        }
        NOLVA_LOG_TRACE(ConnectionLogger(), "Send " << MessageName(message));
        m_channel->Send(message);
    }
}

void ReconnectableMessageChannel::OnInnerConnect()
{
    if (!m_handshake)
    {
        FlushQueue();
        return;
    }
    // The callbacks hold the channel, so a late answer still finds it alive, and carry the
    // generation by value to show which connection they answer for.
    const std::shared_ptr<ReconnectableMessageChannel> self = shared_from_this();
    const std::uint64_t generation = m_generation;
    // Copied so that a handshake replacing itself does not destroy the running function object.
    const Handshake handshake = m_handshake;
    handshake([self, generation] { self->OnHandshakeComplete(generation); },
              [self, generation] { self->OnHandshakeFailed(generation); });
}

bool ReconnectableMessageChannel::IsCurrentListener(const ReconnectableMessageChannelListener* listener) const
{
    return m_innerListener != nullptr && m_innerListener.get() == listener;
}

void ReconnectableMessageChannel::AttachInner(std::shared_ptr<net::message::MessageChannel> inner,
                                              std::shared_ptr<ReconnectableMessageChannelListener> listener)
{
    // Raised even when inner is null, so answers from the previous connection are stale as soon as
    // the replacement was tried.
    ++m_generation;
    m_channel = std::move(inner);
    m_innerListener = m_channel != nullptr ? std::move(listener) : nullptr;
}

std::shared_ptr<net::message::MessageChannel> ReconnectableMessageChannel::DetachInner()
{
    std::shared_ptr<net::message::MessageChannel> inner = std::exchange(m_channel, nullptr);
    m_innerListener.reset();
    return inner;
}

void ReconnectableMessageChannel::GiveUp()
{
    if (m_givenUp)
    {
        return;
    }
    // Set before anything is closed or told, so that a Send from a listener's callback is refused
    // and a nested GiveUp returns at once. The queued messages stay where they are.
    m_givenUp = true;
    // A still-connecting inner channel must not bring a given-up channel back to life.
    if (m_channel != nullptr)
    {
        DetachInner()->Close();
    }
    NOLVA_LOG_DEBUG(ConnectionLogger(), "Reconnection given up after " << m_reconnectAttempts << " attempts");
    const std::shared_ptr<net::message::MessageChannel> self = shared_from_this();
    for (const auto& listener : net::message::MessageChannelListenerList(m_listeners))
    {
        listener->OnError({self, kGiveUpErrorCode});
        listener->OnClose({self});
    }
}

} // namespace nolva::client::core::connection
