// The rules by which a message channel cuts received bytes into frames, as one table run through both
// receive paths: the stream path (each chunk appended to the read buffer, then a read event) and the packet
// path (each chunk one reliable-UDP payload). Also the reasons a body is refused, as the log line gives them.
#include "net/message/DefaultMessageChannel.h"

#include "support/FakeSocketChannel.h"
#include "support/LogCapture.h"
#include "support/MessageClasses.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace nolva::net::message::test
{
namespace
{

using net::test::FakeSocketChannel;
using net::test::Frame;

// One message channel on a fake socket channel, connected.
struct Rig
{
    // Wires the adapter to the channel and the fake socket, then reports a connect so that frames
    // are handled as on a live connection. The limit goes into the configuration before the
    // channel is made from it, and the listener is added before the connect so that its log begins
    // with that event.
    explicit Rig(std::uint32_t maxBodyBytes)
    {
        object::MetaClassT<Ping>::GetInstance();
        auto config = std::make_shared<MessageChannelConfig>();
        config->m_maxBodyBytes = maxBodyBytes;
        channel = std::make_shared<DefaultMessageChannel>(config, nullptr);
        channel->AddListener(listener);
        channel->GetAdapter()->Wire({}, channel);
        socket->SetListener(channel->GetAdapter());
        channel->GetAdapter()->OnConnect(channel::SocketChannelEvent{socketChannel});
    }
    // Ends the link through which the adapter holds its channel; without it the two could outlive
    // the rig.
    ~Rig() { socket->ReleaseListener(); }
    // A copy would share the fake socket, and the first destructor to run would take the listener
    // from the other rig.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    void Stream(const Bytes& chunk)
    {
        // The buffer belongs to the socket and lives on between calls, so a frame may be completed
        // by a later chunk.
        socket->GetReadBuffer()->Write(chunk.data(), chunk.size());
        channel->GetAdapter()->OnRead(channel::SocketChannelEvent{socketChannel});
    }
    void Packet(const Bytes& chunk)
    {
        // Each payload gets a stream of exactly its own size, so nothing of an earlier chunk can
        // complete it.
        auto packet = std::make_shared<stream::FixedSizeMemoryStream>(chunk.size());
        packet->Write(chunk.data(), chunk.size());
        channel->GetAdapter()->OnPacket(channel::SocketChannelPacketEvent{socketChannel, packet, true});
    }
    Events Log() const
    {
        Events log = listener->Log();
        // Drops the "connect" that the constructor caused. Erasing needs a non-empty log, so this
        // relies on that event having been recorded.
        log.erase(log.begin());
        return log;
    }

    std::shared_ptr<FakeSocketChannel> socket = std::make_shared<FakeSocketChannel>();
    // The same object seen through its base type, as the events require. It must stay declared
    // after socket, because members are initialised in the order of declaration.
    std::shared_ptr<channel::SocketChannel> socketChannel = socket;
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::shared_ptr<DefaultMessageChannel> channel;
};

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
    {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to = std::numeric_limits<std::size_t>::max())
{
    // The end is clamped to the size, so the default means up to the last byte; the start is not
    // clamped and must lie within the bytes. Slice(p7, 0, 3) and Slice(p7, 3) together give p7
    // again.
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(to, bytes.size())));
}

// Takes off the four length bytes.
Bytes Body(const Bytes& frame) { return Slice(frame, 4); }

struct Expected
{
    Events events;
    // Fragments each logged once, in the order given.
    std::vector<std::string> logs;
    bool closes = false;
};

TEST(FrameRulesTest, OneRuleSetOverTheStreamAndThePacketPath)
{
    const Bytes p7 = PingFrame(7);
    // The limit is compared with the body alone, so the boundary cases need the size without the
    // length bytes.
    const std::uint32_t p7Body = static_cast<std::uint32_t>(p7.size() - 4);
    // The value read as a length when a Ping frame is cut after 6 bytes: 4 length bytes and 2 body
    // bytes are gone, and the next four are 50 49 4E 47, which make 1346981447.
    const std::string tooLongOfPing = "Message frame too long: length=" + std::to_string(0x50494e47u);
    struct Case
    {
        const char* name;
        std::uint32_t limit;
        std::vector<Bytes> chunks;
        Expected stream;
        Expected packet;
    };
    const std::uint32_t big = frame::kDefaultMaxBodyBytes;
    // A length beyond the limit closes the channel, since the start of the next frame can no
    // longer be trusted; a body that merely fails to decode is skipped by its length. In the
    // cut-header row the second payload begins with the last length byte, now read as the highest
    // of four, so any nonzero value there announces at least 16777216 bytes. Four bytes of -1 are
    // read as unsigned, giving 4294967295.
    const Case cases[] = {
        {"two whole frames in one chunk",
         big,
         {Join({PingFrame(1), PingFrame(2)})},
         {{"message 1", "message 2"}, {}},
         {{"message 1", "message 2"}, {}}},
        {"empty and nil bodies",
         big,
         {Join({Frame({}), Frame({static_cast<char>(0xC0)}), PingFrame(3)})},
         {{"message null", "message 3"}, {"Message Deserialize failed: truncated\n"}},
         {{"message null", "message 3"}, {"Message Deserialize failed: truncated\n"}}},
        {"a body exactly at the limit", p7Body, {p7}, {{"message 7"}, {}}, {{"message 7"}, {}}},
        {"a body one beyond the limit closes, later bytes are dropped",
         p7Body - 1,
         {p7, PingFrame(8)},
         {{"error 1006"},
          {"Message frame too long: length=" + std::to_string(p7Body) +
           " limit=" + std::to_string(p7Body - 1) + ", closing the channel"},
          true},
         {{"error 1006"},
          {"Message frame too long: length=" + std::to_string(p7Body) +
           " limit=" + std::to_string(p7Body - 1)},
          true}},
        {"4 GiB announced",
         big,
         {Bytes{-1, -1, -1, -1, 'x'}},
         {{"error 1006"}, {"Message frame too long: length=4294967295"}, true},
         {{"error 1006"}, {"Message frame too long: length=4294967295"}, true}},
        // A stream keeps an incomplete frame whole for the next read; a payload is a unit of its own, so its
        // tail is dropped and the next payload is read from its own first byte (here the Ping's class id,
        // which announces far more than the limit).
        {"a frame cut inside its body",
         big,
         {Join({PingFrame(4), Slice(p7, 0, 6)}), Join({Slice(p7, 6), PingFrame(5)})},
         {{"message 4", "message 7", "message 5"}, {}},
         {{"message 4", "error 1006"},
          {"Message frame incomplete at the end of a packet: 6 bytes dropped", tooLongOfPing},
          true}},
        {"a header cut short",
         big,
         {Slice(p7, 0, 3), Slice(p7, 3)},
         {{"message 7"}, {}},
         {{"error 1006"},
          {"Message frame incomplete at the end of a packet: 3 bytes dropped", "Message frame too long"},
          true}},
        {"bytes after the one object fail the frame, the next frame is delivered",
         big,
         {Join({Frame(Join({Body(PingFrame(6)), Bytes{static_cast<char>(0xC0)}})), PingFrame(9)})},
         {{"message 9"}, {"Message Deserialize failed: trailing bytes\n"}},
         {{"message 9"}, {"Message Deserialize failed: trailing bytes\n"}}},
    };
    for (const auto& c : cases)
    {
        for (const bool packets : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (packets ? " (packets)" : " (stream)"));
            // Capture and rig are new for each pass, so the counts concern one path only. The
            // capture is declared first and therefore outlives the rig.
            nolva::test::LogCapture capture;
            Rig rig(c.limit);
            for (const Bytes& chunk : c.chunks)
            {
                packets ? rig.Packet(chunk) : rig.Stream(chunk);
            }
            const Expected& expected = packets ? c.packet : c.stream;
            EXPECT_EQ(rig.Log(), expected.events);
            EXPECT_EQ(rig.socket->m_closes, expected.closes ? 1 : 0);
            // Kept across the fragments: each search goes on from the line where the previous one
            // matched. Two fragments may share a line, but one that appears only earlier runs the
            // search to the end and fails.
            std::size_t line = 0;
            for (const std::string& fragment : expected.logs)
            {
                EXPECT_EQ(capture.Count(fragment), 1u) << fragment;
                while (line < capture.Lines().size() &&
                       capture.Lines()[line].find(fragment) == std::string::npos)
                {
                    ++line;
                }
                EXPECT_LT(line, capture.Lines().size()) << "out of order: " << fragment;
            }
            if (!packets)
            {
                // Asked of the stream path only, as that is where an incomplete frame waits for
                // more bytes. It holds after a close too, when the rest has been discarded.
                EXPECT_EQ(rig.channel->GetAdapter()->GetHeldFrameBytes(), 0u) << "nothing left half-read";
            }
        }
    }
}

TEST(FrameRulesTest, AStreamHoldsAnIncompleteFrameUntilItsLastByte)
{
    Rig rig(frame::kDefaultMaxBodyBytes);
    const Bytes frame = PingFrame(1, "held");
    // Stops one byte short of the full frame. Writing the test as i + 1 avoids subtracting from an
    // unsigned size.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i)
    {
        SCOPED_TRACE(i);
        rig.Stream(Bytes{frame[i]});
        // The length bytes count as held too: after the first byte the value is 1, although no
        // body length is known yet.
        EXPECT_EQ(rig.channel->GetAdapter()->GetHeldFrameBytes(), i + 1);
        EXPECT_EQ(rig.channel->GetAdapter()->GetFramesCut(), 0u);
    }
    // The last byte completes the frame: it is delivered, counted once as cut, and nothing stays
    // held.
    rig.Stream(Bytes{frame.back()});
    EXPECT_EQ(rig.Log(), (Events{"message 1"}));
    EXPECT_EQ(rig.channel->GetAdapter()->GetHeldFrameBytes(), 0u);
    EXPECT_EQ(rig.channel->GetAdapter()->GetFramesCut(), 1u);
}

// A body that does not decode is skipped with the decoder's reason; the channel stays open.
TEST(FrameRulesTest, ARefusedBodyNamesItsReason)
{
    const Bytes ping = Body(PingFrame(2));
    struct Case
    {
        const char* name;
        Bytes body;
        const char* reason;
    };
    Bytes deep;
    for (int i = 0; i < 200; ++i)
    {
        // Each of these bytes opens one more level, so 200 levels surround a single nil. That
        // closing nil matters: without it the body would also be cut short.
        deep.push_back(static_cast<char>(0x91));
    }
    deep.push_back(static_cast<char>(0xC0));
    const auto hex = [](const char* text)
    {
        const nolva::test::Bytes bytes = nolva::test::FromHex(text);
        // FromHex gives another byte container than the one used for frames, so the bytes are
        // copied over one by one.
        return Bytes(bytes.begin(), bytes.end());
    };
    const Case cases[] = {
        {"cut inside the object header", Slice(ping, 0, 4), "truncated"},
        // The decoder holds every count against the bytes left, so a body cut after its property count is
        // refused there.
        {"cut after the property count", Slice(ping, 0, ping.size() - 1), "count"},
        {"unregistered class id", hex("D6 0F 7E 57 99 99 90"), "unknown class"},
        {"a count beyond the bytes left", hex("D6 10 FF FF FF EF DD 7F FF FF FF 01"), "count"},
        {"nested past the depth limit", deep, "depth"},
        {"a metaclass where an object is read", hex("D6 0F FF FF FF EA 91 FB"), "wrong class"},
        {"a value of the wrong type", hex("C1"), "wrong type"},
        {"bytes after the object", Join({ping, Bytes{0x01}}), "trailing bytes"},
    };
    for (const auto& c : cases)
    {
        for (const bool packets : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (packets ? " (packets)" : " (stream)"));
            nolva::test::LogCapture capture;
            Rig rig(frame::kDefaultMaxBodyBytes);
            // Frame gives even a bad body a correct length, so the refusal comes from the decoder
            // and not from the cutting. The Ping behind it arrives only if exactly that length was
            // skipped.
            const Bytes bytes = Join({Frame(c.body), PingFrame(3)});
            packets ? rig.Packet(bytes) : rig.Stream(bytes);
            // The line break in the fragment ties the reason to the end of its line, so a longer
            // reason that merely begins the same way does not count.
            EXPECT_EQ(capture.Count(std::string("Message Deserialize failed: ") + c.reason + "\n"), 1u)
                << ::testing::PrintToString(capture.Lines());
            EXPECT_EQ(rig.Log(), (Events{"message 3"}));
            EXPECT_EQ(rig.socket->m_closes, 0);
        }
    }
}

} // namespace
} // namespace nolva::net::message::test
