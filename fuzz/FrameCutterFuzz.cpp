// libFuzzer target of the frame cutter: arbitrary byte chunks reach a message channel through its stream
// path (each chunk appended to the read buffer, then a read event) or its packet path (each chunk one
// payload). On the stream path the same bytes must give the same messages however they are cut, and what
// the channel holds back never exceeds one header and one body at the limit.
//
// Input: one byte choosing the path (bit 0) and the body limit (bits 1-3), then chunks, each a length byte
// and that many bytes (the last one may be short).
#include "net/channel/AbstractSocketChannel.h"
#include "net/channel/ChannelImpl.h"
#include "net/frame/Frame.h"
#include "net/logging/LogManager.h"
#include "net/message/DefaultMessageChannel.h"
#include "net/message/MessageChannelConfig.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/PortMessage.h"
#include "net/object/MetaClassT.h"
#include "net/stream/FixedSizeMemoryStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace nolva::fuzz
{
namespace
{

using namespace nolva::net;

class NullSocketChannel : public channel::AbstractSocketChannel<channel::ChannelImpl<channel::SocketChannel>>
{
public:
    bool Write(const char*, std::size_t, bool) override { return false; }
    void Flush() override {}
    void Close() override { ++closes; }
    int closes = 0;
};

// What the listeners heard, in order: a message's class id, or -1 for a nil, or the error code negated
// below -1000.
class Recorder : public message::MessageChannelListener
{
public:
    void OnConnect(const message::MessageChannelEvent&) override {}
    void OnMessage(const message::MessageChannelMessageEvent& event) override
    {
        heard.push_back(event.message != nullptr ? event.message->GetMetaClass()->GetClassId() : -1);
    }
    void OnSend(const message::MessageChannelMessageEvent&) override {}
    void OnClose(const message::MessageChannelEvent&) override {}
    void OnError(const message::MessageChannelErrorEvent& event) override { heard.push_back(-event.code); }
    void OnDetach() override {}
    std::vector<std::int64_t> heard;
};

struct Rig
{
    explicit Rig(std::uint32_t limit)
    {
        auto config = std::make_shared<message::MessageChannelConfig>();
        config->m_maxBodyBytes = limit;
        channel = std::make_shared<message::DefaultMessageChannel>(config, nullptr);
        channel->AddListener(recorder);
        channel->GetAdapter()->Wire({}, channel);
        socket->SetListener(channel->GetAdapter());
        channel->GetAdapter()->OnConnect(channel::SocketChannelEvent{socketChannel});
    }
    ~Rig() { socket->ReleaseListener(); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void Stream(const std::uint8_t* data, std::size_t size)
    {
        socket->GetReadBuffer()->Write(reinterpret_cast<const char*>(data), size);
        channel->GetAdapter()->OnRead(channel::SocketChannelEvent{socketChannel});
    }
    void Packet(const std::uint8_t* data, std::size_t size)
    {
        auto packet = std::make_shared<stream::FixedSizeMemoryStream>(size);
        packet->Write(reinterpret_cast<const char*>(data), size);
        channel->GetAdapter()->OnPacket(channel::SocketChannelPacketEvent{socketChannel, packet, true});
    }

    std::shared_ptr<NullSocketChannel> socket = std::make_shared<NullSocketChannel>();
    std::shared_ptr<channel::SocketChannel> socketChannel = socket;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<message::DefaultMessageChannel> channel;
};

constexpr std::uint32_t kLimits[] = {frame::kDefaultMaxBodyBytes, 0, 1, 5, 16, 64, 300, 4096};

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

} // namespace
} // namespace nolva::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace nolva::fuzz;
    static const bool quiet = []
    {
        nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kFatal + 1);
        // The seeds' golden bodies name it.
        nolva::net::object::MetaClassT<::PortMessage>::GetInstance();
        return true;
    }();
    (void)quiet;
    if (size == 0)
    {
        return 0;
    }
    const bool packets = (data[0] & 1U) != 0;
    const std::uint32_t limit = kLimits[(data[0] >> 1) & 7U];
    Rig cut(limit);
    std::vector<std::uint8_t> whole;
    std::size_t i = 1;
    while (i < size)
    {
        const std::size_t n = std::min<std::size_t>(data[i], size - i - 1);
        const std::uint8_t* chunk = data + i + 1;
        i += 1 + n;
        whole.insert(whole.end(), chunk, chunk + n);
        if (packets)
        {
            cut.Packet(chunk, n);
            Check(cut.channel->GetAdapter()->GetHeldFrameBytes() == 0);
            continue;
        }
        cut.Stream(chunk, n);
        const std::size_t held = cut.socket->GetReadBuffer()->ReadableBytes();
        Check(held == cut.channel->GetAdapter()->GetHeldFrameBytes());
        Check(held < nolva::net::frame::kFrameHeaderBytes + static_cast<std::size_t>(limit));
    }
    Check(cut.socket->closes <= 1);
    if (!packets)
    {
        Rig once(limit);
        once.Stream(whole.data(), whole.size());
        Check(once.recorder->heard == cut.recorder->heard);
        Check(once.socket->closes == cut.socket->closes);
    }
    return 0;
}
