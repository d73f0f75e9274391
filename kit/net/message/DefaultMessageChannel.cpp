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
    std::shared_ptr<channel::SocketChannel> socketChannel = std::move(m_socketChannel);
    if (socketChannel != nullptr)
    {
        // The Adapter goes first, so that nothing the close raises reaches this channel.
        socketChannel->SetListener(nullptr);
        socketChannel->Close();
    }
}

bool DefaultMessageChannel::Send(const std::shared_ptr<object::Object>& message, bool reliable)
{
    const object::MetaClass* metaClass =
        message != nullptr ? message->GetMetaClass() : object::MetaClassT<object::Object>::GetInstance();
    stream::MemoryStream* bytes = util::StreamPool::Take();
    bool encoded = false;
    bool written = false;
    std::uint32_t total = 0;
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        const std::shared_ptr<channel::SocketChannel> socketChannel = m_socketChannel;
        if (socketChannel == nullptr || !socketChannel->BeginWrite())
        {
            NOLVA_LOG_WARN(channel::ChannelLogger(), "DefaultMessageChannel::Send Write failed");
        }
        else if (!frame::AppendEncodedFrame(message.get(), *bytes))
        {
            NOLVA_LOG_WARN(channel::ChannelLogger(),
                           "MessageChannel::Send: message serialization failed. message="
                               << (metaClass != nullptr ? metaClass->GetName() : ""));
            socketChannel->CancelWrite();
        }
        else
        {
            total = static_cast<std::uint32_t>(bytes->Size());
            encoded = true;
            written = socketChannel->Write(bytes->Data(), total, reliable);
        }
    }
    util::StreamPool::Give(bytes);
    if (encoded)
    {
        const std::shared_ptr<MessageChannel> self = shared_from_this();
        const ListenerSnapshot<MessageChannelListener> snapshot(m_listeners);
        for (const auto& listener : snapshot)
        {
            listener->OnSend(MessageChannelMessageEvent{self, message, total});
        }
    }
    return written;
}

} // namespace nolva::net::message
