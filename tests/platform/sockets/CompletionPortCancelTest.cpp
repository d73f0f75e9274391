// Completion-port rules around the end of operations: exactly one completion each, "operation aborted"
// after a cancel or a close, the order of completions, refused posts and the destruction of a port.
#include "nolva/platform/sockets/CompletionPort.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace nolva::platform::sockets
{
namespace
{

using test::Endpoint;
using test::OwnedSocket;

// Keeps both ends of one connection together, so that neither end closes while a test still uses
// the other.
struct Pair
{
    OwnedSocket client;
    OwnedSocket server;
};

// Connecting before accepting works on a single thread, because the kernel completes the
// connection in the listener's backlog. The accepted socket does not depend on the listener, which
// goes away on return.
Pair ConnectedPair(int family)
{
    OwnedSocket listener = test::Listener(family);
    const Endpoint target = test::LocalOf(listener);
    Pair pair;
    pair.client = test::Open(family, SOCK_STREAM);
    EXPECT_TRUE(ConnectSocket(pair.client, target.Get(), target.length)) << LastError();
    pair.server = OwnedSocket(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    EXPECT_NE(pair.server.Get(), kInvalidSocket);
    return pair;
}

class CompletionPortCancelTest : public test::FamilyTest
{
protected:
    // Takes one completion without waiting. Dequeue returns false both for a failed operation and
    // for an empty port; the record pointer tells the two apart, so it is compared first.
    void ExpectAborted(Overlapped* overlapped, CompletionKey key)
    {
        Completion completion;
        EXPECT_FALSE(m_port.Dequeue(completion, 0));
        EXPECT_EQ(completion.overlapped, overlapped);
        EXPECT_EQ(completion.key, key);
        EXPECT_EQ(completion.error, error::kOperationAborted);
        EXPECT_EQ(completion.bytes, 0u);
        EXPECT_EQ(LastError(), error::kOperationAborted);
    }

    CompletionPort m_port;
    char m_buffer[64] = {};
    Segment m_segment{m_buffer, sizeof(m_buffer)};
};
NOLVA_FAMILY_TEST_SUITE(CompletionPortCancelTest);

TEST_P(CompletionPortCancelTest, CancelCompletesWithAbortedExactlyOnce)
{
    Pair pair = ConnectedPair(Family());
    // The key 5 comes back with each completion of this socket, and ExpectAborted compares it.
    ASSERT_TRUE(m_port.Associate(pair.server, 5));
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(pair.server, &m_segment, 1, &receive));
    // Nothing has been sent yet, so the receive has to be pending before it can be cancelled.
    test::ExpectNothing(m_port);

    ASSERT_TRUE(m_port.Cancel(pair.server, &receive));
    ExpectAborted(&receive, 5);
    test::ExpectNothing(m_port);
    // The completion was already taken, so a second cancel finds nothing and must not produce
    // another one.
    EXPECT_FALSE(m_port.Cancel(pair.server, &receive));
    EXPECT_EQ(LastError(), error::kNotFound);

    // Data sent afterwards is not taken by the cancelled receive: a new one gets it.
    test::SendAll(pair.client, "after");
    Overlapped again;
    ASSERT_TRUE(m_port.PostReceive(pair.server, &m_segment, 1, &again));
    const Completion completion = test::Next(m_port);
    EXPECT_EQ(completion.overlapped, &again);
    // All five bytes of "after" arrive, so the cancelled receive took none of them.
    EXPECT_EQ(completion.bytes, 5u);
}

TEST_P(CompletionPortCancelTest, CancelWithoutRecordCancelsEveryOperationOfTheSocketInOrder)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 5));
    Overlapped first;
    Overlapped second;
    // Both receives are pending at once, so the second gets a buffer of its own.
    char other[8];
    Segment otherSegment{other, sizeof(other)};
    ASSERT_TRUE(m_port.PostReceive(pair.server, &m_segment, 1, &first));
    ASSERT_TRUE(m_port.PostReceive(pair.server, &otherSegment, 1, &second));
    // A null record selects every pending operation of the socket instead of one.
    ASSERT_TRUE(m_port.Cancel(pair.server, nullptr));
    ExpectAborted(&first, 5);
    ExpectAborted(&second, 5);
    test::ExpectNothing(m_port);
    // With nothing left to cancel the call fails; it does not succeed without effect.
    EXPECT_FALSE(m_port.Cancel(pair.server, nullptr));
    EXPECT_EQ(LastError(), error::kNotFound);
}

TEST_P(CompletionPortCancelTest, CancelOfAnAlreadyCompletedOperationIsNotFound)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.client, 5));
    char text[] = "xy";
    Segment a{text, 1};
    Segment b{text + 1, 1};
    Overlapped first;
    Overlapped second;
    ASSERT_TRUE(m_port.PostSend(pair.client, &a, 1, &first));
    ASSERT_TRUE(m_port.PostSend(pair.client, &b, 1, &second));
    // One dequeue attempts both sends: the first is handed out, the second's completion is queued.
    EXPECT_EQ(test::Next(m_port).overlapped, &first);
    // The second send has finished although its completion was not fetched yet. Cancel must fail
    // and leave the queued result untouched: no error and 1 byte.
    EXPECT_FALSE(m_port.Cancel(pair.client, &second));
    EXPECT_EQ(LastError(), error::kNotFound);
    const Completion completion = test::Next(m_port);
    EXPECT_EQ(completion.overlapped, &second);
    EXPECT_EQ(completion.error, 0);
    EXPECT_EQ(completion.bytes, 1u);
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortCancelTest, CancelledConnectIsAbortedAndLeavesTheSocketUnconnected)
{
    // A listener whose backlog is full leaves further connects pending.
    OwnedSocket listener = test::BoundLoopback(Family(), SOCK_STREAM);
    ASSERT_TRUE(ListenSocket(listener, 0));
    const Endpoint target = test::LocalOf(listener);
    // The sockets stay in this vector until the test ends, so their connections keep occupying the
    // backlog.
    std::vector<OwnedSocket> fillers;
    for (int i = 0; i < 4; ++i)
    {
        fillers.push_back(test::Open(Family(), SOCK_STREAM));
        // Non-blocking, so that a connect the full backlog holds up returns at once instead of
        // stalling the test. Its result is ignored, since some of these are meant to stay
        // unfinished.
        SetNonBlocking(fillers.back(), true);
        ConnectSocket(fillers.back(), target.Get(), target.length);
    }
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    const Endpoint any = test::Wildcard(Family());
    ASSERT_TRUE(BindSocket(client, any.Get(), any.length));
    ASSERT_TRUE(m_port.Associate(client, 9));
    Overlapped connect;
    ASSERT_TRUE(m_port.PostConnect(client, target.Get(), target.length, &connect));
    Completion completion;
    // True means the connect succeeded, and false with a record means it failed at once. Only
    // false without a record leaves it pending and able to be cancelled. How a full backlog
    // behaves is up to the kernel, so the other outcomes skip the test.
    if (m_port.Dequeue(completion, 0) || completion.overlapped != nullptr)
    {
        GTEST_SKIP() << "the connect finished at once (error " << completion.error << ")";
    }
    ASSERT_TRUE(m_port.Cancel(client, &connect));
    ExpectAborted(&connect, 9);
    test::ExpectNothing(m_port);
    Endpoint peer;
    // The length goes in as the room available and would come out as the size of the address.
    peer.length = sizeof(peer.storage);
    // Having no peer shows that the connect did not carry on after the cancel.
    EXPECT_FALSE(GetPeerAddress(client, peer.Get(), &peer.length));
}

TEST_P(CompletionPortCancelTest, CloseWithPendingOperationsAbortsThemInPostingOrder)
{
    Pair pair = ConnectedPair(Family());
    // Fill the client's path so that a send stays pending next to the receive.
    const int sendBuffer = 64 * 1024;
    const int receiveBuffer = 128 * 1024;
    ASSERT_EQ(::setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer)), 0);
    ASSERT_EQ(::setsockopt(pair.server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)), 0);
    ASSERT_TRUE(m_port.Associate(pair.client, 4));
    Overlapped receive;
    ASSERT_TRUE(m_port.PostReceive(pair.client, &m_segment, 1, &receive));
    // 4 << 20 is 4194304 bytes, far more than the two socket buffers hold. Even if the kernel
    // doubles the requested sizes, as Linux does, they come to 384 KiB, so a send must get stuck.
    const std::vector<char> big(4 << 20, 'z');
    Overlapped send;
    Segment segment;
    // A result below the full size means that a send stayed pending. If all the data had gone
    // through, there would be no send to abort.
    ASSERT_LT(test::SendUntilPending(m_port, pair.client, big, 0, send, segment), big.size());
    test::ExpectNothing(m_port);
    // The receive and the one send that got stuck; the sends before it have completed.
    EXPECT_EQ(m_port.OutstandingCount(), 2u);

    // Release gives up ownership first, so the handle is not closed a second time when the pair is
    // destroyed.
    ASSERT_TRUE(CloseSocket(pair.client.Release()));
    // The receive was posted before the send, so its abort comes out first.
    ExpectAborted(&receive, 4);
    ExpectAborted(&send, 4);
    test::ExpectNothing(m_port);
    EXPECT_EQ(m_port.OutstandingCount(), 0u);
}

TEST_P(CompletionPortCancelTest, ClosingTheListenerAbortsItsAccept)
{
    OwnedSocket listener = test::Listener(Family());
    ASSERT_TRUE(m_port.Associate(listener, 1));
    OwnedSocket accepted = test::Open(Family(), SOCK_STREAM);
    Overlapped accept;
    ASSERT_TRUE(m_port.PostAccept(listener, accepted, &accept));
    test::ExpectNothing(m_port);
    // Closing through the owner aborts the accept just as an explicit cancel would, and the
    // completion still carries the key of the closed listener.
    listener.Reset();
    ExpectAborted(&accept, 1);
    test::ExpectNothing(m_port);
    // The accept socket is free again: it can be the target of another accept.
    OwnedSocket other = test::Listener(Family());
    ASSERT_TRUE(m_port.Associate(other, 2));
    Overlapped again;
    EXPECT_TRUE(m_port.PostAccept(other, accepted, &again));
    // Cancelled explicitly, which also shows that the second accept was really pending on the new
    // listener.
    ASSERT_TRUE(m_port.Cancel(other, &again));
    ExpectAborted(&again, 2);
}

TEST_P(CompletionPortCancelTest, ClosingTheAcceptSocketAbortsTheAcceptIntoIt)
{
    OwnedSocket listener = test::Listener(Family());
    ASSERT_TRUE(m_port.Associate(listener, 1));
    OwnedSocket accepted = test::Open(Family(), SOCK_STREAM);
    Overlapped accept;
    ASSERT_TRUE(m_port.PostAccept(listener, accepted, &accept));
    // An accept depends on two sockets, and closing either one aborts it. The completion carries
    // key 1 from the listener, because the accept socket was never associated.
    accepted.Reset();
    ExpectAborted(&accept, 1);

    // The listener still accepts, into another socket.
    OwnedSocket next = test::Open(Family(), SOCK_STREAM);
    Overlapped again;
    ASSERT_TRUE(m_port.PostAccept(listener, next, &again));
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(client, target.Get(), target.length));
    // The connection goes to the second accept; the aborted one does not come back for it.
    const Completion completion = test::Next(m_port);
    EXPECT_EQ(completion.overlapped, &again);
    EXPECT_EQ(completion.error, 0);
}

TEST_P(CompletionPortCancelTest, CompletionsComeOutInTheOrderTheOperationsCompleted)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.server, 1));
    char a[4];
    char b[4];
    // Two segments of four bytes split the eight bytes sent below exactly, so each receive has one
    // known result.
    Segment first{a, sizeof(a)};
    Segment second{b, sizeof(b)};
    Overlapped receiveA;
    Overlapped receiveB;
    ASSERT_TRUE(m_port.PostReceive(pair.server, &first, 1, &receiveA));
    ASSERT_TRUE(m_port.PostReceive(pair.server, &second, 1, &receiveB));
    test::SendAll(pair.client, "11112222");
    // Waits until the data has arrived, so that the dequeues do not race its delivery.
    ASSERT_EQ(WaitReady(pair.server, kReadable, 1000), kReadable);
    EXPECT_EQ(test::Next(m_port).overlapped, &receiveA);
    EXPECT_EQ(test::Next(m_port).overlapped, &receiveB);
    // The receive posted first gets the first half of the stream, so posting order decides who
    // gets which bytes.
    EXPECT_EQ(std::string(a, 4), "1111");
    EXPECT_EQ(std::string(b, 4), "2222");
}

TEST_P(CompletionPortCancelTest, RefusedPostsQueueNothing)
{
    Pair pair = ConnectedPair(Family());
    // The same record goes through all the refused receives and sends. That it can be posted
    // successfully later shows that a refusal does not leave it marked as pending.
    Overlapped record;
    // Not associated with this port.
    EXPECT_FALSE(m_port.PostReceive(pair.server, &m_segment, 1, &record));
    EXPECT_EQ(LastError(), error::kInvalidParameter);

    ASSERT_TRUE(m_port.Associate(pair.server, 1));
    // Refused on the same port too, so a key cannot be replaced. The old one stays in force: the
    // abort at the end still reports key 1.
    EXPECT_FALSE(m_port.Associate(pair.server, 2));
    EXPECT_EQ(LastError(), error::kInvalidParameter);
    CompletionPort other;
    EXPECT_FALSE(other.Associate(pair.server, 2)); // one port per socket
    EXPECT_EQ(LastError(), error::kInvalidParameter);

    // One segment more than allowed, each valid by itself, so that only the count can cause the
    // refusal.
    Segment many[kMaxOverlappedSegments + 1];
    for (Segment& segment : many)
    {
        segment = m_segment;
    }
    EXPECT_FALSE(m_port.PostReceive(pair.server, many, kMaxOverlappedSegments + 1, &record));
    EXPECT_EQ(LastError(), error::kInvalidParameter);
    // The lower bound of the count: a post needs at least one segment.
    EXPECT_FALSE(m_port.PostSend(pair.server, many, 0, &record));
    EXPECT_EQ(LastError(), error::kInvalidParameter);
    // One segment is present but has no room, which is refused like having none.
    Segment empty{m_buffer, 0};
    EXPECT_FALSE(m_port.PostReceive(pair.server, &empty, 1, &record));
    EXPECT_EQ(LastError(), error::kInvalidParameter);
    EXPECT_FALSE(m_port.PostReceive(pair.server, &m_segment, 1, nullptr));
    EXPECT_EQ(LastError(), error::kInvalidParameter);

    // A record that is still pending cannot be posted again.
    ASSERT_TRUE(m_port.PostReceive(pair.server, &m_segment, 1, &record));
    EXPECT_FALSE(m_port.PostReceive(pair.server, &m_segment, 1, &record));
    EXPECT_EQ(LastError(), error::kInvalidParameter);
    // The refused duplicate is not counted.
    EXPECT_EQ(m_port.OutstandingCount(), 1u);

    // Accept needs a listening socket and a real accept socket.
    Overlapped accept;
    // pair.server is associated, so the refusal comes from its not listening. It has an error code
    // of its own, kInvalidArgument, not the kInvalidParameter used above.
    EXPECT_FALSE(m_port.PostAccept(pair.server, pair.client, &accept));
    EXPECT_EQ(LastError(), error::kInvalidArgument);
    OwnedSocket listener = test::Listener(Family());
    ASSERT_TRUE(m_port.Associate(listener, 3));
    EXPECT_FALSE(m_port.PostAccept(listener, kInvalidSocket, &accept));
    EXPECT_EQ(LastError(), error::kNotSocket);
    EXPECT_FALSE(m_port.PostAccept(listener, listener, &accept));
    EXPECT_EQ(LastError(), error::kInvalidParameter);

    // Exactly one completion comes out, for the one post that was accepted, so the refused calls
    // left nothing behind.
    ASSERT_TRUE(m_port.Cancel(pair.server, &record));
    ExpectAborted(&record, 1);
    test::ExpectNothing(m_port);
}

TEST_P(CompletionPortCancelTest, DestroyingThePortDropsPendingOperationsAndFreesTheSockets)
{
    Pair pair = ConnectedPair(Family());
    // Held by pointer so that this port can be destroyed in mid-test while the sockets and m_port
    // live on.
    auto port = std::make_unique<CompletionPort>();
    ASSERT_TRUE(port->Associate(pair.server, 1));
    Overlapped receive;
    ASSERT_TRUE(port->PostReceive(pair.server, &m_segment, 1, &receive));
    port.reset();

    // The socket stays open and can join another port, which sees no trace of the old operation.
    ASSERT_TRUE(m_port.Associate(pair.server, 2));
    // The operation went away with its port, so there is nothing to cancel and no aborted
    // completion turns up here.
    EXPECT_FALSE(m_port.Cancel(pair.server, &receive));
    test::SendAll(pair.client, "z");
    // Reuses the record that was pending when its port was destroyed, which works only if it no
    // longer counts as posted.
    ASSERT_TRUE(m_port.PostReceive(pair.server, &m_segment, 1, &receive));
    const Completion completion = test::Next(m_port);
    // Key 2 belongs to the new association; the old port's key 1 is gone.
    EXPECT_EQ(completion.key, 2u);
    EXPECT_EQ(completion.bytes, 1u);
    // Closing a socket after its port is gone is fine too.
    pair.client.Reset();
}

TEST_P(CompletionPortCancelTest, ManyOperationsEachCompleteOnce)
{
    Pair pair = ConnectedPair(Family());
    ASSERT_TRUE(m_port.Associate(pair.client, 1));
    ASSERT_TRUE(m_port.Associate(pair.server, 2));
    constexpr int kRounds = 200;
    char out[kRounds];
    char in[kRounds] = {};
    Overlapped sends[kRounds];
    for (int i = 0; i < kRounds; ++i)
    {
        // The values 0 to 199 are all different, so a lost, repeated or swapped byte shows in the
        // final comparison. Those above 127 turn negative where char is signed, which does no harm
        // because both buffers hold char.
        out[i] = static_cast<char>(i);
        // Each send refers to its own byte in out, which stays in place until all completions have
        // arrived.
        Segment segment{&out[i], 1};
        ASSERT_TRUE(m_port.PostSend(pair.client, &segment, 1, &sends[i]));
    }
    Overlapped receive;
    int received = 0;
    int sendsDone = 0;
    Segment into{in, sizeof(in)};
    ASSERT_TRUE(m_port.PostReceive(pair.server, &into, 1, &receive));
    // Both counts are needed. There are exactly 200 send completions, but one receive may gather
    // several bytes, so the number of receive completions is not known beforehand.
    while (received < kRounds || sendsDone < kRounds)
    {
        const Completion completion = test::Next(m_port);
        ASSERT_NE(completion.overlapped, nullptr);
        ASSERT_EQ(completion.error, 0);
        // The key tells the two sockets apart: 1 is the sending client, 2 the receiving server.
        if (completion.key == 1)
        {
            // sendsDone doubles as the index of the next record due, so this checks the order and
            // catches a completion delivered twice.
            ASSERT_EQ(completion.overlapped, &sends[sendsDone]) << "send completions out of order";
            ++sendsDone;
        }
        else
        {
            received += static_cast<int>(completion.bytes);
            // Posted again only while bytes are missing. After the last one the segment would be
            // empty, and an empty receive is refused.
            if (received < kRounds)
            {
                // Continues right behind the bytes already stored: after 30 bytes the segment
                // starts at in + 30 with room for 170.
                into = {in + received, sizeof(in) - static_cast<std::size_t>(received)};
                ASSERT_TRUE(m_port.PostReceive(pair.server, &into, 1, &receive));
            }
        }
    }
    EXPECT_EQ(std::string(in, kRounds), std::string(out, kRounds));
    test::ExpectNothing(m_port);
}

} // namespace
} // namespace nolva::platform::sockets
