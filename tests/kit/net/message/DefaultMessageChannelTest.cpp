// DefaultMessageChannel over a fake socket channel: the exact frame bytes a Send writes, the refusals and the
// encoding failure, the packet form of receiving (reliable UDP payloads) and what destruction does.
#include "net/message/DefaultMessageChannel.h"

#include "net/object/WrapperObjectImpl.h"
#include "support/FakeSocketChannel.h"
#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{
namespace
{

using net::test::FakeSocketChannel;

// Puts a channel between a recording listener and a fake socket channel, so that no network or
// processor is needed. Outgoing calls are judged by the bytes and flags the fake has kept;
// incoming traffic is played by calling the adapter's event methods directly. SetUp links channel,
// adapter and fake in both directions, and TearDown has to undo that link, or the adapter would
// keep its channel alive.
class DefaultMessageChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Makes the Ping class known before a frame is decoded, since a body names its class by id
        // and an unknown id is refused.
        object::MetaClassT<Ping>::GetInstance();
        m_channel =
            std::make_shared<DefaultMessageChannel>(std::make_shared<MessageChannelConfig>(), nullptr);
        m_channel->AddListener(m_listener);
        m_channel->GetAdapter()->Wire({}, m_channel);
        m_socket->SetListener(m_channel->GetAdapter());
        m_channel->SetSocketChannel(m_socket);
        // Sends are left out of the listener's log unless this is set; the Send tests need them to
        // see the frame sizes.
        m_listener->m_recordSends = true;
    }
    // The Adapter holds its channel until the socket channel lets go of it.
    void TearDown() override { m_socket->ReleaseListener(); }

    std::shared_ptr<FakeSocketChannel> m_socket = std::make_shared<FakeSocketChannel>();
    std::shared_ptr<RecordingListener> m_listener = std::make_shared<RecordingListener>();
    std::shared_ptr<DefaultMessageChannel> m_channel;
};

TEST_F(DefaultMessageChannelTest, SendWritesTheLengthThenTheBodyInOneWrite)
{
    ASSERT_TRUE(m_channel->Send(nullptr));
    // A null message is still a message: its body is the single byte 0xC0. The length is four
    // bytes with the highest first and does not count itself, so it is 1 for a frame of 5 bytes.
    EXPECT_EQ(m_socket->Written(), (Bytes{0, 0, 0, 1, static_cast<char>(0xC0)}));
    ASSERT_TRUE(m_channel->Send(MakePing(3, "abc"), false));
    EXPECT_EQ(m_socket->Written(), PingFrame(3, "abc"));
    // The one-argument Send is the reliable one.
    EXPECT_EQ(m_socket->m_reliable, (std::vector<bool>{true, false}));
    // The size reported for a send is that of the whole frame: 4 length bytes plus 1 body byte
    // give the 5.
    EXPECT_EQ(m_listener->Log(), (Events{"send 5", "send " + std::to_string(PingFrame(3, "abc").size())}));
}

TEST_F(DefaultMessageChannelTest, RefusalsAndEncodingFailuresWriteNothing)
{
    nolva::test::LogCapture capture;
    // Refuses the write at its beginning, before the message is encoded.
    m_socket->m_acceptBegin = false;
    EXPECT_FALSE(m_channel->Send(MakePing(1)));
    EXPECT_EQ(capture.Count("DefaultMessageChannel::Send Write failed"), 1u);
    m_socket->m_acceptBegin = true;

    // A container that holds itself cannot be written.
    auto loop = std::make_shared<object::ObjectVectorObject>();
    loop->m_value.push_back(loop);
    EXPECT_FALSE(m_channel->Send(loop));
    // Breaks the cycle of shared pointers, which would otherwise keep the object alive for good.
    loop->m_value.clear();
    EXPECT_EQ(capture.Count("MessageChannel::Send: message serialization failed. message=" +
                            loop->GetMetaClass()->GetName()),
              1u);
    // Only the encoding failure had begun a write, so there is one cancel; the write refused at
    // its beginning had nothing to undo.
    EXPECT_EQ(m_socket->m_cancels, 1);
    EXPECT_TRUE(m_socket->Written().empty());
    EXPECT_TRUE(m_listener->Log().empty());

    // Now the beginning is accepted and the message encodes, but the finished frame is refused,
    // which Send must also report as false.
    m_socket->m_acceptWrite = false;
    EXPECT_FALSE(m_channel->Send(MakePing(2)));
    EXPECT_TRUE(m_socket->Written().empty());
}

TEST_F(DefaultMessageChannelTest, PacketsDeliverTheirWholeFramesAndDropTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> pieces;
        Events expected;
    };
    const Bytes cut = PingFrame(9);
    // The rows show what does not stop a packet: an empty body gives no message, yet the frame
    // after it is still delivered. Three leftover bytes cannot even hold the four-byte length and
    // are dropped without an error event.
    const Case cases[] = {
        {"two frames", {PingFrame(1), PingFrame(2)}, {"message 1", "message 2"}},
        {"last frame cut short", {PingFrame(3), Bytes(cut.begin(), cut.end() - 1)}, {"message 3"}},
        {"three bytes left over", {PingFrame(4), Bytes{0, 0, 0}}, {"message 4"}},
        {"null and empty bodies",
         {net::test::Frame({static_cast<char>(0xC0)}), net::test::Frame({}), PingFrame(5)},
         {"message null", "message 5"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh listener per case starts with an empty log, while the channel itself carries on
        // from case to case; what one packet dropped must not leak into the next.
        auto listener = std::make_shared<RecordingListener>();
        m_channel->AddListener(listener);
        // The pieces go into one stream and are delivered by a single event, so they count as one
        // packet however many there are.
        auto packet = std::make_shared<stream::FixedSizeMemoryStream>(1280);
        for (const auto& piece : c.pieces)
        {
            packet->Write(piece.data(), piece.size());
        }
        const std::shared_ptr<channel::SocketChannel> socketChannel = m_socket;
        m_channel->GetAdapter()->OnPacket(channel::SocketChannelPacketEvent{socketChannel, packet, true});
        EXPECT_EQ(listener->Log(), c.expected);
        m_channel->RemoveListener(listener);
    }
}

TEST_F(DefaultMessageChannelTest, EachDeliveredFrameTellsWhetherItsPacketCameReliably)
{
    // What the adapter says while each frame is delivered, to a listener and to the body hook.
    class Watcher final : public MessageChannelListener
    {
    public:
        explicit Watcher(const DefaultMessageChannel::Adapter& adapter) : m_adapter(adapter) {}
        void OnConnect(const MessageChannelEvent&) override {}
        void OnMessage(const MessageChannelMessageEvent&) override
        {
            // Asked from inside the callback, because the answer belongs to the frame being
            // delivered and changes with the next packet.
            seen.push_back(m_adapter.IsLastFrameReliable());
        }
        void OnSend(const MessageChannelMessageEvent&) override {}
        void OnClose(const MessageChannelEvent&) override {}
        void OnError(const MessageChannelErrorEvent&) override {}
        void OnDetach() override {}
        std::vector<bool> seen;

    private:
        const DefaultMessageChannel::Adapter& m_adapter;
    };
    const DefaultMessageChannel::Adapter& adapter = *m_channel->GetAdapter();
    EXPECT_TRUE(adapter.IsLastFrameReliable()) << "nothing came yet";
    auto watcher = std::make_shared<Watcher>(adapter);
    m_channel->AddListener(watcher);
    std::vector<bool> hooked;
    ASSERT_TRUE(m_channel->SetBodyHook(
        [&](const std::shared_ptr<MessageChannel>&, std::span<const char>)
        {
            hooked.push_back(adapter.IsLastFrameReliable());
            // Returning false leaves the frame to the normal decoding, so the listener sees the
            // same frames as the hook.
            return false;
        }));
    const std::shared_ptr<channel::SocketChannel> socketChannel = m_socket;
    for (const bool reliable : {false, true, false})
    {
        auto packet = std::make_shared<stream::FixedSizeMemoryStream>(1280);
        for (const Bytes& frame : {PingFrame(1), PingFrame(2)})
        {
            packet->Write(frame.data(), frame.size());
        }
        m_channel->GetAdapter()->OnPacket(channel::SocketChannelPacketEvent{socketChannel, packet, reliable});
    }
    // Two frames in each of three packets make six entries. The order false, true, false shows
    // that the flag is changed both ways and holds for every frame of its packet.
    const std::vector<bool> expected = {false, false, true, true, false, false};
    EXPECT_EQ(watcher->seen, expected);
    EXPECT_EQ(hooked, expected);
    m_channel->RemoveListener(watcher);
}

TEST_F(DefaultMessageChannelTest, EventsOfAnotherSocketChannelAreIgnored)
{
    auto stale = std::make_shared<FakeSocketChannel>();
    const std::shared_ptr<channel::SocketChannel> staleChannel = stale;
    // Connecting first gives the stale error and close something to end, so wrongly accepting them
    // would add entries after "connect".
    m_channel->GetAdapter()->OnConnect(channel::SocketChannelEvent{m_channel->GetSocketChannel()});
    m_channel->GetAdapter()->OnError(channel::SocketChannelErrorEvent{staleChannel, 1006});
    m_channel->GetAdapter()->OnClose(channel::SocketChannelEvent{staleChannel});
    EXPECT_EQ(m_listener->Log(), (Events{"connect"}));
    m_channel->GetAdapter()->OnError(channel::SocketChannelErrorEvent{m_channel->GetSocketChannel(), 1006});
    EXPECT_EQ(m_listener->Log(), (Events{"connect", "error 1006"}));
    // An error from the channel's own socket ends the connection, and the adapter then lets go of
    // the channel.
    EXPECT_FALSE(m_channel->GetAdapter()->IsHoldingChannel());
}

TEST_F(DefaultMessageChannelTest, DestructionClosesTheSocketChannelAndTakesTheAdapterOff)
{
    m_channel->GetAdapter()->OnConnect(channel::SocketChannelEvent{m_channel->GetSocketChannel()});
    // Taken while the channel still exists; a weak pointer lets the test see the adapter go
    // without keeping it alive.
    std::weak_ptr<DefaultMessageChannel::Adapter> adapter = m_channel->GetAdapter();
    m_channel.reset();
    EXPECT_EQ(m_socket->m_closes, 1);
    EXPECT_EQ(m_socket->GetListener(), nullptr);
    EXPECT_TRUE(adapter.expired());
    // Destruction is silent towards the listener: the socket is closed, but no close, error or
    // detach event follows.
    EXPECT_EQ(m_listener->Log(), (Events{"connect"}));
}

} // namespace
} // namespace nolva::net::message::test
