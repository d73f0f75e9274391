// The socket-level listener of DefaultMessageChannel: framing of received bytes, connect retries and the
// relay of socket events to the message channel's listeners.
#include "net/message/DefaultMessageChannel.h"

#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"
#include "net/frame/FrameCutter.h"
#include "net/io/DecodeFailure.h"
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

// Reads the one object a body holds; the reason when there is none, or more than the object.
io::DecodeFailure Decode(stream::MemoryStream& body, std::uint32_t length,
                         std::shared_ptr<object::Object>& message)
{
    // A body of length 0 is refused before a decoder is set up. A null message is something else:
    // it arrives as an encoded nil object and counts as a successful decode.
    if (length == 0)
    {
        return io::DecodeFailure::kTruncated;
    }
    io::msgpack::MessagePackDecoder decoder;
    decoder.SetStream(&body);
    // Discards a reason left by an earlier decode, so that the one taken after a failed read
    // belongs to this body.
    io::TakeDecodeFailure();
    if (!serialization::SerializationManager::GetInstance()->ReadSharedObject(
            decoder, object::MetaClassT<object::Object>::GetInstance(), message))
    {
        // A failed read that recorded no reason is reported as a wrong type, because kNone would
        // make Deliver treat the body as decoded.
        const io::DecodeFailure failure = io::TakeDecodeFailure();
        return failure != io::DecodeFailure::kNone ? failure : io::DecodeFailure::kWrongType;
    }
    // One body holds exactly one object. If the object ends after 8 bytes of a 10-byte body, the 2
    // left over make the whole body invalid, and the object already read is dropped with it.
    if (body.Remaining() != 0)
    {
        message.reset();
        return io::DecodeFailure::kTrailingBytes;
    }
    return io::DecodeFailure::kNone;
}

// Falls back to the default limit when the channel is gone or has no configuration, so a frame is
// always cut against some limit.
std::uint32_t BodyLimit(const std::shared_ptr<DefaultMessageChannel>& channel)
{
    const MessageChannelConfig* config = channel != nullptr ? channel->GetConfig() : nullptr;
    return config != nullptr ? config->m_maxBodyBytes : frame::kDefaultMaxBodyBytes;
}

} // namespace

// Keeps the channel both weakly, for use in the callbacks, and strongly in m_channelHold, so that
// it survives connecting even if nobody else holds it. OnConnect or the final OnDetach releases
// the strong reference. Accepted channels pass an empty processor, which leaves RetryConnect
// nothing to retry with.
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
    if (const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock())
    {
        // A copy: the hook may replace itself.
        if (const std::shared_ptr<const BodyHook> hook = owner->m_bodyHook)
        {
            const std::shared_ptr<MessageChannel> self = owner;
            if ((*hook)(self, std::span<const char>(body.Data(), length)))
            {
                return;
            }
        }
    }
    std::shared_ptr<object::Object> message;
    // A body that does not decode costs only that one message: the channel stays open, unlike
    // after an over-long frame.
    const io::DecodeFailure failure = Decode(body, length, message);
    if (failure != io::DecodeFailure::kNone)
    {
        NOLVA_LOG_WARN(channel::ChannelLogger(),
                       "Message Deserialize failed: " << io::DecodeFailureText(failure) << "\n");
        return;
    }
    // Guards only the trace, since a nil object has no class to name; the listeners below still
    // receive the null message.
    if (message != nullptr)
    {
        NOLVA_LOG_TRACE(channel::ChannelLogger(),
                        "Message Deserialize: " << message->GetMetaClass()->GetName() << " "
                                                << message->GetMetaClass()->GetClassId());
    }
    // Locked again because the hook's reference ended with its block. This one keeps the channel
    // alive while the listeners run, even if one of them drops the last outside reference.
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

void DefaultMessageChannel::Adapter::RejectFrame(const std::shared_ptr<channel::SocketChannel>& channel,
                                                 std::uint32_t length, std::uint32_t limit)
{
    NOLVA_LOG_WARN(channel::ChannelLogger(), "Message frame too long: length=" << length << " limit=" << limit
                                                                               << ", closing the channel");
    // Set before the listeners are told and the channel is closed, so that OnRead and OnPacket
    // deliver nothing that arrives from here on.
    m_rejecting = true;
    // Goes through this adapter's own OnError, before Close, so listeners hear the reason first.
    // On a connected channel RetryConnect declines, and the error reaches them.
    OnError(channel::SocketChannelErrorEvent{channel, channel::kErrorReceiveFailed});
    channel->Close();
}

// Shared by the stream and packet paths, which differ only in their source and in what they do
// with an unfinished frame. The body limit is looked up once per call, so a change made by a
// listener takes effect with the next cut.
template <class Source>
frame::CutOutcome DefaultMessageChannel::Adapter::Cut(Source& source)
{
    util::PooledStream body;
    const frame::CutOutcome outcome =
        frame::CutFrames(source, BodyLimit(m_channel.lock()), *body,
                         [this](stream::MemoryStream& frameBody, std::uint32_t length)
                         {
                             // Counted before delivery, so bodies taken by the hook and bodies
                             // that fail to decode are included.
                             ++m_framesCut;
                             Deliver(frameBody, length);
                         });
    m_heldFrameBytes = outcome.stop == frame::CutStop::kIncomplete ? outcome.leftoverBytes : 0;
    return outcome;
}

void DefaultMessageChannel::Adapter::OnRead(const channel::SocketChannelEvent& event)
{
    buffer::ListBuffer* buffer = event.channel->GetReadBuffer();
    if (buffer == nullptr)
    {
        return;
    }
    // Once a frame has been rejected, no further frame is cut from this connection.
    if (!m_rejecting)
    {
        m_lastFrameReliable = true;
        frame::ListBufferSource source(*buffer);
        const frame::CutOutcome outcome = Cut(source);
        if (outcome.stop != frame::CutStop::kTooLong)
        {
            // An incomplete frame stays in the buffer for the next read.
            return;
        }
        buffer->SetReaderIndex(buffer->ReadableBytes());
        m_heldFrameBytes = 0;
        RejectFrame(event.channel, outcome.announcedBytes, BodyLimit(m_channel.lock()));
        return;
    }
    buffer->SetReaderIndex(buffer->ReadableBytes());
}

void DefaultMessageChannel::Adapter::OnPacket(const channel::SocketChannelPacketEvent& event)
{
    stream::FixedSizeMemoryStream* packet = event.packet.get();
    if (packet == nullptr || m_rejecting)
    {
        return;
    }
    // Set before the cut, so that it already describes this packet while its frames are being
    // delivered.
    m_lastFrameReliable = event.reliable;
    frame::PacketSource source(*packet);
    const frame::CutOutcome outcome = Cut(source);
    // Nothing carries over to a later payload: a payload is a whole unit of the sender's writes.
    m_heldFrameBytes = 0;
    if (outcome.stop == frame::CutStop::kTooLong)
    {
        RejectFrame(event.channel, outcome.announcedBytes, BodyLimit(m_channel.lock()));
    }
    else if (outcome.stop == frame::CutStop::kIncomplete)
    {
        NOLVA_LOG_WARN(channel::ChannelLogger(), "Message frame incomplete at the end of a packet: "
                                                     << outcome.leftoverBytes << " bytes dropped");
    }
}

// Connection events

void DefaultMessageChannel::Adapter::OnConnect(const channel::SocketChannelEvent& event)
{
    // Stays set from here on, so a later error is reported to the listeners instead of starting
    // another connect attempt.
    m_connected = true;
    m_attempts = 0;
    if (const std::shared_ptr<DefaultMessageChannel> owner = m_channel.lock())
    {
        // Must come before the listeners are called: a Send from OnConnect needs this socket
        // channel, and OnError and OnClose ignore events from any other.
        owner->SetSocketChannel(event.channel);
        const std::shared_ptr<MessageChannel> self = owner;
        // Server listeners are told first. A channel listener that one of them adds during
        // OnAccept is therefore in the snapshot taken below and still gets its OnConnect.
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
    // From here on the channel lives only as long as others hold it.
    m_channelHold.reset();
}

// Drops errors from a socket channel that a retry has already replaced. While attempts remain, a
// failed connect leads to a new attempt and the listeners hear nothing of it.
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

// Returns true when a new attempt was started. The first attempt counts too: with m_maxAttempts at
// 3, failures 1 and 2 each open a new socket channel, and failure 3 returns false so that OnError
// reports it.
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
        // Tells OnDetach that the next detach belongs to the failed attempt; without it, the
        // listeners would be detached and cleared while the retry is still running.
        m_retryPending = true;
        // The same adapter listens to the new socket channel, so the attempt count and the hold on
        // the message channel carry over.
        owner->SetSocketChannel(processor->CreateChannel(*config, shared_from_this()));
        return true;
    }
    NOLVA_LOG_DEBUG(channel::ChannelLogger(),
                    "connect failed (" << m_attempts << "/" << m_maxAttempts << ")");
    // Giving up early, for want of a processor, also uses up the remaining attempts: with a limit
    // of 3, a count of 1 becomes 3, and later failures are final as well.
    m_attempts = std::max(m_attempts, m_maxAttempts);
    return false;
}

// The close of an attempt that a retry has replaced is not passed on, since the message channel
// itself is still connecting.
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
        // Cleared only after every listener in the snapshot was told, which makes OnDetach their
        // last call and releases the channel's references to them.
        owner->ClearListeners();
    }
    // Needed for a channel that never connected: OnConnect did not release the hold, and the
    // channel would otherwise keep itself alive.
    m_channelHold.reset();
}

} // namespace nolva::net::message
