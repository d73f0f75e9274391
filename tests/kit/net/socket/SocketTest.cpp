// Socket: the wrapper's calls on real descriptors, the would-block test and the 256-buffer cap of the
// datagram calls.
#include "net/socket/Socket.h"

#include "support/ChannelTestSupport.h"

#include "nolva/platform/sockets/Error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <vector>

namespace nolva::net::socket
{
namespace
{

namespace errors = platform::sockets::error;

TEST(SocketTest, WouldBlockIsOnlyWouldBlockAndInProgress)
{
    struct Case
    {
        std::int32_t error;
        bool wouldBlock;
    };
    // Only the first two codes mean "try again later". kAlready and kIoPending sound similar but
    // count as real errors, and 0, no error, is not would-block either.
    const Case cases[] = {{errors::kWouldBlock, true}, {errors::kInProgress, true},
                          {errors::kAlready, false},   {errors::kConnectionRefused, false},
                          {errors::kIoPending, false}, {0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(Socket::IsWouldBlock(c.error), c.wouldBlock);
    }
}

TEST(SocketTest, OwnsItsHandleAndReportsAddresses)
{
    Socket socket;
    EXPECT_FALSE(socket.IsOpen());
    // Closing a socket that is not open returns false and does no harm, unlike the successful
    // Close at the end.
    EXPECT_FALSE(socket.Close());
    ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
    const SocketHandle first = socket.GetHandle();
    Address address;
    // Nothing is connected yet, so there is no remote end to report; the call fails and leaves the
    // address empty.
    EXPECT_FALSE(socket.GetRemoteAddress(address));
    EXPECT_TRUE(address.IsEmpty());

    socklen_t length = 0;
    // Port 0 asks the system to choose a free port, so parallel runs do not collide. The port is
    // known only after Bind, through GetLocalAddress.
    sockaddr_storage loopback = test::LoopbackAddress(AF_INET, 0, length);
    ASSERT_TRUE(socket.Bind(reinterpret_cast<sockaddr*>(&loopback), length));
    ASSERT_TRUE(socket.Listen(16));
    ASSERT_TRUE(socket.GetLocalAddress(address));
    EXPECT_EQ(address.GetHost(), "127.0.0.1");
    EXPECT_NE(address.GetPort(), 0);
    EXPECT_EQ(socket.GetFamily(), AF_INET);

    EXPECT_FALSE(socket.IsNonBlocking());
    ASSERT_TRUE(socket.SetNonBlocking(true));
    EXPECT_TRUE(socket.IsNonBlocking());

    // A second Create does not leak the first descriptor.
    ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, 0));
    // The first descriptor was switched to non-blocking, so a blocking one here shows that Create
    // really made a new socket.
    EXPECT_FALSE(socket.IsNonBlocking());
    // Either the number was freed and reused at once, or the old descriptor is gone.
    EXPECT_TRUE(socket.GetHandle() == first || ::fcntl(first, F_GETFD) == -1);
    EXPECT_TRUE(socket.Close());
    EXPECT_EQ(socket.GetHandle(), kInvalidSocket);
}

TEST(SocketTest, DatagramCallsUseAtMost256Buffers)
{
    Socket receiver;
    Socket sender;
    ASSERT_TRUE(receiver.Create(AF_INET, SOCK_DGRAM, 0));
    ASSERT_TRUE(sender.Create(AF_INET, SOCK_DGRAM, 0));
    socklen_t length = 0;
    sockaddr_storage loopback = test::LoopbackAddress(AF_INET, 0, length);
    ASSERT_TRUE(receiver.Bind(reinterpret_cast<sockaddr*>(&loopback), length));
    Address bound;
    ASSERT_TRUE(receiver.GetLocalAddress(bound));
    // Non-blocking mode lets the polling loop below regain control when no datagram has arrived
    // yet, where a blocking receive could hang the test.
    ASSERT_TRUE(receiver.SetNonBlocking(true));

    std::vector<char> bytes(300, 'b');
    std::vector<buffer::BufferSegment> ones;
    for (char& byte : bytes)
    {
        // Each segment points into the vector, so bytes must not be resized while the segments are
        // in use.
        ones.push_back({&byte, 1});
    }
    // 300 one-byte buffers offered, 256 used: the datagram is 256 bytes long.
    EXPECT_EQ(sender.SendTo(ones.data(), ones.size(), bound.GetSockAddr(),
                            static_cast<socklen_t>(bound.GetLength())),
              256);
    // The same 300 bytes in one buffer, received into 300 one-byte buffers of which 256 are used: too long.
    const buffer::BufferSegment whole{bytes.data(), bytes.size()};
    // The cap counts buffers, not bytes: as one segment all 300 bytes go out, and the datagram
    // becomes 44 bytes larger than the receiver can take.
    EXPECT_EQ(sender.SendTo(&whole, 1, bound.GetSockAddr(), static_cast<socklen_t>(bound.GetLength())), 300);

    std::vector<char> into(300, 0);
    std::vector<buffer::BufferSegment> targets;
    for (char& byte : into)
    {
        targets.push_back({&byte, 1});
    }
    std::vector<std::int64_t> results;
    std::vector<std::int32_t> errors;
    // Arrival is not immediate, so receiving is repeated until both datagrams have an outcome. A
    // would-block result is dropped and retried; a byte count or any other error is recorded.
    ASSERT_TRUE(test::PumpUntil([] {},
                                [&]
                                {
                                    const std::int64_t received = receiver.ReceiveFrom(
                                        targets.data(), targets.size(), nullptr, nullptr);
                                    if (received >= 0 || !Socket::IsWouldBlock(Socket::GetLastError()))
                                    {
                                        results.push_back(received);
                                        errors.push_back(received < 0 ? Socket::GetLastError() : 0);
                                    }
                                    return results.size() == 2;
                                }));
    // The first datagram fits the 256 usable buffers exactly. The second fails as a whole and does
    // not return a shortened count.
    EXPECT_EQ(results, (std::vector<std::int64_t>{256, -1}));
    // Before "::" name lookup ignores variables, so errors::kMessageTooLong finds the namespace
    // alias although a local vector is also called errors.
    EXPECT_EQ(errors[1], errors::kMessageTooLong);
    // The last 44 of the 300 target bytes must still be zero, which shows that the buffers past
    // the cap were not written.
    EXPECT_EQ(std::count(into.begin(), into.end(), 'b'), 256);
}

} // namespace
} // namespace nolva::net::socket
