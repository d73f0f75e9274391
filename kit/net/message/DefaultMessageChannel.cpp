/*
 * Sends whole frames over the socket channel in use, from an object or from bytes encoded
 * elsewhere. Send and SendEncoded differ in the fill they pass to WriteFrame, which handles the
 * mutex, the pooled stream and the single Write. Send alone then raises OnSend, once the mutex is
 * released.
 */
#include "net/message/DefaultMessageChannel.h"

#include "net/channel/SocketLog.h"
#include "net/frame/Frame.h"
#include "net/message/ListenerSnapshot.h"
#include "net/object/MetaClassT.h"
#include "net/util/StreamPool.h"

#include <cstdint>

namespace nolva::net::message
{

DefaultMessageChannel::DefaultMessageChannel(std::shared_ptr<MessageChannelConfig> config,
                                             std::shared_ptr<ServerMessageChannel> server)
    : AbstractMessageChannel(std::move(config), std::move(server)), m_adapter(std::make_shared<Adapter>())
{
}

DefaultMessageChannel::~DefaultMessageChannel()
{
    // Moving empties the member first, so this channel already reads as unconnected while the
    // close runs.
    std::shared_ptr<channel::SocketChannel> socketChannel = std::move(m_socketChannel);
    if (socketChannel != nullptr)
    {
        // The Adapter goes first, so that nothing the close raises reaches this channel.
        socketChannel->SetListener(nullptr);
        socketChannel->Close();
    }
}

template <class Fill>
DefaultMessageChannel::FrameWrite DefaultMessageChannel::WriteFrame(bool reliable, const char* writeFailed,
                                                                    Fill&& fill)
{
    // Taken and given back outside the mutex; refused, cancelled and written frames all reach the
    // Give below.
    stream::MemoryStream* bytes = util::StreamPool::Take();
    FrameWrite result;
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        // The local share keeps the socket channel alive through the write even if the member is
        // replaced meanwhile.
        const std::shared_ptr<channel::SocketChannel> socketChannel = m_socketChannel;
        if (socketChannel == nullptr || !socketChannel->BeginWrite())
        {
            NOLVA_LOG_WARN(channel::ChannelLogger(), writeFailed);
        }
        else if (!fill(*bytes))
        {
            // BeginWrite has succeeded by now, so a frame that cannot be filled has to end that
            // write here.
            socketChannel->CancelWrite();
        }
        else
        {
            result.total = static_cast<std::uint32_t>(bytes->Size());
            result.filled = true;
            result.written = socketChannel->Write(bytes->Data(), result.total, reliable);
        }
    }
    util::StreamPool::Give(bytes);
    return result;
}

bool DefaultMessageChannel::Send(const std::shared_ptr<object::Object>& message, bool reliable)
{
    const FrameWrite result =
        WriteFrame(reliable, "DefaultMessageChannel::Send Write failed",
                   [&message](stream::MemoryStream& bytes)
                   {
                       if (frame::AppendEncodedFrame(message.get(), bytes))
                       {
                           return true;
                       }
                       // A null message has no class to ask, so the warning names the base Object
                       // class instead.
                       const object::MetaClass* metaClass =
                           message != nullptr ? message->GetMetaClass()
                                              : object::MetaClassT<object::Object>::GetInstance();
                       NOLVA_LOG_WARN(channel::ChannelLogger(),
                                      "MessageChannel::Send: message serialization "
                                      "failed. message="
                                          << (metaClass != nullptr ? metaClass->GetName() : ""));
                       return false;
                   });
    // The encoding decides here, not the write: OnSend is raised even when Write returned false,
    // and only the return value tells the two apart.
    if (result.filled)
    {
        // Keeps this channel alive through the loop if a listener drops the last other share.
        const std::shared_ptr<MessageChannel> self = shared_from_this();
        const ListenerSnapshot<MessageChannelListener> snapshot(m_listeners);
        for (const auto& listener : snapshot)
        {
            listener->OnSend(MessageChannelMessageEvent{self, message, result.total});
        }
    }
    return result.written;
}

bool DefaultMessageChannel::SendEncoded(std::span<const char> body, bool reliable)
{
    // Refused before a pooled stream is taken or a write begun.
    if (body.empty() || !frame::FitsFrame(body.size()))
    {
        NOLVA_LOG_WARN(channel::ChannelLogger(),
                       "DefaultMessageChannel::SendEncoded refused a body of " << body.size() << " bytes");
        return false;
    }
    return WriteFrame(reliable, "DefaultMessageChannel::SendEncoded Write failed",
                      [body](stream::MemoryStream& bytes) { return frame::AppendBodyFrame(body, bytes); })
        .written;
}

bool DefaultMessageChannel::SetBodyHook(BodyHook hook)
{
    // An empty hook is stored as null, not as a pointer to an empty function, so testing the
    // pointer is enough to know whether a hook is set.
    m_bodyHook = hook ? std::make_shared<const BodyHook>(std::move(hook)) : nullptr;
    return true;
}

} // namespace nolva::net::message
