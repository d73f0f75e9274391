// The queued socket operations, stepped by hand: resolution, listening, connecting with its time-out,
// closing and datagram sends.
#include "net/channel/SocketOperation.h"

#include "net/channel/CloseOperation.h"
#include "net/channel/ConnectOperation.h"
#include "net/channel/GetAddressOperation.h"
#include "net/channel/ListenOperation.h"
#include "net/channel/SendToOperation.h"
#include "net/channel/SocketErrors.h"
#include "support/ChannelTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace nolva::net::channel
{
namespace
{

using socket::SharedAddressResolver;
using test::RawSocket;

// What a callback pair saw.
struct Outcome
{
    int successes = 0;
    std::vector<std::int32_t> failures;
    // Takes over the socket handed to the success callback, so it stays open for the checks made
    // after the step.
    std::unique_ptr<socket::Socket> socket;
    socket::Address address;
};

// Resolution finishes in a single step whether it succeeds or fails, and exactly one of the two
// callbacks runs.
TEST(GetAddressOperationTest, ReportsTheListOrNotResolved)
{
    struct Case
    {
        const char* host;
        bool resolves;
    };
    // The top-level name "invalid" is reserved and never resolves, so the last row needs no
    // particular network.
    const Case cases[] = {{"127.0.0.1", true}, {"localhost", true}, {"no-such-host.invalid", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.host);
        Outcome outcome;
        bool hadEntries = false;
        GetAddressOperation operation(
            SharedAddressResolver(), c.host,
            [&](socket::AddressInfoList& list)
            {
                ++outcome.successes;
                // The list is looked at inside the callback and only the answer is kept, so the
                // test does not depend on how long the list lives.
                hadEntries = !list.IsEmpty();
            },
            [&](std::int32_t code) { outcome.failures.push_back(code); });
        EXPECT_TRUE(operation.TryStep());
        EXPECT_EQ(outcome.successes, c.resolves ? 1 : 0);
        EXPECT_EQ(hadEntries, c.resolves);
        EXPECT_EQ(outcome.failures, c.resolves ? std::vector<std::int32_t>{}
                                               : std::vector<std::int32_t>{kErrorHostNotResolved});
    }
}

// Both callbacks hold a reference to the outcome, so the caller must declare it before the
// operation and keep it alive for as long as the operation may step.
ListenOperation MakeListen(const std::string& host, std::int32_t port, std::int32_t type, Outcome& outcome)
{
    return ListenOperation(
        SharedAddressResolver(), host, port, type,
        [&outcome](std::unique_ptr<socket::Socket> socket)
        {
            ++outcome.successes;
            outcome.socket = std::move(socket);
        },
        [&outcome](std::int32_t code) { outcome.failures.push_back(code); });
}

TEST(ListenOperationTest, BindsAndListensOrFailsWithNotResolved)
{
    nolva::test::LogCapture capture;
    // Has to stay open through the whole loop: it occupies the port that the last row tries to
    // bind.
    RawSocket taken = RawSocket::Listen();
    struct Case
    {
        const char* name;
        std::string host;
        std::int32_t port;
        std::int32_t type;
        bool listens;
    };
    // Port 0 lets the system choose a free port, so the listening rows cannot collide with other
    // programs.
    const Case cases[] = {
        {"stream on loopback", "127.0.0.1", 0, SOCK_STREAM, true},
        {"datagram: bound without listen", "127.0.0.1", 0, SOCK_DGRAM, true},
        {"every local address", "", 0, SOCK_STREAM, true},
        {"host does not resolve", "no-such-host.invalid", 0, SOCK_STREAM, false},
        {"port in use (exclusive address use)", "127.0.0.1", taken.Port(), SOCK_STREAM, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        ListenOperation operation = MakeListen(c.host, c.port, c.type, outcome);
        EXPECT_TRUE(operation.TryStep());
        EXPECT_EQ(outcome.successes, c.listens ? 1 : 0);
        EXPECT_EQ(outcome.failures.size(), c.listens ? 0u : 1u);
        if (!c.listens)
        {
            // A bind that fails on a port in use reports the same code as a host that does not
            // resolve. The code alone cannot tell them apart, and the log line checked at the end
            // supplies the host and port.
            EXPECT_EQ(outcome.failures[0], kErrorHostNotResolved);
            continue;
        }
        ASSERT_NE(outcome.socket, nullptr);
        // The socket must not block, as operations are stepped in turn and a waiting accept or
        // receive would hold up the others.
        EXPECT_TRUE(outcome.socket->IsNonBlocking());
        socket::Address local;
        ASSERT_TRUE(outcome.socket->GetLocalAddress(local));
        // Asked for port 0, the socket must now show the port actually given to it, which proves
        // that it is bound.
        EXPECT_NE(local.GetPort(), 0);
    }
    EXPECT_TRUE(capture.Contains("listen 127.0.0.1 " + std::to_string(taken.Port())));
}

// A connect operation with a clock the test moves.
struct ConnectProbe
{
    // The callbacks and the clock capture this, so a probe must stay where it was built; a copy or
    // a move would leave them pointing at the old object.
    ConnectProbe(std::uint16_t port, std::int32_t type, std::int32_t timeoutMs,
                 const std::string& host = "127.0.0.1")
        : operation(
              SharedAddressResolver(), host, port, type, timeoutMs,
              [this](std::unique_ptr<socket::Socket> socket, socket::Address& address)
              {
                  ++outcome.successes;
                  outcome.socket = std::move(socket);
                  // The address arrives by reference and is copied for the checks that follow the
                  // step.
                  outcome.address = address;
              },
              [this](std::int32_t code) { outcome.failures.push_back(code); })
    {
        // The clock is set before the start is stamped. In the other order the start would come
        // from the real clock and the elapsed time would mix two unrelated clocks.
        operation.SetClock(util::Clock{[this] { return now; }, {}});
        operation.StampStart();
    }

    // Nanoseconds, moved only by the test. This field and the outcome stand before the operation
    // because its callbacks use them: members are destroyed in reverse order, so the operation
    // goes first.
    std::int64_t now = 1000000000;
    Outcome outcome;
    ConnectOperation operation;
};

TEST(ConnectOperationTest, ConnectsToAListenerAndHandsOverTheSocket)
{
    nolva::test::LogCapture capture;
    RawSocket listener = RawSocket::Listen();
    ConnectProbe probe(listener.Port(), SOCK_STREAM, 5000);
    // The first step only starts the connect and reports unfinished, even to a listener on the
    // same machine. Later steps poll for the result.
    EXPECT_FALSE(probe.operation.TryStep());
    EXPECT_TRUE(capture.Contains("connect 127.0.0.1 " + std::to_string(listener.Port())));
    // How many polls the system needs is not fixed, so the step is repeated until it reports the
    // end. The probe's clock stands still meanwhile, so the 5000 ms time-out cannot strike on a
    // slow machine.
    ASSERT_TRUE(test::PumpUntil([] {}, [&] { return probe.operation.TryStep(); }));
    EXPECT_EQ(probe.outcome.successes, 1);
    EXPECT_TRUE(probe.outcome.failures.empty());
    ASSERT_NE(probe.outcome.socket, nullptr);
    EXPECT_EQ(probe.outcome.address.GetPort(), listener.Port());
    EXPECT_EQ(probe.outcome.address.GetHost(), "127.0.0.1");
}

TEST(ConnectOperationTest, FailuresGiveTheirCodes)
{
    struct Case
    {
        const char* name;
        std::string host;
        std::uint16_t port;
        std::int32_t code;
    };
    // Holds a port on which nothing listens, so the connect is refused instead of staying pending.
    const test::ClosedPort closed;
    const Case cases[] = {
        {"host does not resolve", "no-such-host.invalid", 80, kErrorHostNotResolved},
        {"nothing listens", "127.0.0.1", closed.Port(), kErrorConnectFailed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectProbe probe(c.port, SOCK_STREAM, 5000, c.host);
        ASSERT_TRUE(test::PumpUntil([] {}, [&] { return probe.operation.TryStep(); }));
        EXPECT_EQ(probe.outcome.successes, 0);
        EXPECT_EQ(probe.outcome.failures, std::vector<std::int32_t>{c.code});
    }
}

TEST(ConnectOperationTest, PendingConnectTimesOutOnTheFirstPollAtTheTimeOut)
{
    // A listener that takes no further connection keeps the connect pending, so only the time-out
    // can end it.
    test::FullListener full;
    ConnectProbe probe(full.Port(), SOCK_STREAM, 250);
    EXPECT_FALSE(probe.operation.TryStep());
    EXPECT_FALSE(probe.operation.TryStep());
    probe.now += 249999999; // 249.999999 ms: whole milliseconds still below the time-out
    EXPECT_FALSE(probe.operation.TryStep());
    // Exactly 250 ms have now passed: the time-out strikes when the elapsed time reaches the
    // limit, not only once it exceeds it.
    probe.now += 1;
    EXPECT_TRUE(probe.operation.TryStep());
    EXPECT_EQ(probe.outcome.failures, std::vector<std::int32_t>{kErrorConnectTimeout});

    ConnectProbe zero(full.Port(), SOCK_STREAM, 0);
    // Even with a time-out of 0 the first step starts the connect and returns unfinished. The
    // second finds 0 ms elapsed, which already reaches the limit, and fails.
    EXPECT_FALSE(zero.operation.TryStep());
    EXPECT_TRUE(zero.operation.TryStep());
    EXPECT_EQ(zero.outcome.failures, std::vector<std::int32_t>{kErrorConnectTimeout});
}

TEST(ConnectOperationTest, DatagramConnectSucceedsWithoutNoDelay)
{
    nolva::test::LogCapture capture;
    const test::ClosedPort closed;
    // Connecting a datagram socket only records the peer's address and sends nothing, so it
    // succeeds although nobody listens on the port. For the same reason two steps are always
    // enough and no pumping is needed.
    ConnectProbe probe(closed.Port(), SOCK_DGRAM, 1000);
    EXPECT_FALSE(probe.operation.TryStep());
    EXPECT_TRUE(probe.operation.TryStep());
    EXPECT_EQ(probe.outcome.successes, 1);
    // The no-delay option belongs to TCP. Trying to set it on a datagram socket would fail and
    // leave this line in the log.
    EXPECT_FALSE(capture.Contains("SetNoDelay failed"));
}

TEST(CloseOperationTest, RunsItsSuccessCallbackOnce)
{
    socket::Socket socket;
    std::vector<socket::Socket*> seen;
    int failures = 0;
    // The operation is given a plain pointer to a socket owned by the test. The check is that the
    // success callback receives this same pointer, once, and that the failure callback stays
    // silent.
    CloseOperation operation(
        &socket, [&](socket::Socket* s) { seen.push_back(s); }, [&](std::int32_t) { ++failures; });
    EXPECT_TRUE(operation.TryStep());
    EXPECT_EQ(seen, std::vector<socket::Socket*>{&socket});
    EXPECT_EQ(failures, 0);
}

TEST(SendToOperationTest, SendsTheWrittenBytesOrReportsSendFailedEachStep)
{
    const RawSocket receiver = RawSocket::Bound(AF_INET, SOCK_DGRAM);
    ASSERT_TRUE(receiver.IsOpen());
    socklen_t length = 0;
    sockaddr_storage destination = test::LoopbackAddress(AF_INET, receiver.Port(), length);

    // The stream has room for 1280 bytes but only 8 are written. The receive below must return 8,
    // which shows that the written length is sent and not the capacity.
    auto packet = std::make_shared<stream::FixedSizeMemoryStream>(1280);
    packet->Write("datagram", 8);
    socket::Socket sender;
    ASSERT_TRUE(sender.Create(AF_INET, SOCK_DGRAM, 0));
    int successes = 0;
    std::vector<std::int32_t> failures;
    // The comparison adds 1 only if the callback is given the very packet that was queued, so one
    // counter checks both the call and its argument.
    SendToOperation good(
        &sender, packet,
        [&](socket::Socket*, const SendToOperation::Packet& sent) { successes += sent == packet; },
        [&](std::int32_t code) { failures.push_back(code); },
        reinterpret_cast<const sockaddr*>(&destination));
    EXPECT_TRUE(good.TryStep());
    EXPECT_EQ(successes, 1);
    char arrived[16] = {};
    EXPECT_EQ(::recv(receiver.Fd(), arrived, sizeof arrived, 0), 8);
    EXPECT_EQ(std::string(arrived, 8), "datagram");

    // Never created, so each send on it fails.
    socket::Socket closed;
    SendToOperation bad(
        &closed, packet, [&](socket::Socket*, const SendToOperation::Packet&) { ++successes; },
        [&](std::int32_t code) { failures.push_back(code); },
        reinterpret_cast<const sockaddr*>(&destination));
    // A failed send is not the end of the operation: the step returns unfinished, may be tried
    // again, and reports its error each time. Two steps therefore leave two codes, and whoever
    // steps it has to decide when to give up.
    EXPECT_FALSE(bad.TryStep());
    EXPECT_FALSE(bad.TryStep());
    EXPECT_EQ(failures, (std::vector<std::int32_t>{kErrorSendFailed, kErrorSendFailed}));
    EXPECT_EQ(successes, 1);
}

TEST(SendToOperationTest, IPv6DestinationsUseTheirOwnLength)
{
    // Some machines have no IPv6 loopback; the test is then skipped and not counted as failed.
    if (!test::HasIPv6Loopback())
    {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    const RawSocket receiver = RawSocket::Bound(AF_INET6, SOCK_DGRAM);
    ASSERT_TRUE(receiver.IsOpen());
    socklen_t length = 0;
    sockaddr_storage destination = test::LoopbackAddress(AF_INET6, receiver.Port(), length);
    auto packet = std::make_shared<stream::FixedSizeMemoryStream>(1280);
    packet->Write("six", 3);
    socket::Socket sender;
    ASSERT_TRUE(sender.Create(AF_INET6, SOCK_DGRAM, 0));
    bool sent = false;
    // The operation receives the destination without a length and has to derive it from the
    // address family. An IPv6 address structure takes 28 bytes and an IPv4 one 16, so sending with
    // the shorter length would be refused by the system.
    SendToOperation operation(
        &sender, packet, [&](socket::Socket*, const SendToOperation::Packet&) { sent = true; },
        [](std::int32_t) {}, reinterpret_cast<const sockaddr*>(&destination));
    EXPECT_TRUE(operation.TryStep());
    EXPECT_TRUE(sent);
    char arrived[8] = {};
    // The arrival is checked as well as the callback, since only the receiver can show that the
    // datagram reached the right address.
    EXPECT_EQ(::recv(receiver.Fd(), arrived, sizeof arrived, 0), 3);
}

} // namespace
} // namespace nolva::net::channel
