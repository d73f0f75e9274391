// Completion-port operations over loopback TCP: accept into a pre-created socket, connect (and a refused
// connect), scatter receive, gather send, partial sends, disconnect, zero-byte receive on peer close and
// the time-outs of the dequeue.
#include "nolva/platform/sockets/CompletionPort.h"

#include "SocketTestSupport.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace nolva::platform::sockets
{
namespace
{

using test::Endpoint;
using test::OwnedSocket;

// Drives stream sockets through a completion port, mostly against a peer that uses plain socket
// calls. A socket is associated with a key, an operation is posted with an Overlapped record, and
// the dequeue reports key, record, byte count and error. ConnectedPair supplies both ends where
// the handshake itself isn't under test. Mistakes found while posting make the post return false
// and yield no completion; later failures arrive through the dequeue, which then returns false
// with a non-null record. A time-out also returns false, but with a null record.
struct Pair
{
    OwnedSocket client;
    OwnedSocket server;
};

// A connected pair made with plain blocking calls.
Pair ConnectedPair(int family)
{
    // Needed just for the handshake: it closes when the function returns, while the accepted
    // connection lives on in the pair.
    OwnedSocket listener = test::Listener(family);
    const Endpoint target = test::LocalOf(listener);
    Pair pair;
    pair.client = test::Open(family, SOCK_STREAM);
    // Connect and accept can run one after the other on a single thread, because the kernel
    // completes the handshake from the listen backlog before accept is called.
    EXPECT_TRUE(ConnectSocket(pair.client, target.Get(), target.length)) << LastError();
    pair.server = OwnedSocket(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    EXPECT_NE(pair.server.Get(), kInvalidSocket);
    return pair;
}

class CompletionPortTest : public test::FamilyTest
{
protected:
    // A new fixture object is built for each test, so no completion carries over. Locals of the
    // test body are destroyed before this member, so the port outlives the sockets a test owns.
    CompletionPort m_port;
};
NOLVA_FAMILY_TEST_SUITE(CompletionPortTest);

TEST(CompletionPortEmptyTest, ZeroTimeOutDequeueOnAnEmptyPortIsWaitTimeout)
{
    CompletionPort port;
    ASSERT_TRUE(port.IsOpen());
    Completion completion;
    // A stale value, so the check for 0 below proves that a time-out overwrites the key instead of
    // leaving it as it was.
    completion.key = 99;
    EXPECT_FALSE(port.Dequeue(completion, 0));
    EXPECT_EQ(completion.overlapped, nullptr);
    EXPECT_EQ(completion.key, 0u);
    EXPECT_EQ(completion.error, error::kWaitTimeout);
    EXPECT_EQ(LastError(), error::kWaitTimeout);
}

TEST_P(CompletionPortTest, TimedDequeueWaitsForItsTimeOut)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 1));
    char buffer[8];
    Segment segment{buffer, sizeof(buffer)};
    Overlapped receive;
    // Keeps an operation pending that can't finish, since the peer sends nothing. The dequeue
    // therefore has to wait out its time instead of returning for lack of work.
    ASSERT_TRUE(m_port.PostReceive(pair.server, &segment, 1, &receive));

    const auto start = std::chrono::steady_clock::now();
    Completion completion;
    EXPECT_FALSE(m_port.Dequeue(completion, 30));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(completion.error, error::kWaitTimeout);
    EXPECT_EQ(completion.overlapped, nullptr);
    // Allows one millisecond less than the 30 asked for, as clock and timer granularity may differ
    // slightly. The upper bound is loose so that a busy machine doesn't fail the test.
    EXPECT_GE(elapsed, std::chrono::milliseconds(29));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1000));
}

TEST_P(CompletionPortTest, TimedDequeueWakesWhenDataArrives)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 1));
    char buffer[8];
    Segment segment{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(pair.server, &segment, 1, &receive));

    // Only the peer's socket is touched by the other thread; the port stays on this one.
    const SocketHandle client = pair.client;
    std::thread sender(
        [client]
        {
            // Gives the main thread time to enter the dequeue, so that the data arrives during the
            // wait and not before it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            test::SendAll(client, "late");
        });
    const auto start = std::chrono::steady_clock::now();
    Completion completion;
    const bool ok = m_port.Dequeue(completion, 5000);
    // Joined before the checks: a std::thread destroyed while still joinable terminates the
    // process.
    sender.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(completion.overlapped, &receive);
    EXPECT_EQ(completion.bytes, 4u);
    // Well below the 5000 ms time-out, which shows that the arriving data ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
}

TEST_P(CompletionPortTest, PostIsPendingAndCompletesExactlyOnce)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 7));
    // Sent before the receive is posted. Even with data possibly at hand, the post must report
    // pending and leave the result to the dequeue.
    test::SendAll(pair.client, "abc");
    char buffer[8] = {};
    Segment segment{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(pair.server, &segment, 1, &receive));
    EXPECT_EQ(LastError(), error::kIoPending);
    // An operation counts as outstanding from its post until its completion is dequeued: 1 here, 0
    // after the dequeue below.
    EXPECT_EQ(m_port.OutstandingCount(), 1u);

    const Completion completion = test::Next(m_port);
    EXPECT_EQ(completion.key, 7u);
    EXPECT_EQ(completion.overlapped, &receive);
    EXPECT_EQ(completion.bytes, 3u);
    EXPECT_EQ(completion.error, 0);
    // The result is also stored in the caller's record, with the same values as in the Completion.
    EXPECT_EQ(receive.bytes, 3u);
    EXPECT_EQ(receive.error, 0);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(m_port.OutstandingCount(), 0u);
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortTest, AcceptIntoAPreCreatedSocket)
{
    OwnedSocket listener = test::Listener(Family());
    ASSERT_TRUE(SetNonBlocking(listener, true));
    ASSERT_TRUE(m_port.Associate(listener, 1));
    // Pre-created as IPv4 whatever the listener's family: it takes the accepted connection's.
    OwnedSocket accepted = test::Open(AF_INET, SOCK_STREAM);
    // Remembered to prove that the accept puts the connection behind the existing descriptor
    // number. Code that stored the handle before the accept can go on using it.
    const SocketHandle acceptedNumber = accepted;
    Overlapped accept;
    ASSERT_TRUE(m_port.PostAccept(listener, accepted, &accept));
    // Associated after the post, as a channel does; the association survives the accept.
    ASSERT_TRUE(m_port.Associate(accepted, 2));
    test::ExpectNothing(m_port);

    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(client, target.Get(), target.length));

    const Completion completion = test::Next(m_port);
    EXPECT_TRUE(completion.error == 0) << completion.error;
    EXPECT_EQ(completion.key, 1u); // the listener's key
    EXPECT_EQ(completion.overlapped, &accept);
    EXPECT_EQ(completion.bytes, 0u);
    EXPECT_EQ(accepted.Get(), acceptedNumber);

    // The pre-created handle is now the connection: its peer is the client.
    Endpoint peer;
    // In and out: the capacity of the storage goes in, the actual address length comes back.
    peer.length = sizeof(peer.storage);
    ASSERT_TRUE(GetPeerAddress(accepted, peer.Get(), &peer.length)) << LastError();
    EXPECT_EQ(peer.Family(), Family());
    // The port identifies the client: the peer port seen on the accepted side must equal the
    // client's own local port.
    EXPECT_EQ(peer.Port(), test::LocalOf(client).Port());

    // ... and it carries data under its own key.
    char buffer[16] = {};
    Segment segment{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(accepted, &segment, 1, &receive));
    test::SendAll(client, "hello");
    const Completion data = test::Next(m_port);
    // Key 2 and not the listener's 1: the accept completed under the socket it was posted on,
    // while later operations use the accepted socket's own association.
    EXPECT_EQ(data.key, 2u);
    EXPECT_EQ(data.overlapped, &receive);
    EXPECT_EQ(data.bytes, 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortTest, AcceptOnABlockingListenerNeverBlocks)
{
    OwnedSocket listener = test::Listener(Family()); // left in blocking mode
    ASSERT_TRUE(m_port.Associate(listener, 1));
    OwnedSocket accepted = test::Open(Family(), SOCK_STREAM);
    Overlapped accept;
    ASSERT_TRUE(m_port.PostAccept(listener, accepted, &accept));
    test::ExpectNothing(m_port); // nothing to accept yet: the dequeue returns at once
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(client, target.Get(), target.length));
    // With a client connected, the same pending accept completes without the listener ever having
    // been switched to non-blocking mode.
    EXPECT_EQ(test::Next(m_port).error, 0);
}

TEST_P(CompletionPortTest, AcceptedSocketKeepsItsBlockingMode)
{
    OwnedSocket listener = test::Listener(Family());
    ASSERT_TRUE(m_port.Associate(listener, 1));
    OwnedSocket blocking = test::Open(Family(), SOCK_STREAM);
    OwnedSocket nonBlocking = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(SetNonBlocking(nonBlocking, true));
    Overlapped first;
    Overlapped second;
    // Two accepts wait on one listener. They must complete in the order they were posted, which
    // also decides which client ends up on which socket.
    ASSERT_TRUE(m_port.PostAccept(listener, blocking, &first));
    ASSERT_TRUE(m_port.PostAccept(listener, nonBlocking, &second));
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket clientA = test::Open(Family(), SOCK_STREAM);
    OwnedSocket clientB = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(clientA, target.Get(), target.length));
    ASSERT_TRUE(ConnectSocket(clientB, target.Get(), target.length));
    EXPECT_EQ(test::Next(m_port).overlapped, &first);
    EXPECT_EQ(test::Next(m_port).overlapped, &second);

    char byte;
    Segment segment{&byte, 1};
    // Neither client has sent anything, so a socket that is still non-blocking fails at once with
    // kWouldBlock. The mode belongs to the pre-created socket; on Linux a newly accepted
    // connection would not be non-blocking unless asked to be.
    EXPECT_EQ(ReceiveFrom(nonBlocking, &segment, 1, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), error::kWouldBlock);
    EXPECT_EQ(WaitReady(blocking, kReadable, 0), 0);
}

TEST_P(CompletionPortTest, ConnectCompletesAndDataFlows)
{
    OwnedSocket listener = test::Listener(Family());
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    const Endpoint any = test::Wildcard(Family());
    // PostConnect requires a bound socket, so the client is first bound to the wildcard address.
    // Without this the post fails with kInvalidArgument, as
    // ConnectOnAnUnboundSocketIsRefusedAtOnce shows.
    ASSERT_TRUE(BindSocket(client, any.Get(), any.length));
    ASSERT_TRUE(m_port.Associate(client, 3));
    Overlapped connect;
    ASSERT_TRUE(m_port.PostConnect(client, target.Get(), target.length, &connect));

    const Completion completion = test::Next(m_port);
    EXPECT_TRUE(completion.error == 0) << completion.error;
    EXPECT_EQ(completion.key, 3u);
    EXPECT_EQ(completion.overlapped, &connect);
    EXPECT_EQ(completion.bytes, 0u);
    // The client was opened in blocking mode, so O_NONBLOCK must still be clear once the connect
    // has completed.
    EXPECT_EQ(::fcntl(client, F_GETFL) & O_NONBLOCK, 0) << "the port changed the socket's mode";

    // The connect has completed, so the connection is already in the backlog and this blocking
    // accept has something to take.
    OwnedSocket server(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_NE(server.Get(), kInvalidSocket);
    char text[] = "ping";
    Segment out{text, 4};
    Overlapped send;
    ASSERT_TRUE(m_port.PostSend(client, &out, 1, &send));
    const Completion sent = test::Next(m_port);
    EXPECT_EQ(sent.overlapped, &send);
    EXPECT_EQ(sent.bytes, 4u);
    EXPECT_EQ(test::ReceiveExactly(server, 4), "ping");
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortTest, ConnectToAClosedPortIsRefused)
{
    // Holding the port keeps other sockets from taking it, and without a listen the kernel refuses
    // connections to it.
    OwnedSocket closed = test::BoundLoopback(Family(), SOCK_STREAM); // bound, not listening
    const Endpoint target = test::LocalOf(closed);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    const Endpoint any = test::Wildcard(Family());
    ASSERT_TRUE(BindSocket(client, any.Get(), any.length));
    ASSERT_TRUE(m_port.Associate(client, 3));
    Overlapped connect;
    // The post itself succeeds; the refusal is a result of the attempt and shows up in the
    // completion.
    ASSERT_TRUE(m_port.PostConnect(client, target.Get(), target.length, &connect));

    Completion completion;
    EXPECT_FALSE(m_port.Dequeue(completion, 2000));
    EXPECT_EQ(completion.overlapped, &connect);
    EXPECT_EQ(completion.key, 3u);
    EXPECT_EQ(completion.error, error::kConnectionRefused);
    // The same error can be read in three places: the Completion, the operation's record and
    // LastError.
    EXPECT_EQ(connect.error, error::kConnectionRefused);
    EXPECT_EQ(LastError(), error::kConnectionRefused);
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortTest, ConnectOnAnUnboundSocketIsRefusedAtOnce)
{
    OwnedSocket listener = test::Listener(Family());
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(m_port.Associate(client, 3));
    Overlapped connect;
    // A precondition error is reported by the post. Nothing is queued, so the outstanding count
    // stays 0 and the caller must not wait for a completion of this record.
    EXPECT_FALSE(m_port.PostConnect(client, target.Get(), target.length, &connect));
    EXPECT_EQ(LastError(), error::kInvalidArgument);
    EXPECT_EQ(m_port.OutstandingCount(), 0u);
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortTest, ScatterReceiveFillsTheSegmentsInOrder)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 1));
    test::SendAll(pair.client, "0123456789abcdefghijklmno"); // 25 bytes
    // Makes sure the bytes have reached the server before the receive is posted, as one receive is
    // expected to take all 25.
    ASSERT_EQ(WaitReady(pair.server, kReadable, 1000), kReadable);

    char a[10] = {};
    char b[10] = {};
    char c[10] = {};
    Segment segments[] = {{a, sizeof(a)}, {b, sizeof(b)}, {c, sizeof(c)}};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(pair.server, segments, 3, &receive));
    const Completion completion = test::Next(m_port);
    // Each segment is filled before the next is used: 10 bytes go into a, 10 into b and the
    // remaining 5 into c, whose last 5 bytes stay zero.
    ASSERT_EQ(completion.bytes, 25u);
    EXPECT_EQ(std::string(a, 10), "0123456789");
    EXPECT_EQ(std::string(b, 10), "abcdefghij");
    EXPECT_EQ(std::string(c, 5), "klmno");
}

TEST_P(CompletionPortTest, GatherSendSendsTheSegmentsInOrder)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.client, 1));
    char one[] = "first-";
    char two[] = "second-";
    char three[] = "third";
    // The lengths leave out the terminating zeros: 6 + 7 + 5 = 18 bytes, reported as one
    // completion.
    Segment segments[] = {{one, 6}, {two, 7}, {three, 5}};
    Overlapped send;
    ASSERT_TRUE(m_port.PostSend(pair.client, segments, 3, &send));
    EXPECT_EQ(test::Next(m_port).bytes, 18u);
    EXPECT_EQ(test::ReceiveExactly(pair.server, 18), "first-second-third");
}

TEST_P(CompletionPortTest, SendIntoAFullSocketCompletesPartlyThenWaits)
{
    Pair pair = ConnectedPair(Family());
    // Small buffers, yet above the loopback segment size: smaller receive buffers make TCP hold back its
    // window updates, and the flow would stall for reasons that have nothing to do with the port.
    const int sendBuffer = 64 * 1024;
    const int receiveBuffer = 128 * 1024;
    // Linux doubles the sizes it is given here, so the two buffers come to about 384 KiB, still
    // far below the 2,621,440 bytes to be sent.
    ASSERT_EQ(::setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)), 0);
    ASSERT_EQ(::setsockopt(pair.server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)), 0);
    ASSERT_TRUE(m_port.Associate(pair.client, 1));

    // 10 segments of 256 KiB: far more than the two buffers hold.
    constexpr std::size_t kSegment = 256 * 1024;
    std::vector<char> data(10 * kSegment);
    for (std::size_t i = 0; i < data.size(); ++i)
    {
        // The cast keeps the low 8 bits. As 7 and 256 share no factor, the pattern runs through
        // all 256 byte values before it repeats, so bytes that are lost or swapped show up in the
        // final comparison.
        data[i] = static_cast<char>(i * 7);
    }
    Segment segments[10];
    for (std::size_t i = 0; i < 10; ++i)
    {
        segments[i] = {data.data() + i * kSegment, kSegment};
    }
    Overlapped first;
    ASSERT_TRUE(m_port.PostSend(pair.client, segments, 10, &first));
    const Completion partial = test::Next(m_port);
    ASSERT_EQ(partial.overlapped, &first);
    EXPECT_EQ(partial.error, 0);
    EXPECT_GT(partial.bytes, 0u);
    // A full socket ends the send early with success and the count it managed. The caller has to
    // post the remainder itself.
    EXPECT_LT(partial.bytes, data.size());

    // The rest waits for room: once the buffers on both sides are full, a send stays pending.
    std::size_t sent = partial.bytes;
    Overlapped second;
    Segment rest;
    // From here on second is the record in flight, and sent counts the bytes of completions
    // already dequeued. The offset for the next post is taken from it, so it must not include
    // bytes that are still pending.
    sent = test::SendUntilPending(m_port, pair.client, data, sent, second, rest);
    ASSERT_LT(sent, data.size());
    test::ExpectNothing(m_port);

    // Reading on the peer makes room; the rest goes out in further (possibly partial) sends, each posted
    // with the same record once its completion is dequeued.
    std::vector<char> received;
    // The same thread reads and drives the port. A blocking read on an empty socket would keep it
    // from dequeuing and posting the sends that refill that socket.
    ASSERT_TRUE(SetNonBlocking(pair.server, true));
    bool pending = true;
    // Turns a stalled transfer into failed size checks after five seconds instead of an endless
    // loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < data.size() && std::chrono::steady_clock::now() < deadline)
    {
        char chunk[65536];
        Segment in{chunk, sizeof(chunk)};
        const std::int64_t n = ReceiveFrom(pair.server, &in, 1, nullptr, nullptr);
        if (n > 0)
        {
            received.insert(received.end(), chunk, chunk + n);
        }
        Completion completion;
        // After a successful read the port is just polled, so that draining goes on. With nothing
        // read, waiting one millisecond keeps the loop from spinning. Once the last byte is
        // accounted for, pending is false and the port is left alone.
        if (pending && m_port.Dequeue(completion, n > 0 ? 0 : 1))
        {
            ASSERT_EQ(completion.overlapped, &second);
            sent += completion.bytes;
            pending = sent < data.size();
            if (pending)
            {
                // Continues where the last completion ended: with sent at 1,000,000, the new
                // segment starts at that offset and covers the other 1,621,440 bytes. The record
                // is free again because its completion was just dequeued.
                rest = {data.data() + sent, data.size() - sent};
                ASSERT_TRUE(m_port.PostSend(pair.client, &rest, 1, &second));
            }
        }
    }
    ASSERT_EQ(sent, data.size());
    ASSERT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

TEST_P(CompletionPortTest, ReceiveOfZeroBytesWhenThePeerCloses)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 1));
    char buffer[8];
    Segment segment{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(pair.server, &segment, 1, &receive));
    // Confirms that the receive is waiting before the peer closes, so the close is what completes
    // it.
    test::ExpectNothing(m_port);
    pair.client.Reset();

    Completion completion;
    // An orderly close counts as success: the dequeue returns true with error 0, and the zero byte
    // count alone marks the end of the stream.
    EXPECT_TRUE(m_port.Dequeue(completion, 2000));
    EXPECT_EQ(completion.overlapped, &receive);
    EXPECT_EQ(completion.bytes, 0u);
    EXPECT_EQ(completion.error, 0);
    test::ExpectNothing(m_port);
}

// A receive that got less than it asked for drained the socket; the next receive must still see what comes
// after: more data, or the end of the stream that arrived with the first bytes or after them.
TEST_P(CompletionPortTest, ReceiveAfterAShortReceiveSeesWhatFollows)
{
    // Says what the peer does around the short read. The second receive must report 3 bytes for
    // MoreData and 0 for both closes.
    enum class Then
    {
        MoreData,
        CloseWithTheData,
        CloseAfterTheRead
    };
    struct Case
    {
        const char* name;
        Then then;
    };
    const Case cases[] = {
        {"more data later", Then::MoreData},
        {"close queued behind the data", Then::CloseWithTheData},
        {"close after the read", Then::CloseAfterTheRead},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A port of its own for each case, so that nothing remembered about an earlier socket can
        // influence the next one.
        CompletionPort port;
        Pair pair = ConnectedPair(Family());
        ASSERT_TRUE(port.Associate(pair.server, 1));
        char buffer[8];
        Segment segment{buffer, sizeof(buffer)};
        Overlapped first;
        // Posted before the data, so that the short read follows a readiness report.
        ASSERT_TRUE(port.PostReceive(pair.server, &segment, 1, &first));
        test::ExpectNothing(port);
        test::SendAll(pair.client, "ab");
        if (c.then == Then::CloseWithTheData)
        {
            // Closes before the first receive is dequeued, so the end of the stream can already be
            // queued when the 2 bytes are read. No further event may follow for it.
            pair.client.Reset();
        }
        ASSERT_NE(WaitReady(pair.server, kReadable, 1000), 0);
        const Completion short1 = test::Next(port);
        ASSERT_EQ(short1.overlapped, &first);
        ASSERT_EQ(short1.error, 0);
        // Two of the 8 bytes asked for: this is the short receive that leaves the socket drained.
        ASSERT_EQ(short1.bytes, 2u);

        Overlapped second;
        ASSERT_TRUE(port.PostReceive(pair.server, &segment, 1, &second));
        // Stays 0 for both closing cases, where the second receive reports the end of the stream.
        std::uint32_t expected = 0;
        if (c.then == Then::MoreData)
        {
            // Shows that the second receive is really pending before the peer acts. The case with
            // the close already queued has no such check, since its receive may complete right
            // away.
            test::ExpectNothing(port);
            test::SendAll(pair.client, "cde");
            expected = 3;
        }
        else if (c.then == Then::CloseAfterTheRead)
        {
            test::ExpectNothing(port);
            pair.client.Reset();
        }
        const Completion next = test::Next(port);
        EXPECT_EQ(next.overlapped, &second);
        EXPECT_EQ(next.error, 0);
        EXPECT_EQ(next.bytes, expected);
        test::ExpectNothing(port);
    }
}

TEST_P(CompletionPortTest, ReceiveAfterAResetIsConnectionReset)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 1));
    // Closing with unread data makes the kernel answer with a reset instead of an orderly close.
    test::SendAll(pair.server, "unread");
    // The data must have arrived and still be unread when the client closes; otherwise the close
    // could be an orderly one.
    ASSERT_EQ(WaitReady(pair.client, kReadable, 1000), kReadable);
    pair.client.Reset();
    // Waits for the reset to reach the server, so the receive is posted on a connection that is
    // already broken. The post still succeeds and the error comes with the completion.
    ASSERT_NE(WaitReady(pair.server, kReadable, 1000), 0);

    char buffer[8];
    Segment segment{buffer, sizeof(buffer)};
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(pair.server, &segment, 1, &receive));
    Completion completion;
    EXPECT_FALSE(m_port.Dequeue(completion, 2000));
    EXPECT_EQ(completion.overlapped, &receive);
    EXPECT_EQ(completion.error, error::kConnectionReset);
}

TEST_P(CompletionPortTest, DisconnectSendsAnOrderlyCloseAfterThePendingSends)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.client, 1));
    char text[] = "bye";
    Segment segment{text, 3};
    Overlapped send;
    Overlapped disconnect;
    ASSERT_TRUE(m_port.PostSend(pair.client, &segment, 1, &send));
    // Posted while the send has not been dequeued yet. The disconnect must queue behind it: the
    // send completes first and the peer gets all 3 bytes before the end of the stream.
    ASSERT_TRUE(m_port.PostDisconnect(pair.client, &disconnect));
    EXPECT_EQ(test::Next(m_port).overlapped, &send);
    const Completion done = test::Next(m_port);
    EXPECT_EQ(done.overlapped, &disconnect);
    EXPECT_EQ(done.error, 0);

    EXPECT_EQ(test::ReceiveExactly(pair.server, 3), "bye");
    char byte;
    Segment in{&byte, 1};
    ASSERT_EQ(WaitReady(pair.server, kReadable, 1000), kReadable);
    EXPECT_EQ(ReceiveFrom(pair.server, &in, 1, nullptr, nullptr), 0); // end of stream
}

TEST_P(CompletionPortTest, DisconnectOfAnUnconnectedSocketFailsInItsCompletion)
{
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(m_port.Associate(socket, 1));
    Overlapped disconnect;
    ASSERT_TRUE(m_port.PostDisconnect(socket, &disconnect));
    Completion completion;
    // A zero time-out is enough, as the failure is known without waiting for a peer. Unlike a
    // connect on an unbound socket, this error isn't reported by the post.
    EXPECT_FALSE(m_port.Dequeue(completion, 0));
    EXPECT_EQ(completion.overlapped, &disconnect);
    EXPECT_EQ(completion.error, error::kNotConnected);
}

} // namespace
} // namespace nolva::platform::sockets
