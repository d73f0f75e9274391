// Non-blocking datagram send-to and receive-from over loopback, with the Windows datagram rules:
// oversized datagrams reported as "message too long", ICMP refusals as "connection reset" on receive.
#include "nolva/platform/sockets/Socket.h"

#include "SocketTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace nolva::platform::sockets
{
namespace
{

using test::Endpoint;
using test::OwnedSocket;

// Tests the direct datagram calls, SendTo and ReceiveFrom, on non-blocking loopback sockets. Both
// return a byte count, or -1 with the reason in LastError, and 0 is a valid count for an empty
// datagram. The helpers create bound sockets, wrap a text or buffer in a single segment and wait
// for readiness before receiving; tests about empty queues, refusals or several segments call
// ReceiveFrom directly. Sockets connected to a dead address provoke the ICMP refusals, which
// surface on a later receive.
class PlatformDatagramTest : public test::FamilyTest
{
protected:
    OwnedSocket NonBlockingUdp()
    {
        OwnedSocket socket = test::BoundLoopback(Family(), SOCK_DGRAM);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(SetNonBlocking(socket, true));
        return socket;
    }

    std::int64_t SendText(SocketHandle socket, const std::string& text, const Endpoint* to)
    {
        Segment segment{const_cast<char*>(text.data()), text.size()};
        // A null address sends to the peer the socket is connected to, so passing null requires an
        // earlier ConnectSocket.
        return SendTo(socket, &segment, 1, to != nullptr ? to->Get() : nullptr,
                      to != nullptr ? to->length : 0);
    }

    // Receives one datagram, waiting up to a second for it.
    std::int64_t ReceiveInto(SocketHandle socket, char* buffer, std::size_t size, Endpoint* from = nullptr)
    {
        // Delivery isn't instantaneous even on loopback, and a non-blocking receive that came too
        // early would fail with kWouldBlock.
        EXPECT_GT(WaitReady(socket, kReadable, 1000), 0);
        Segment segment{buffer, size};
        if (from != nullptr)
        {
            // The length is in and out. It has to be reset to the full capacity before a receive,
            // since an earlier one may have shortened it.
            from->length = sizeof(from->storage);
        }
        return ReceiveFrom(socket, &segment, 1, from != nullptr ? from->Get() : nullptr,
                           from != nullptr ? &from->length : nullptr);
    }

    // An address on which nothing receives: a socket is bound there and closed again.
    Endpoint DeadEndpoint()
    {
        OwnedSocket socket = test::BoundLoopback(Family(), SOCK_DGRAM);
        // The address is copied into the return value before the socket is destroyed, so it stays
        // valid after the close.
        return test::LocalOf(socket);
    }
};
NOLVA_FAMILY_TEST_SUITE(PlatformDatagramTest);

TEST_P(PlatformDatagramTest, SendToAndReceiveFromCarryTheSender)
{
    OwnedSocket a = NonBlockingUdp();
    OwnedSocket b = NonBlockingUdp();
    const Endpoint toB = test::LocalOf(b);
    ASSERT_EQ(SendText(a, "hello", &toB), 5);

    char buffer[64] = {};
    Endpoint from;
    ASSERT_EQ(ReceiveInto(b, buffer, sizeof(buffer), &from), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(from.Family(), Family());
    EXPECT_EQ(from.Port(), test::LocalOf(a).Port());
    // The length has shrunk from the size of the storage to that of the sender's actual address
    // type.
    EXPECT_EQ(from.length, Family() == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
}

TEST_P(PlatformDatagramTest, GatherSendAndScatterReceive)
{
    OwnedSocket a = NonBlockingUdp();
    OwnedSocket b = NonBlockingUdp();
    const Endpoint toB = test::LocalOf(b);
    char head[] = "abc";
    char tail[] = "defgh";
    Segment out[] = {{head, 3}, {tail, 5}};
    ASSERT_EQ(SendTo(a, out, 2, toB.Get(), toB.length), 8);

    ASSERT_GT(WaitReady(b, kReadable, 1000), 0);
    char first[2] = {};
    char second[10] = {};
    Segment in[] = {{first, sizeof(first)}, {second, sizeof(second)}};
    // Segment borders on the two sides are independent: 3 + 5 bytes are sent as one datagram of 8,
    // which is then split into 2 and 6. The last 4 bytes of second stay untouched.
    ASSERT_EQ(ReceiveFrom(b, in, 2, nullptr, nullptr), 8);
    EXPECT_EQ(std::string(first, 2), "ab");
    EXPECT_EQ(std::string(second, 6), "cdefgh");
}

TEST_P(PlatformDatagramTest, EmptyQueueWouldBlock)
{
    OwnedSocket socket = NonBlockingUdp();
    char buffer[16];
    Segment segment{buffer, sizeof(buffer)};
    EXPECT_EQ(ReceiveFrom(socket, &segment, 1, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), error::kWouldBlock);
}

TEST_P(PlatformDatagramTest, EmptyDatagramIsZeroBytes)
{
    OwnedSocket a = NonBlockingUdp();
    OwnedSocket b = NonBlockingUdp();
    const Endpoint toB = test::LocalOf(b);
    // An empty datagram is still sent and queued. Its receive returns 0, which here means neither
    // an empty queue (-1 with kWouldBlock) nor the end of a stream.
    ASSERT_EQ(SendText(a, "", &toB), 0);
    char buffer[16];
    EXPECT_EQ(ReceiveInto(b, buffer, sizeof(buffer)), 0);
}

TEST_P(PlatformDatagramTest, OversizedDatagramIsMessageTooLongAndDropped)
{
    OwnedSocket a = NonBlockingUdp();
    OwnedSocket b = NonBlockingUdp();
    const Endpoint toB = test::LocalOf(b);
    const std::string big(100, 'x');
    ASSERT_EQ(SendText(a, big, &toB), 100);
    ASSERT_EQ(SendText(a, "next", &toB), 4);

    char buffer[10] = {};
    Endpoint from;
    // The result is -1 and not the 10 bytes stored, so the caller learns of the truncation from
    // LastError. Buffer and sender address are filled in all the same.
    EXPECT_EQ(ReceiveInto(b, buffer, sizeof(buffer), &from), -1);
    EXPECT_EQ(LastError(), error::kMessageTooLong);
    EXPECT_EQ(std::string(buffer, 10), std::string(10, 'x'));
    EXPECT_EQ(from.Port(), test::LocalOf(a).Port()); // the sender is known, so it can be logged

    // The rest of the big datagram is gone: the next receive gets the next datagram whole.
    char next[16] = {};
    ASSERT_EQ(ReceiveInto(b, next, sizeof(next)), 4);
    EXPECT_EQ(std::string(next, 4), "next");
}

TEST_P(PlatformDatagramTest, RefusalOnConnectedSocketIsConnectionResetOnNextReceive)
{
    const Endpoint dead = DeadEndpoint();
    OwnedSocket socket = NonBlockingUdp();
    ASSERT_TRUE(ConnectSocket(socket, dead.Get(), dead.length)) << LastError();
    ASSERT_EQ(SendText(socket, "ping", nullptr), 4);
    // The refusal arrives some time after the send. The mask picks out kFailed because other
    // readiness bits may be set along with it.
    ASSERT_NE(WaitReady(socket, kFailed, 1000) & kFailed, 0) << "no ICMP refusal arrived";

    char buffer[16];
    Segment segment{buffer, sizeof(buffer)};
    // The receive reports the refusal of the earlier send, although that send itself returned
    // success.
    EXPECT_EQ(ReceiveFrom(socket, &segment, 1, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), error::kConnectionReset);
    // Reported once: the socket is usable again.
    EXPECT_EQ(ReceiveFrom(socket, &segment, 1, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), error::kWouldBlock);
}

TEST_P(PlatformDatagramTest, SendAfterRefusalSucceedsAndTheReceiveStillSeesTheReset)
{
    const Endpoint dead = DeadEndpoint();
    OwnedSocket socket = NonBlockingUdp();
    ASSERT_TRUE(ConnectSocket(socket, dead.Get(), dead.length));
    ASSERT_EQ(SendText(socket, "one", nullptr), 3);
    ASSERT_NE(WaitReady(socket, kFailed, 1000) & kFailed, 0) << "no ICMP refusal arrived";

    // Linux would fail this send with the refusal; Windows sends it and tells the next receive.
    EXPECT_EQ(SendText(socket, "two", nullptr), 3) << LastError();
    char buffer[16];
    Segment segment{buffer, sizeof(buffer)};
    // The reset must outlast the successful second send, so that a caller who only checks receives
    // still learns of it.
    EXPECT_EQ(ReceiveFrom(socket, &segment, 1, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), error::kConnectionReset);
}

TEST_P(PlatformDatagramTest, ConnectedSocketReceivesFromItsPeer)
{
    OwnedSocket server = NonBlockingUdp();
    const Endpoint toServer = test::LocalOf(server);
    OwnedSocket client = NonBlockingUdp();
    ASSERT_TRUE(ConnectSocket(client, toServer.Get(), toServer.length));
    ASSERT_EQ(SendText(client, "syn", nullptr), 3);

    char buffer[16] = {};
    Endpoint from;
    ASSERT_EQ(ReceiveInto(server, buffer, sizeof(buffer), &from), 3);
    // Replies to the address the receive filled in, the way a server with one unconnected socket
    // answers its clients.
    ASSERT_EQ(SendText(server, "ack", &from), 3);
    // The client is connected, so the kernel passes it datagrams from that peer alone. The reply
    // arrives because it leaves from the socket whose address was given to ConnectSocket.
    ASSERT_EQ(ReceiveInto(client, buffer, sizeof(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "ack");
}

TEST_P(PlatformDatagramTest, TooManySegmentsIsInvalidParameter)
{
    OwnedSocket socket = NonBlockingUdp();
    static char byte;
    // One element more than a call accepts. Static storage keeps the array off the stack, and all
    // elements can share one byte because just their number and lengths matter.
    static Segment segments[kMaxCallSegments + 1];
    for (Segment& segment : segments)
    {
        segment = {&byte, 1};
    }
    const Endpoint self = test::LocalOf(socket);
    // One segment over the limit fails the whole call in either direction; the list isn't cut down
    // to the part that would fit.
    EXPECT_EQ(SendTo(socket, segments, kMaxCallSegments + 1, self.Get(), self.length), -1);
    EXPECT_EQ(LastError(), error::kInvalidParameter);
    EXPECT_EQ(ReceiveFrom(socket, segments, kMaxCallSegments + 1, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), error::kInvalidParameter);
    // Exactly the limit is still accepted. With one byte per segment, the count sent equals the
    // number of segments.
    EXPECT_EQ(SendTo(socket, segments, kMaxCallSegments, self.Get(), self.length),
              static_cast<std::int64_t>(kMaxCallSegments));
}

TEST_P(PlatformDatagramTest, SendToTheWrongFamilyFails)
{
    OwnedSocket socket = NonBlockingUdp();
    // Takes the opposite family to the socket's, so an IPv4 socket gets an IPv6 address and the
    // reverse.
    const Endpoint other = test::Loopback(Family() == AF_INET ? AF_INET6 : AF_INET, 9);
    EXPECT_EQ(SendText(socket, "x", &other), -1);
    // Only asks for some error, without fixing which one, so the test doesn't depend on the code
    // reported for a family mismatch.
    EXPECT_NE(LastError(), 0);
}

} // namespace
} // namespace nolva::platform::sockets
