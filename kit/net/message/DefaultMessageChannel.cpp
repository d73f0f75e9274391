#include "net/message/DefaultMessageChannel.h"

#include "net/channel/SocketLog.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/message/ListenerSnapshot.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/SerializationManager.h"
#include "net/util/StreamPool.h"

#include <cstdint>
#include <limits>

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
    stream::MemoryStream* frame = util::StreamPool::Take();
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
        else
        {
            static constexpr char kPlaceholder[4] = {0, 0, 0, 0};
            frame->Append(kPlaceholder, sizeof kPlaceholder);
            io::msgpack::MessagePackEncoder encoder;
            encoder.SetStream(frame);
            const bool ok = serialization::SerializationManager::GetInstance()->WriteObject(
                encoder, metaClass, message.get());
            if (!ok || frame->Size() - 4 > std::numeric_limits<std::uint32_t>::max())
            {
                NOLVA_LOG_WARN(channel::ChannelLogger(),
                               "MessageChannel::Send: message serialization failed. message="
                                   << (metaClass != nullptr ? metaClass->GetName() : ""));
                socketChannel->CancelWrite();
            }
            else
            {
                total = static_cast<std::uint32_t>(frame->Size());
                const std::uint32_t body = total - 4;
                char* head = frame->Data();
                head[0] = static_cast<char>(body >> 24);
                head[1] = static_cast<char>(body >> 16);
                head[2] = static_cast<char>(body >> 8);
                head[3] = static_cast<char>(body);
                encoded = true;
                written = socketChannel->Write(frame->Data(), total, reliable);
            }
        }
    }
    util::StreamPool::Give(frame);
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
