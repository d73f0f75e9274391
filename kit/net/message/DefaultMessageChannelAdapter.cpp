// The socket-level listener of DefaultMessageChannel: framing of received bytes, connect retries and the
// relay of socket events to the message channel's listeners.
#include "net/message/DefaultMessageChannel.h"

#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/message/ListenerSnapshot.h"
#include "net/message/ServerMessageChannel.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/SerializationManager.h"
#include "net/util/StreamPool.h"

#include <algorithm>

namespace nolva::net::message
{

namespace
{

constexpr std::size_t kHeaderSize = 4;

std::uint32_t BigEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | static_cast<std::uint32_t>(b[3]);
}

// Metaclasses read from the wire are the registered singletons: shared, never deleted.
std::shared_ptr<object::Object> Own(object::Object* decoded)
{
    if (decoded != nullptr && decoded->GetMetaClass() == object::MetaClassT<object::MetaClass>::GetInstance())
    {
        return std::shared_ptr<object::Object>(decoded, [](object::Object*) {});
    }
    return std::shared_ptr<object::Object>(decoded);
}

std::uint32_t BodyLimit(const std::shared_ptr<DefaultMessageChannel>& channel)
{
    const MessageChannelConfig* config = channel != nullptr ? channel->GetConfig() : nullptr;
    return config != nullptr ? config->m_maxBodyLength : MessageChannelConfig::kDefaultMaxBodyLength;
}

// Borrows a pooled stream for the duration of one receive.
class PooledStream
{
public:
    PooledStream() : m_stream(util::StreamPool::Take()) {}
    ~PooledStream() { util::StreamPool::Give(m_stream); }
    PooledStream(const PooledStream&) = delete;
    PooledStream& operator=(const PooledStream&) = delete;
    stream::MemoryStream& operator*() const { return *m_stream; }

private:
    stream::MemoryStream* m_stream;
};

} // namespace

void DefaultMessageChannel::Adapter::Wire(const std::weak_ptr<channel::SocketProcessor>& processor,
                                          const std::shared_ptr<DefaultMessageChannel>& channel)
{
    m_processor = processor;
    m_channel = channel;
    m_channelHold = channel;
}

// Receiving

void DefaultMessageChannel::Adapter::Deliver(stream::MemoryStream& body, std::uint32_t length)
{
    object::Object* decoded = nullptr;
    bool ok = false;
    if (length > 0)
    {
        io::msgpack::MessagePackDecoder decoder;
        decoder.SetStream(&body);
        ok = serialization::SerializationManager::GetInstance()->ReadObject(
            decoder, object::MetaClassT<object::Object>::GetInstance(), decoded);
    }
    std::shared_ptr<object::Object> message = Own(decoded);
    if (!ok)
    {
        NOLVA_LOG_WARN(channel::ChannelLogger(), "Message Deserialize failed: unknown type\n");
        return;
    }
    if (message != nullptr)
    {
        NOLVA_LOG_TRACE(channel::ChannelLogger(),
                        "Message Deserialize: " << message->GetMetaClass()->GetName() << " "
                                                << message->GetMetaClass()->GetClassId());
    }
    const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock();
    if (owner == nullptr)
    {
        return;
    }
    const std::shared_ptr<MessageChannel> self = owner;
    const ListenerSnapshot<MessageChannelListener> snapshot(owner->m_listeners);
    for (const auto& listener : snapshot)
    {
        listener->OnMessage(MessageChannelMessageEvent{self, message, length});
    }
}

void DefaultMessageChannel::Adapter::RejectFrame(const channel::SocketChannelEvent& event,
                                                 std::uint32_t length, std::uint32_t limit)
{
    NOLVA_LOG_WARN(channel::ChannelLogger(), "Message frame too long: length=" << length << " limit=" << limit
                                                                               << ", closing the channel");
    m_rejecting = true;
    OnError(channel::SocketChannelErrorEvent{event.channel, channel::kErrorReceiveFailed});
    event.channel->Close();
}

void DefaultMessageChannel::Adapter::OnRead(const channel::SocketChannelEvent& event)
{
    buffer::ListBuffer* buffer = event.channel->GetReadBuffer();
    if (buffer == nullptr)
    {
        return;
    }
    if (m_rejecting)
    {
        buffer->SetReaderIndex(buffer->ReadableBytes());
        return;
    }
    const std::uint32_t limit = BodyLimit(m_channel.lock());
    PooledStream body;
    std::uint64_t available = buffer->ReadableBytes();
    while (available >= kHeaderSize)
    {
        // The mark lets an incomplete frame be put back whole.
        buffer->MarkReaderIndex();
        char header[kHeaderSize];
        if (buffer->Read(header, kHeaderSize) < kHeaderSize)
        {
            buffer->ResetReaderIndex();
            break;
        }
        const std::uint32_t length = BigEndian32(header);
        if (length > limit)
        {
            buffer->ClearReaderMark();
            buffer->SetReaderIndex(buffer->ReadableBytes());
            RejectFrame(event, length, limit);
            return;
        }
        if (available < static_cast<std::uint64_t>(length) + kHeaderSize)
        {
            buffer->ResetReaderIndex();
            break;
        }
        (*body).Clear();
        (*body).ResizeForOverwrite(length);
        if (length > 0 && buffer->Read((*body).Data(), length) < length)
        {
            buffer->ResetReaderIndex();
            break;
        }
        // The reader now stands right after the frame; clearing the mark lets its blocks go back to the pool
        // before the listeners run.
        buffer->ClearReaderMark();
        Deliver(*body, length);
        available = buffer->ReadableBytes();
    }
}

void DefaultMessageChannel::Adapter::OnPacket(const channel::SocketChannelPacketEvent& event)
{
    stream::FixedSizeMemoryStream* packet = event.packet.get();
    if (packet == nullptr)
    {
        return;
    }
    PooledStream body;
    std::uint64_t available = packet->Available();
    while (available >= kHeaderSize)
    {
        char header[kHeaderSize];
        packet->Read(header, kHeaderSize);
        const std::uint32_t length = BigEndian32(header);
        if (available < static_cast<std::uint64_t>(length) + kHeaderSize)
        {
            break;
        }
        (*body).Clear();
        (*body).ResizeForOverwrite(length);
        if (length > 0 && packet->Read((*body).Data(), length) < length)
        {
            break;
        }
        Deliver(*body, length);
        available = packet->Available();
    }
}

// Connection events

void DefaultMessageChannel::Adapter::OnConnect(const channel::SocketChannelEvent& event)
{
    m_connected = true;
    m_attempts = 0;
    if (const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock())
    {
        owner->SetSocketChannel(event.channel);
        const std::shared_ptr<MessageChannel> self = owner;
        if (const std::shared_ptr<ServerMessageChannel> server = owner->m_serverChannel)
        {
            const ServerMessageChannelListenerList serverListeners = server->GetListeners();
            for (const auto& listener : serverListeners)
            {
                listener->OnAccept(ServerMessageChannelAcceptEvent{server, self});
            }
        }
        const ListenerSnapshot<MessageChannelListener> snapshot(owner->m_listeners);
        for (const auto& listener : snapshot)
        {
            listener->OnConnect(MessageChannelEvent{self});
        }
    }
    m_channelHold.reset();
}

void DefaultMessageChannel::Adapter::OnError(const channel::SocketChannelErrorEvent& event)
{
    const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock();
    if (owner == nullptr || owner->GetSocketChannel() != event.channel)
    {
        return;
    }
    if (RetryConnect())
    {
        return;
    }
    const std::shared_ptr<MessageChannel> self = owner;
    const ListenerSnapshot<MessageChannelListener> snapshot(owner->m_listeners);
    for (const auto& listener : snapshot)
    {
        listener->OnError(MessageChannelErrorEvent{self, event.code});
    }
}

bool DefaultMessageChannel::Adapter::RetryConnect()
{
    if (m_connected)
    {
        return false;
    }
    ++m_attempts;
    const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock();
    const std::shared_ptr<channel::SocketProcessor> processor = m_processor.lock();
    // Without a processor no attempt can be made: the failure is final, so the channel does not wait for
    // an attempt that never comes (and keep itself alive).
    if (m_attempts < m_maxAttempts && owner != nullptr && processor != nullptr)
    {
        const MessageChannelConfig* config = owner->GetConfig();
        NOLVA_LOG_DEBUG(channel::ChannelLogger(), "retry connect to " << config->m_host << ":"
                                                                      << config->m_port << " (" << m_attempts
                                                                      << "/" << m_maxAttempts << ")");
        m_retryPending = true;
        owner->SetSocketChannel(processor->CreateChannel(*config, shared_from_this()));
        return true;
    }
    NOLVA_LOG_DEBUG(channel::ChannelLogger(),
                    "connect failed (" << m_attempts << "/" << m_maxAttempts << ")");
    m_attempts = std::max(m_attempts, m_maxAttempts);
    return false;
}

void DefaultMessageChannel::Adapter::OnClose(const channel::SocketChannelEvent& event)
{
    const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock();
    if (owner == nullptr || owner->GetSocketChannel() != event.channel)
    {
        return;
    }
    const std::shared_ptr<MessageChannel> self = owner;
    const ListenerSnapshot<MessageChannelListener> snapshot(owner->m_listeners);
    for (const auto& listener : snapshot)
    {
        listener->OnClose(MessageChannelEvent{self});
    }
}

void DefaultMessageChannel::Adapter::OnDetach()
{
    if (m_retryPending)
    {
        // Only the failed attempt's socket channel lets go; the retry carries on.
        m_retryPending = false;
        return;
    }
    if (const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock())
    {
        const ListenerSnapshot<MessageChannelListener> snapshot(owner->m_listeners);
        for (const auto& listener : snapshot)
        {
            listener->OnDetach();
        }
        owner->ClearListeners();
    }
    m_channelHold.reset();
}

} // namespace nolva::net::message
