// Stream-socket calls over loopback: create, bind, listen, connect, options, addresses and readiness.
#include "nolva/platform/sockets/Socket.h"

#include "SocketTestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace nolva::platform::sockets
{
namespace
{

using test::Endpoint;
using test::OwnedSocket;

// Drives the socket calls against real kernel sockets, once per address family, and checks both
// the result and the code left in LastError. Connection tests follow one path: Listener binds to a
// port the kernel picks, LocalOf reads that port back, and a client from Open connects to it.
// Nothing accepts, because the kernel completes the handshake for a connection waiting in the
// backlog. OwnedSocket closes its handle at scope end, even when a fatal assertion leaves the test
// early. LastError has to be read before another failing call replaces it.
class PlatformSocketTest : public test::FamilyTest
{
};
// Without this instantiation the TEST_P bodies below would have no parameter to run with. The IPv6
// runs are skipped in SetUp when ::1 can't be bound.
NOLVA_FAMILY_TEST_SUITE(PlatformSocketTest);

TEST_P(PlatformSocketTest, NewSocketIsBlockingAndCloseOnExec)
{
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    // F_GETFL reads the status flags and F_GETFD the descriptor flags, so O_NONBLOCK and
    // FD_CLOEXEC each need their own query.
    EXPECT_EQ(::fcntl(socket, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(socket, F_GETFD) & FD_CLOEXEC, 0);
}

TEST_P(PlatformSocketTest, SetNonBlockingSwitchesTheMode)
{
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(SetNonBlocking(socket, true));
    EXPECT_NE(::fcntl(socket, F_GETFL) & O_NONBLOCK, 0);
    // Switching back shows that false really clears the flag and that the call doesn't only ever
    // set it.
    ASSERT_TRUE(SetNonBlocking(socket, false));
    EXPECT_EQ(::fcntl(socket, F_GETFL) & O_NONBLOCK, 0);
}

TEST_P(PlatformSocketTest, SetNoDelaySetsTheOption)
{
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(SetNoDelay(socket, true));
    int value = 0;
    socklen_t length = sizeof(value);
    ASSERT_EQ(::getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, &length), 0);
    EXPECT_EQ(value, 1);
}

TEST_P(PlatformSocketTest, ExclusiveAddressUseNeverSetsReuse)
{
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(SetExclusiveAddressUse(socket, true));
    for (int option : {SO_REUSEADDR, SO_REUSEPORT})
    {
        // Starts at -1 so that the expected 0 must have been written by getsockopt.
        int value = -1;
        socklen_t length = sizeof(value);
        ASSERT_EQ(::getsockopt(socket, SOL_SOCKET, option, &value, &length), 0);
        EXPECT_EQ(value, 0);
    }
}

TEST_P(PlatformSocketTest, SecondBindOfTheSameAddressIsAddressInUse)
{
    OwnedSocket first = test::Listener(Family());
    // The port exists only once the first socket is bound, so it is read back here to aim the
    // second bind at it. The first socket must stay open, or the address would be free again.
    const Endpoint bound = test::LocalOf(first);
    OwnedSocket second = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(SetExclusiveAddressUse(second, true));
    EXPECT_FALSE(BindSocket(second, bound.Get(), bound.length));
    EXPECT_EQ(LastError(), error::kAddressInUse);
}

TEST_P(PlatformSocketTest, BindToAForeignAddressIsAddressNotAvailable)
{
    // A documentation address (never assigned to this machine); binding sends nothing anywhere.
    Endpoint foreign = test::Wildcard(Family());
    // Only the address bytes are filled in. The port stays 0 from Wildcard, so a busy port can't
    // be the reason the bind fails.
    if (Family() == AF_INET6)
    {
        ::inet_pton(AF_INET6, "2001:db8::1", &reinterpret_cast<sockaddr_in6&>(foreign.storage).sin6_addr);
    }
    else
    {
        ::inet_pton(AF_INET, "192.0.2.1", &reinterpret_cast<sockaddr_in&>(foreign.storage).sin_addr);
    }
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    EXPECT_FALSE(BindSocket(socket, foreign.Get(), foreign.length));
    EXPECT_EQ(LastError(), error::kAddressNotAvailable);
}

TEST_P(PlatformSocketTest, LocalAddressOfUnboundSocketIsInvalidArgument)
{
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    Endpoint local;
    // The length goes in as the buffer's capacity and comes back as the size of the address.
    local.length = sizeof(local.storage);
    // Plain getsockname succeeds on an unbound Linux socket and gives port 0; this layer has to
    // report an error instead.
    EXPECT_FALSE(GetLocalAddress(socket, local.Get(), &local.length));
    EXPECT_EQ(LastError(), error::kInvalidArgument);
}

TEST_P(PlatformSocketTest, LocalAddressAfterBindHasTheKernelsPort)
{
    OwnedSocket socket = test::BoundLoopback(Family(), SOCK_STREAM);
    const Endpoint local = test::LocalOf(socket);
    EXPECT_EQ(local.Family(), Family());
    // LocalOf passes in the size of the whole sockaddr_storage, so this also shows that the length
    // was reduced to the family's own size.
    EXPECT_EQ(local.length, Family() == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
    EXPECT_NE(local.Port(), 0);
}

TEST_P(PlatformSocketTest, AddressBufferTooSmallIsFault)
{
    OwnedSocket socket = test::BoundLoopback(Family(), SOCK_STREAM);
    sockaddr_storage storage{};
    // Four bytes hold neither address type (16 bytes for IPv4 and 28 for IPv6 on Linux). Plain
    // getsockname would cut the address short and still succeed, while this layer must fail.
    socklen_t length = 4;
    EXPECT_FALSE(GetLocalAddress(socket, reinterpret_cast<sockaddr*>(&storage), &length));
    EXPECT_EQ(LastError(), error::kFault);
}

TEST_P(PlatformSocketTest, PeerAddressOfUnconnectedSocketIsNotConnected)
{
    OwnedSocket socket = test::Open(Family(), SOCK_STREAM);
    Endpoint peer;
    peer.length = sizeof(peer.storage);
    EXPECT_FALSE(GetPeerAddress(socket, peer.Get(), &peer.length));
    EXPECT_EQ(LastError(), error::kNotConnected);
}

TEST_P(PlatformSocketTest, BlockingConnectToAListener)
{
    OwnedSocket listener = test::Listener(Family());
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(client, target.Get(), target.length)) << LastError();
    Endpoint peer;
    peer.length = sizeof(peer.storage);
    ASSERT_TRUE(GetPeerAddress(client, peer.Get(), &peer.length));
    // The client's peer port is the port the listener was given, which ties the connection to this
    // listener.
    EXPECT_EQ(peer.Port(), target.Port());
}

TEST_P(PlatformSocketTest, BlockingConnectToAClosedPortIsRefused)
{
    // Bound but not listening: the port is ours, and a connect to it is answered with a reset.
    OwnedSocket closed = test::BoundLoopback(Family(), SOCK_STREAM);
    const Endpoint target = test::LocalOf(closed);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    EXPECT_FALSE(ConnectSocket(client, target.Get(), target.length));
    EXPECT_EQ(LastError(), error::kConnectionRefused);
}

TEST_P(PlatformSocketTest, NonBlockingConnectIsInProgressThenWritable)
{
    OwnedSocket listener = test::Listener(Family());
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(SetNonBlocking(client, true));
    // On loopback the connect may complete at once, so success is accepted too; the in-progress
    // code is checked only when the call returns false.
    if (!ConnectSocket(client, target.Get(), target.length))
    {
        EXPECT_EQ(LastError(), error::kInProgress);
        EXPECT_TRUE(IsWouldBlock(LastError()));
    }
    // Asking for kFailed as well and requiring exactly kWritable rules out a connect that ended in
    // an error.
    EXPECT_EQ(WaitReady(client, kWritable | kFailed, 1000), kWritable);
    std::int32_t pending = -1;
    ASSERT_TRUE(GetSocketError(client, pending));
    EXPECT_EQ(pending, 0);
}

TEST_P(PlatformSocketTest, FailedNonBlockingConnectShowsAsFailedNotWritable)
{
    OwnedSocket closed = test::BoundLoopback(Family(), SOCK_STREAM);
    const Endpoint target = test::LocalOf(closed);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(SetNonBlocking(client, true));
    ASSERT_FALSE(ConnectSocket(client, target.Get(), target.length));
    // An immediate refusal leaves no pending connect for WaitReady to report on, so the test is
    // skipped instead of failed.
    if (LastError() == error::kConnectionRefused)
    {
        GTEST_SKIP() << "the refusal came before the connect returned";
    }
    ASSERT_EQ(LastError(), error::kInProgress);
    const int ready = WaitReady(client, kWritable | kFailed, 1000);
    // Linux poll flags a refused connect as writable as well as in error. The layer must drop the
    // writable part, or a caller testing only kWritable would take the refusal for a connection.
    EXPECT_EQ(ready & kWritable, 0);
    EXPECT_NE(ready & kFailed, 0);
    // Starts at the success value, so the refusal code can only come from the call.
    std::int32_t pending = 0;
    ASSERT_TRUE(GetSocketError(client, pending));
    EXPECT_EQ(pending, error::kConnectionRefused);
}

TEST_P(PlatformSocketTest, WaitReadyTimesOutWithNothingReady)
{
    OwnedSocket listener = test::Listener(Family());
    // A zero time-out checks once without waiting, and 5 waits a few milliseconds. Both return 0,
    // meaning no flag is ready.
    EXPECT_EQ(WaitReady(listener, kReadable, 0), 0);
    EXPECT_EQ(WaitReady(listener, kReadable, 5), 0);
}

TEST_P(PlatformSocketTest, ListenerIsReadableWhenAConnectionWaits)
{
    OwnedSocket listener = test::Listener(Family());
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(client, target.Get(), target.length));
    EXPECT_EQ(WaitReady(listener, kReadable, 1000), kReadable);
}

TEST_P(PlatformSocketTest, ReceiveOnEmptyNonBlockingSocketWouldBlock)
{
    OwnedSocket listener = test::Listener(Family());
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(client, target.Get(), target.length));
    // Set after the connect so that the connect itself blocks until done; the other way round it
    // could return in progress.
    ASSERT_TRUE(SetNonBlocking(client, true));
    char byte = 0;
    Segment segment{&byte, 1};
    // The result must be -1 and not 0, because 0 bytes from a stream means that the peer has
    // closed.
    EXPECT_EQ(ReceiveFrom(client, &segment, 1, nullptr, nullptr), -1);
    EXPECT_EQ(LastError(), error::kWouldBlock);
}

TEST_P(PlatformSocketTest, SendToAClosedConnectionFailsWithoutSignal)
{
    OwnedSocket listener = test::Listener(Family());
    const Endpoint target = test::LocalOf(listener);
    OwnedSocket client = test::Open(Family(), SOCK_STREAM);
    ASSERT_TRUE(ConnectSocket(client, target.Get(), target.length));
    // The listener closes with the connection still in its backlog: the client gets a reset.
    listener.Reset();
    // Gives the reset up to a second to arrive. A time-out returns 0 and passes too, so the loop
    // below must cope with a late reset.
    ASSERT_GE(WaitReady(client, kReadable, 1000), 0);
    char bytes[64] = {};
    Segment segment{bytes, sizeof(bytes)};
    std::int64_t result = 0;
    // A send may still succeed by only filling the kernel's buffer, so up to 100 sends of 64
    // bytes, 6400 in all, are tried until one fails.
    for (int i = 0; i < 100 && result >= 0; ++i)
    {
        result = SendTo(client, &segment, 1, nullptr, 0);
    }
    ASSERT_EQ(result, -1);
    // Which code appears depends on whether the reset was already reported: ECONNRESET first,
    // EPIPE on later sends, which the errno table turns into the shutdown code. An unsuppressed
    // SIGPIPE would by default end the process before this line.
    EXPECT_TRUE(LastError() == error::kConnectionReset || LastError() == error::kShutdown) << LastError();
}

TEST(PlatformSocketCallTest, CloseOfAHandleThatIsNotOpenFails)
{
    EXPECT_FALSE(CloseSocket(kInvalidSocket));
    EXPECT_EQ(LastError(), error::kNotSocket);
    // A raw handle is used because an OwnedSocket would close the same number again in its
    // destructor.
    const SocketHandle socket = OpenSocket(AF_INET, SOCK_STREAM, 0);
    ASSERT_TRUE(CloseSocket(socket));
    // Nothing may open a descriptor between the two closes: the kernel reuses freed numbers, and
    // this call would then close something else.
    EXPECT_FALSE(CloseSocket(socket));
    EXPECT_EQ(LastError(), error::kNotSocket);
}

TEST(PlatformSocketCallTest, OpenWithUnknownFamilyFails)
{
    EXPECT_EQ(OpenSocket(12345, SOCK_STREAM, 0), kInvalidSocket);
    EXPECT_EQ(LastError(), error::kAddressFamilyNotSupported);
}

TEST(PlatformSocketCallTest, CallsOnANonSocketReportNotSocket)
{
    // A pipe end is an open descriptor but not a socket, so the failure comes from its type and
    // not from a closed handle.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(SetNoDelay(pipeEnds[0], true));
    EXPECT_EQ(LastError(), error::kNotSocket);
    EXPECT_FALSE(SetExclusiveAddressUse(pipeEnds[0], true));
    EXPECT_EQ(LastError(), error::kNotSocket);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace
} // namespace nolva::platform::sockets
