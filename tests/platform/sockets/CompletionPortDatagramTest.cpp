// Datagram sockets on a completion port: receive and send, an oversized datagram ("message too long")
// and an ICMP refusal on a connected socket ("connection reset"), as their completions.
#include "nolva/platform/sockets/CompletionPort.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace nolva::platform::sockets
{
namespace
{

using test::Endpoint;
using test::OwnedSocket;

// Checks datagram operations posted to a completion port. A test binds loopback sockets,
// associates them with a key, posts a receive or send with its own Overlapped record and then
// dequeues from m_port. Completions are matched to operations by record address, and the byte
// count and error come from the Completion. A dequeue that returns false can still deliver a
// finished operation: a non-null overlapped marks one that failed.
class CompletionPortDatagramTest : public test::FamilyTest
{
protected:
    CompletionPort m_port;
};
NOLVA_FAMILY_TEST_SUITE(CompletionPortDatagramTest);

TEST_P(CompletionPortDatagramTest, SendAndReceiveDatagrams)
{
    OwnedSocket a = test::BoundLoopback(Family(), SOCK_DGRAM);
    OwnedSocket b = test::BoundLoopback(Family(), SOCK_DGRAM);
    const Endpoint toB = test::LocalOf(b);
    ASSERT_TRUE(ConnectSocket(a, toB.Get(), toB.length));
    // The keys tell the sockets apart later: 1 stands for the sender and 2 for the receiver.
    ASSERT_TRUE(m_port.Associate(a, 1));
    ASSERT_TRUE(m_port.Associate(b, 2));

    char buffer[32] = {};
    Segment in{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(b, &in, 1, &receive));
    char text[] = "datagram";
    Segment out{text, 8};
    Overlapped send;
    ASSERT_TRUE(m_port.PostSend(a, &out, 1, &send));

    Completion first = test::Next(m_port);
    Completion second = test::Next(m_port);
    // The two completions may come out in either order. Sorting them by key puts the send in first
    // and the receive in second, so the checks below don't depend on the order.
    if (first.key == 2)
    {
        std::swap(first, second);
    }
    EXPECT_EQ(first.overlapped, &send);
    EXPECT_EQ(first.bytes, 8u);
    EXPECT_EQ(second.overlapped, &receive);
    EXPECT_EQ(second.bytes, 8u);
    EXPECT_EQ(std::string(buffer, 8), "datagram");
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortDatagramTest, OversizedDatagramCompletesWithMessageTooLong)
{
    OwnedSocket a = test::BoundLoopback(Family(), SOCK_DGRAM);
    OwnedSocket b = test::BoundLoopback(Family(), SOCK_DGRAM);
    const Endpoint toB = test::LocalOf(b);
    ASSERT_TRUE(m_port.Associate(b, 2));
    const std::string big(300, 'q');
    Segment out{const_cast<char*>(big.data()), big.size()};
    ASSERT_EQ(SendTo(a, &out, 1, toB.Get(), toB.length), 300);
    char small[] = "fits";
    Segment next{small, 4};
    // Queued behind the big datagram before any receive is posted, so it can show that the
    // oversized one is removed whole and doesn't leave its tail for the next receive.
    ASSERT_EQ(SendTo(a, &next, 1, toB.Get(), toB.length), 4);

    char buffer[16] = {};
    Segment in{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(b, &in, 1, &receive));
    Completion completion;
    // False because the completion carries an error, yet the record and byte count are filled in:
    // 300 bytes meet a 16-byte buffer, so 16 are delivered and 284 dropped.
    EXPECT_FALSE(m_port.Dequeue(completion, 2000));
    EXPECT_EQ(completion.overlapped, &receive);
    EXPECT_EQ(completion.error, error::kMessageTooLong);
    EXPECT_EQ(completion.bytes, 16u); // the first bytes are there
    EXPECT_EQ(std::string(buffer, 16), std::string(16, 'q'));

    // The record and buffer can be used again because the earlier completion has been dequeued.
    ASSERT_TRUE(m_port.PostReceive(b, &in, 1, &receive));
    const Completion following = test::Next(m_port);
    EXPECT_EQ(following.error, 0);
    EXPECT_EQ(following.bytes, 4u);
    EXPECT_EQ(std::string(buffer, 4), "fits");
}

TEST_P(CompletionPortDatagramTest, RefusalOnAConnectedSocketCompletesTheReceiveWithConnectionReset)
{
    Endpoint dead;
    {
        // The inner scope closes the socket after its address is copied, which leaves a loopback
        // port with no receiver.
        OwnedSocket gone = test::BoundLoopback(Family(), SOCK_DGRAM);
        dead = test::LocalOf(gone);
    }
    OwnedSocket socket = test::BoundLoopback(Family(), SOCK_DGRAM);
    ASSERT_TRUE(ConnectSocket(socket, dead.Get(), dead.length));
    ASSERT_TRUE(m_port.Associate(socket, 6));
    char buffer[16];
    Segment in{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(socket, &in, 1, &receive));
    // The receive has to be pending before the send, so that the refusal completes an operation
    // already in flight.
    test::ExpectNothing(m_port);

    char text[] = "anyone?";
    Segment out{text, 7};
    Overlapped send;
    ASSERT_TRUE(m_port.PostSend(socket, &out, 1, &send));
    bool sawSend = false;
    bool sawReset = false;
    // Send and refusal may finish in either order, so the loop takes two completions and sorts
    // them by record. The result of Dequeue is ignored because the reset makes it false; a missing
    // or repeated completion leaves one of the flags unset.
    for (int i = 0; i < 2; ++i)
    {
        Completion completion;
        m_port.Dequeue(completion, 2000);
        if (completion.overlapped == &send)
        {
            sawSend = true;
            EXPECT_EQ(completion.error, 0);
            EXPECT_EQ(completion.bytes, 7u);
        }
        else if (completion.overlapped == &receive)
        {
            sawReset = true;
            EXPECT_EQ(completion.key, 6u);
            EXPECT_EQ(completion.error, error::kConnectionReset);
        }
    }
    EXPECT_TRUE(sawSend);
    EXPECT_TRUE(sawReset);
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortDatagramTest, RefusalConsumedByASecondSendStillReachesTheReceive)
{
    Endpoint dead;
    {
        OwnedSocket gone = test::BoundLoopback(Family(), SOCK_DGRAM);
        dead = test::LocalOf(gone);
    }
    OwnedSocket socket = test::BoundLoopback(Family(), SOCK_DGRAM);
    ASSERT_TRUE(ConnectSocket(socket, dead.Get(), dead.length));
    ASSERT_TRUE(m_port.Associate(socket, 6));
    char text[] = "x";
    Segment out{text, 1};
    Overlapped first;
    ASSERT_TRUE(m_port.PostSend(socket, &out, 1, &first));
    EXPECT_EQ(test::Next(m_port).error, 0);
    // The refusal arrives asynchronously. Without this wait the second send could run before it
    // and the case would not be exercised.
    ASSERT_NE(WaitReady(socket, kFailed, 1000) & kFailed, 0) << "no ICMP refusal arrived";
    // This send meets the pending refusal on Linux; it still succeeds.
    Overlapped second;
    ASSERT_TRUE(m_port.PostSend(socket, &out, 1, &second));
    EXPECT_EQ(test::Next(m_port).error, 0);

    char buffer[4];
    Segment in{buffer, sizeof(buffer)};
    Overlapped receive;
    // Posted after both sends, so the reset must have been kept for it even though no receive was
    // waiting when the refusal came in.
    ASSERT_TRUE(m_port.PostReceive(socket, &in, 1, &receive));
    Completion completion;
    EXPECT_FALSE(m_port.Dequeue(completion, 2000));
    EXPECT_EQ(completion.overlapped, &receive);
    EXPECT_EQ(completion.error, error::kConnectionReset);
}

} // namespace
} // namespace nolva::platform::sockets
