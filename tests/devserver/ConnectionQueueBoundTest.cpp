// A connection's bound on what its transport holds for the peer, over a socket channel whose write buffer
// never drains (a peer that reads nothing): a send that leaves more than the bound queued, when something
// was queued before it, ends the connection's sending; one message of any size still goes into an empty
// queue, so that a peer that keeps up gets every answer the body limit allows. The close itself, which drops
// the queue of a TCP stream, is shown end to end (OutgoingQueueBoundTest) and on the channel
// (IOCPSocketChannelTest).
#include "devserver/Connection.h"

#include "net/message/DefaultMessageChannel.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/FakeSocketChannel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using net::test::FakeSocketChannel;

constexpr std::size_t kBound = 1000;
constexpr std::size_t kFrameHeader = 4;

// A connection over a message channel over a socket channel that keeps every frame written to it.
struct Peer
{
    Peer()
    {
        channel->GetAdapter()->Wire({}, channel);
        socket->SetListener(channel->GetAdapter());
        channel->SetSocketChannel(socket);
        connection->SetMaxQueuedSendBytes(kBound);
    }
    // The Adapter holds its channel until the socket channel lets go of it.
    ~Peer() { socket->ReleaseListener(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    std::shared_ptr<FakeSocketChannel> socket = std::make_shared<FakeSocketChannel>();
    std::shared_ptr<net::message::DefaultMessageChannel> channel =
        std::make_shared<net::message::DefaultMessageChannel>(
            std::make_shared<net::message::MessageChannelConfig>(), nullptr);
    std::shared_ptr<Connection> connection = std::make_shared<Connection>(1, Transport::kRoomTcp, channel);
};

// A body whose frame takes `frameBytes` of the queue.
std::vector<char> BodyOfFrame(std::size_t frameBytes)
{
    return std::vector<char>(frameBytes - kFrameHeader, '\x01');
}

TEST(ConnectionQueueBoundTest, ASendThatLeavesTheQueuePastTheBoundEndsTheSending)
{
    struct Case
    {
        const char* name;
        std::vector<std::size_t> frames; // bytes each send adds to the queue
        bool over;
    };
    const Case cases[] = {
        {"up to the bound exactly", {500, 500}, false},
        {"one byte past the bound", {500, 501}, true},
        {"one frame as large as the bound", {kBound}, false},
        {"one frame larger than the bound into an empty queue", {5 * kBound}, false},
        {"any frame after a large one", {5 * kBound, 5}, true},
        {"many small frames, the last one past", std::vector<std::size_t>(101, 10), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Peer peer;
        Connection& connection = *peer.connection;
        std::size_t queued = 0;
        for (const std::size_t frame : c.frames)
        {
            ASSERT_FALSE(connection.IsClosing());
            EXPECT_TRUE(connection.SendEncoded(BodyOfFrame(frame)));
            queued += frame;
        }
        EXPECT_EQ(connection.GetQueuedSendBytes(), queued);
        EXPECT_EQ(connection.IsOverQueueBound(), c.over);
        EXPECT_EQ(connection.IsClosing(), c.over);
        EXPECT_EQ(connection.GetQueueOverflowBytes(), c.over ? queued : 0u);
        if (c.over)
        {
            // Nothing more goes out, object or bytes; the server closes it.
            EXPECT_FALSE(connection.SendEncoded(BodyOfFrame(5)));
            EXPECT_FALSE(connection.Send(std::make_shared<net::object::StringObject>("late")));
            EXPECT_EQ(connection.GetQueuedSendBytes(), queued);
        }
    }
}

TEST(ConnectionQueueBoundTest, ObjectsCountAsTheirFramesAndZeroMeansNoBound)
{
    const auto text = std::make_shared<net::object::StringObject>(std::string(kBound, 't'));
    {
        Peer peer;
        // A large object into the empty queue goes; the next one is one too many.
        EXPECT_TRUE(peer.connection->Send(text));
        EXPECT_GT(peer.connection->GetQueuedSendBytes(), kBound);
        EXPECT_FALSE(peer.connection->IsOverQueueBound());
        EXPECT_TRUE(peer.connection->Send(std::make_shared<net::object::StringObject>("x")));
        EXPECT_TRUE(peer.connection->IsOverQueueBound());
    }
    Peer unbounded;
    unbounded.connection->SetMaxQueuedSendBytes(0);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(unbounded.connection->Send(text));
    }
    EXPECT_FALSE(unbounded.connection->IsOverQueueBound());
    EXPECT_GT(unbounded.connection->GetQueuedSendBytes(), 20 * kBound);
}

TEST(ConnectionQueueBoundTest, AConnectionPastItsBoundIsClosedOnce)
{
    Peer peer;
    ASSERT_TRUE(peer.connection->SendEncoded(BodyOfFrame(600)));
    ASSERT_TRUE(peer.connection->SendEncoded(BodyOfFrame(600)));
    ASSERT_TRUE(peer.connection->IsOverQueueBound());
    EXPECT_EQ(peer.socket->m_closes, 0);
    // A channel that is no TCP stream has no queue to drop and is simply closed.
    peer.connection->CloseDiscarding();
    EXPECT_EQ(peer.socket->m_closes, 1);
    EXPECT_FALSE(peer.connection->IsOverQueueBound());
    EXPECT_TRUE(peer.connection->IsClosing());
    peer.connection->CloseDiscarding();
    peer.connection->Close();
    EXPECT_EQ(peer.socket->m_closes, 1);
}

} // namespace
} // namespace nolva::devserver::test
