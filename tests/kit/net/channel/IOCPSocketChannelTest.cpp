// The completion-port TCP channels against real loopback sockets: connecting, reading, writing, closing and
// the failure paths, as the socket-level listener sees them.
#include "net/channel/IOCPSocketChannel.h"

#include "net/channel/IOCPServerChannel.h"
#include "net/channel/IOCPSocketProcessor.h"
#include "net/channel/SocketErrors.h"
#include "support/ChannelTestSupport.h"
#include "support/LogCapture.h"

#include "nolva/platform/sockets/Socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace nolva::net::channel
{
namespace
{

using test::Bytes;
using test::PumpFor;
using test::PumpUntil;
using test::RawSocket;
using test::ServerEventLog;
using test::SocketEventLog;
using Events = std::vector<std::string>;

// The default host is an IPv4 literal, matching the AF_INET default of RawSocket::Listen. An IPv6
// test has to pass "::1" itself. Fields other than host and port keep the defaults of
// SocketChannelConfig.
SocketChannelConfig ConfigFor(std::uint16_t port, const std::string& host = "127.0.0.1")
{
    SocketChannelConfig config;
    config.m_host = host;
    config.m_port = port;
    return config;
}

// The processor is a fixture member, so a test's local channels and sockets are destroyed before
// it. A test that needs the processor to go first cannot use this fixture.
class IOCPSocketChannelTest : public ::testing::Test
{
protected:
    void Process() { m_processor.Process(); }
    // This member hides the two-argument test::PumpUntil inside the fixture, hence the qualified
    // call in its body. A test that wants another process function has to write test::PumpUntil
    // too.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return test::PumpUntil([this] { Process(); }, done);
    }

    // A client channel connected to a raw peer; the peer is returned in `peer`.
    std::shared_ptr<SocketChannel> ConnectToRawPeer(const std::shared_ptr<SocketEventLog>& log,
                                                    RawSocket& peer)
    {
        // The listener lives only until this helper returns. An accepted connection has its own
        // descriptor, so closing the listener does not touch `peer`.
        RawSocket listener = RawSocket::Listen();
        auto channel = m_processor.CreateChannel(ConfigFor(listener.Port()), log);
        // The kernel completes the handshake from the listen backlog, so "connect" can be heard
        // before Accept is called. EXPECT is used because gtest's ASSERT macros need a function
        // returning void; a failure here therefore does not stop the calling test.
        EXPECT_TRUE(PumpUntil([&] { return log->Has("connect"); }));
        peer = listener.Accept();
        EXPECT_TRUE(peer.IsOpen());
        return channel;
    }

    IOCPSocketProcessor m_processor;
};

TEST_F(IOCPSocketChannelTest, ConnectsReadsAndWritesWithARawPeer)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    EXPECT_TRUE(channel->IsConnected());
    EXPECT_EQ(channel->GetRemoteAddress().GetHost(), "127.0.0.1");
    // peer.Port() reads the local end of the accepted socket, which is the listener's port and so
    // the port the channel connected to.
    EXPECT_EQ(channel->GetRemoteAddress().GetPort(), peer.Port());
    EXPECT_EQ(channel->GetLocalAddress().GetHost(), "127.0.0.1");

    // Larger than one send (10 blocks of 2048 bytes): the rest goes out from the write completions.
    Bytes outgoing(70000);
    // Since 7 is odd, the pattern goes through all 256 byte values before it repeats (i = 37 gives
    // 259, stored as 3). A lost or doubled byte shifts what follows and breaks the comparison.
    for (std::size_t i = 0; i < outgoing.size(); ++i)
    {
        outgoing[i] = static_cast<char>(i * 7);
    }
    ASSERT_TRUE(channel->BeginWrite());
    ASSERT_TRUE(channel->Write(outgoing.data(), outgoing.size(), true));
    Bytes arrived;
    // The peer is drained inside the condition with a zero timeout, so reading alternates with
    // Process on one thread. A blocking read here would stop the write completions that send the
    // rest.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            peer.ReceiveSome(arrived);
            return arrived.size() >= outgoing.size();
        }));
    EXPECT_EQ(arrived, outgoing);

    const Bytes incoming = {'p', 'i', 'n', 'g'};
    ASSERT_TRUE(peer.SendAll(incoming));
    ASSERT_TRUE(PumpUntil([&] { return log->Received().size() == incoming.size(); }));
    EXPECT_EQ(log->Received(), incoming);
    // SocketEventLog::OnRead stores the bytes and counts the read but adds no event, so "connect"
    // is still the sole entry after data has arrived.
    EXPECT_EQ(log->Events(), Events({"connect"}));
}

TEST_F(IOCPSocketChannelTest, TwoWritesDuringOnePendingSendArriveInOrder)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    const std::string first(30000, 'a');
    const std::string second(30000, 'b');
    // No Process runs between the two writes. With at most 20480 bytes in one send, at least 9520
    // of the first 30000 are left for later sends, and the second write has to queue behind them.
    ASSERT_TRUE(channel->Write(first.data(), first.size(), true));
    ASSERT_TRUE(channel->Write(second.data(), second.size(), true));
    Bytes arrived;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            peer.ReceiveSome(arrived);
            return arrived.size() >= first.size() + second.size();
        }));
    EXPECT_EQ(std::string(arrived.begin(), arrived.end()), first + second);
}

TEST_F(IOCPSocketChannelTest, CancelledWriteLeavesNothingBehind)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    ASSERT_TRUE(channel->BeginWrite());
    // The bytes go straight into the write buffer, past Write, so CancelWrite has to take out what
    // was added since BeginWrite.
    channel->GetWriteBuffer()->Write("dropped", 7);
    ASSERT_TRUE(channel->CancelWrite());
    ASSERT_TRUE(channel->BeginWrite());
    ASSERT_TRUE(channel->Write("kept", 4, true));
    Bytes arrived;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            peer.ReceiveSome(arrived);
            return arrived.size() >= 4;
        }));
    // The wait above ends at four bytes and would miss anything behind them. Twenty more rounds
    // give stray bytes time to arrive before the exact comparison.
    PumpFor(
        [&]
        {
            Process();
            peer.ReceiveSome(arrived);
        },
        20);
    EXPECT_EQ(std::string(arrived.begin(), arrived.end()), "kept");
}

TEST_F(IOCPSocketChannelTest, WritesMadeBeforeTheConnectGoOutOnceConnected)
{
    RawSocket listener = RawSocket::Listen();
    auto log = std::make_shared<SocketEventLog>();
    auto channel = m_processor.CreateChannel(ConfigFor(listener.Port()), log);
    // No Process has run yet, so the channel cannot have reported a connect. The write is still
    // accepted, and its bytes must be kept until the connection stands.
    ASSERT_TRUE(channel->Write("early", 5, true));
    ASSERT_TRUE(PumpUntil([&] { return log->Has("connect"); }));
    RawSocket peer = listener.Accept();
    Bytes arrived;
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            peer.ReceiveSome(arrived);
            return arrived.size() >= 5;
        }));
    EXPECT_EQ(std::string(arrived.begin(), arrived.end()), "early");
}

struct FailedConnectCase
{
    const char* name;
    std::string host;
    // True takes the port from a ClosedPort, so the refusal is certain. False uses a fixed number,
    // which does not matter when the host fails to resolve.
    bool closedPort;
    std::int32_t code;
};

TEST_F(IOCPSocketChannelTest, FailedConnectReportsTheErrorThenDetaches)
{
    // The top-level domain "invalid" is reserved and has no hosts, so the first case does not
    // depend on the network the test runs in.
    const FailedConnectCase cases[] = {
        {"unresolvable host", "no-such-host.invalid", false, kErrorHostNotResolved},
        {"nothing listens", "127.0.0.1", true, kErrorConnectFailed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<SocketEventLog>();
        // Built anew for each case and held to the end of the round, so the port stays bound, and
        // refused, for as long as the connect may be under way.
        const test::ClosedPort closed;
        const std::uint16_t port = c.closedPort ? closed.Port() : 9123;
        // Only a weak reference is kept; the returned shared pointer dies with this statement. The
        // attempt itself has to keep the channel alive until the error is reported, and must let
        // go of it afterwards.
        std::weak_ptr<SocketChannel> weak = m_processor.CreateChannel(ConfigFor(port, c.host), log);
        ASSERT_TRUE(PumpUntil([&] { return log->Has("detach"); }));
        // There is no "close" entry: a channel that was never connected goes from the error
        // straight to the detach.
        EXPECT_EQ(log->Events(), Events({"error " + std::to_string(c.code), "detach"}));
        // The failed channel does not keep itself alive.
        PumpFor([&] { Process(); }, 10);
        EXPECT_TRUE(weak.expired());
        EXPECT_EQ(m_processor.GetAttachedCount(), 0);
    }
}

TEST_F(IOCPSocketChannelTest, PeerCloseGivesCloseAndDetachWithoutError)
{
    nolva::test::LogCapture capture;
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    ASSERT_EQ(m_processor.GetAttachedCount(), 1);
    // The peer has no unread bytes, so this close sends a normal FIN and the channel reads an end
    // of stream, not an error.
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return log->Has("detach"); }));
    EXPECT_EQ(log->Events(), Events({"connect", "close", "detach"}));
    EXPECT_TRUE(capture.Contains("closed by peer"));
    EXPECT_FALSE(channel->IsConnected());
    // Once the peer has closed, the handle itself is released. After a local close, by contrast,
    // the socket stays open until the peer closes too.
    EXPECT_EQ(channel->GetSocket()->GetHandle(), socket::kInvalidSocket);
    EXPECT_EQ(m_processor.GetAttachedCount(), 0);
    EXPECT_FALSE(channel->Write("late", 4, true));
}

TEST_F(IOCPSocketChannelTest, PeerResetGivesReceiveErrorThenClose)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    // A zero linger time makes the kernel send a reset, so the channel's receive fails instead of
    // returning 0. That adds the error entry in front of the close and detach seen for a normal
    // peer close.
    peer.Abort();
    ASSERT_TRUE(PumpUntil([&] { return log->Has("detach"); }));
    EXPECT_EQ(log->Events(), Events({"connect", "error 1006", "close", "detach"}));
}

TEST_F(IOCPSocketChannelTest, LocalCloseShutsTheSendingSideAfterPendingBytes)
{
    nolva::test::LogCapture capture;
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    ASSERT_TRUE(channel->Write("last words", 10, true));
    // Both closes come before the next Process, with the write possibly still under way. The
    // second must change nothing: the log is expected to hold one "close", and the captured output
    // one "Close".
    channel->Close();
    channel->Close();
    ASSERT_TRUE(PumpUntil([&] { return log->Has("detach"); }));
    EXPECT_EQ(log->Events(), Events({"connect", "close", "detach"}));
    EXPECT_EQ(capture.Count("Close"), 1u);
    Bytes arrived;
    // ReceiveSome appends what came and returns false only at the end of the stream or on a
    // failure, so this loop gathers the bytes and waits for the shutdown at once.
    ASSERT_TRUE(PumpUntil([&] { return !peer.ReceiveSome(arrived, 0); }));
    EXPECT_EQ(std::string(arrived.begin(), arrived.end()), "last words");
    EXPECT_FALSE(channel->Write("more", 4, true));
}

// A peer that reads nothing: the write buffer holds what the system would not take, a graceful close waits
// for it for ever, and Abort ends the channel without it.
TEST_F(IOCPSocketChannelTest, AbortEndsAChannelWhosePeerDoesNotReadAndDropsWhatItHolds)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    const std::string chunk(64 * 1024, 'w');
    std::size_t written = 0;
    // Eight chunks of 64 KiB. The loop may offer up to 2000 * 65536 = 131072000 bytes before it
    // gives up, and the ASSERT after it catches a system that took nearly everything.
    constexpr std::size_t kHeld = 512 * 1024;
    // Far beyond what loopback buffers take; ends once the channel holds kHeld itself.
    for (int i = 0; i < 2000 && channel->GetWriteBuffer()->ReadableBytes() < kHeld; ++i)
    {
        ASSERT_TRUE(channel->Write(chunk.data(), chunk.size(), true));
        written += chunk.size();
        PumpFor([&] { Process(); }, 2);
    }
    ASSERT_GE(channel->GetWriteBuffer()->ReadableBytes(), kHeld);
    channel->Close();
    PumpFor([&] { Process(); }, 200);
    // The close was requested 200 rounds ago, yet no "close" entry exists, because the held bytes
    // cannot leave while the peer does not read.
    EXPECT_EQ(log->Events(), Events({"connect"}));
    EXPECT_GE(channel->GetWriteBuffer()->ReadableBytes(), kHeld);

    // Abort is called on the completion-port type, while CreateChannel hands back the base
    // pointer, so a cast comes first.
    const auto stream = std::dynamic_pointer_cast<IOCPSocketChannel>(channel);
    ASSERT_NE(stream, nullptr);
    stream->Abort();
    // The refusal takes effect at once, before a Process has delivered the close and detach.
    EXPECT_FALSE(channel->Write("more", 4, true));
    ASSERT_TRUE(PumpUntil([&] { return log->Has("detach"); }));
    EXPECT_EQ(log->Events(), Events({"connect", "close", "detach"}));
    EXPECT_EQ(m_processor.GetAttachedCount(), 0);
    // A second Abort on a detached channel must add no events, which the repeated comparison below
    // checks.
    stream->Abort();
    PumpFor([&] { Process(); }, 20);
    EXPECT_EQ(log->Events(), Events({"connect", "close", "detach"}));
    // The peer gets what the system had taken, then the end: never the bytes the channel held.
    Bytes arrived;
    // The process function is empty because the channel has finished; only the peer still has to
    // drain what the kernel holds. Each read waits up to 10 ms, and the wall-clock guard bounds
    // the whole.
    ASSERT_TRUE(test::PumpUntil([] {}, [&] { return !peer.ReceiveSome(arrived, 10); }));
    // At least kHeld bytes were still in the channel, so they cannot have reached the peer. With
    // 100 chunks written, 6553600 - 524288 leaves at most 6029312 bytes to arrive.
    EXPECT_LE(arrived.size(), written - kHeld);
}

TEST_F(IOCPSocketChannelTest, BytesArrivingAfterTheCloseAreDroppedUntilThePeerCloses)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    channel->Close();
    // The listener is detached although the peer still has its side open, so whatever comes later
    // has nobody to report to.
    ASSERT_TRUE(PumpUntil([&] { return log->Has("detach"); }));
    const std::string chatter(200000, 'c');
    // SendAll blocks until the kernel has taken all 200000 bytes, and no Process runs meanwhile.
    // The amount therefore has to fit into the loopback buffers.
    ASSERT_TRUE(peer.SendAll(chatter.data(), chatter.size()));
    PumpFor([&] { Process(); }, 200);
    EXPECT_EQ(channel->GetReadBuffer()->ReadableBytes(), 0u);
    // The socket must outlast the detach: it keeps draining the peer's bytes and is closed once
    // the peer's end of stream is read.
    EXPECT_TRUE(channel->GetSocket()->IsOpen());
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return !channel->GetSocket()->IsOpen(); }));
    EXPECT_EQ(log->Events(), Events({"connect", "close", "detach"}));
    EXPECT_EQ(m_processor.GetAttachedCount(), 0);
}

TEST_F(IOCPSocketChannelTest, CloseWhileConnectingDoesNothing)
{
    RawSocket listener = RawSocket::Listen();
    auto log = std::make_shared<SocketEventLog>();
    auto channel = m_processor.CreateChannel(ConfigFor(listener.Port()), log);
    // One close comes before the first Process and one after it, both ahead of the "connect"
    // entry. Neither may cancel the attempt or be remembered and carried out after the connect.
    channel->Close();
    Process();
    channel->Close();
    ASSERT_TRUE(PumpUntil([&] { return log->Has("connect"); }));
    EXPECT_EQ(log->Events(), Events({"connect"}));
    EXPECT_TRUE(channel->IsConnected());
}

TEST_F(IOCPSocketChannelTest, DestroyedChannelWithPendingIoHearsNothingMore)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    const std::string big(100000, 'x');
    ASSERT_TRUE(channel->Write(big.data(), big.size(), true));
    // The listener is taken away before the last reference goes, so the teardown adds neither
    // "close" nor "detach" to the log.
    channel->SetListener(nullptr);
    std::weak_ptr<SocketChannel> weak = channel;
    channel.reset();
    // The channel dies at once even with a send under way: neither the processor nor the pending
    // operations may hold a strong reference to a connected channel.
    EXPECT_TRUE(weak.expired());
    ASSERT_TRUE(peer.SendAll("after", 5));
    // Completions of the operations started before the destruction can surface in these rounds and
    // must not reach the dead channel.
    PumpFor([&] { Process(); }, 50);
    EXPECT_EQ(log->Events(), Events({"connect"}));
    EXPECT_EQ(m_processor.GetAttachedCount(), 0);
    // One PeerClosed call reads and discards at most 65536 bytes and returns false if it got some,
    // so it takes repeated calls to get past the big write to the end.
    EXPECT_TRUE(PumpUntil([&] { return peer.PeerClosed(); }));
}

TEST_F(IOCPSocketChannelTest, DestroyedWhileConnectingHearsNothing)
{
    test::FullListener listener;
    auto log = std::make_shared<SocketEventLog>();
    auto channel = m_processor.CreateChannel(ConfigFor(listener.Port()), log);
    Process();
    // The connect is pending: the channel is held by its connect callback until it is destroyed.
    EXPECT_EQ(m_processor.GetAttachedCount(), 1);
    std::weak_ptr<SocketChannel> weak = channel;
    channel->SetListener(nullptr);
    channel.reset();
    PumpFor([&] { Process(); }, 50);
    // Nothing was ever reported, not even an error, since the handshake is still pending and the
    // listener was removed.
    EXPECT_TRUE(log->Events().empty());
    // A connect that never completes is released when the processor goes (the fixture's end; ASan checks).
    EXPECT_FALSE(weak.expired());
}

TEST_F(IOCPSocketChannelTest, OperationsQueuedDuringProcessWaitForTheNext)
{
    auto serverLog = std::make_shared<ServerEventLog>();
    ServerSocketChannelConfig serverConfig;
    serverConfig.m_host = "127.0.0.1";
    auto server = m_processor.CreateServerChannel(serverConfig, serverLog);
    // Creating the server channel only queues the listen operation; the address is bound when
    // Process runs it.
    EXPECT_EQ(m_processor.GetQueuedOperationCount(), 1u);
    // Closing from the listen event queues the close during this Process; it runs at the next.
    struct CloseOnListen : ServerEventLog
    {
        // The base call comes first so that "listen" is recorded before the close is requested.
        void OnListen(const ServerSocketChannelEvent& event) override
        {
            ServerEventLog::OnListen(event);
            event.server->Close();
        }
    };
    auto listener = std::make_shared<CloseOnListen>();
    // The listener is swapped before the first Process, so the new one hears the "listen" event.
    server->SetListener(listener);
    Process();
    EXPECT_EQ(listener->Events(), Events({"listen"}));
    // The count is one again: the listen has run and the close it caused is waiting. If Process
    // ran its queue until empty, "close" would already be in the log.
    EXPECT_EQ(m_processor.GetQueuedOperationCount(), 1u);
    Process();
    EXPECT_EQ(listener->Events(), Events({"listen", "close", "detach"}));
}

// A send the socket refuses at once is reported at the next Process, where the listener may write again.
TEST_F(IOCPSocketChannelTest, RefusedSendIsReportedAtTheNextProcessAndCloses)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    // Starts as true so that the final check proves two things: the error callback ran, and its
    // write was refused.
    bool writeFromError = true;
    log->m_onError = [&](const SocketChannelErrorEvent& event)
    { writeFromError = event.channel->Write("x", 1, true); };
    // The handle goes behind the channel's back, so the next send is refused.
    platform::sockets::CloseSocket(channel->GetSocket()->GetHandle());
    // Write still returns true and the log stays unchanged until Process, so a caller never gets
    // an error callback from inside its own Write.
    ASSERT_TRUE(channel->Write("lost", 4, true));
    EXPECT_EQ(log->Events(), Events({"connect"}));
    Process();
    EXPECT_EQ(log->Events(), Events({"connect", "error 1007", "close", "detach"}));
    EXPECT_FALSE(writeFromError);
    EXPECT_FALSE(channel->Write("after", 5, true));
}

TEST_F(IOCPSocketChannelTest, FailedSendCompletionReportsSendErrorAndCloses)
{
    auto log = std::make_shared<SocketEventLog>();
    RawSocket peer;
    auto channel = ConnectToRawPeer(log, peer);
    ::shutdown(channel->GetSocket()->GetHandle(), SHUT_WR);
    // Here the handle is still valid and only its sending side is shut, so Write succeeds and the
    // failure comes back through the completion. The listener sees the same sequence as for a send
    // refused at once.
    ASSERT_TRUE(channel->Write("refused", 7, true));
    ASSERT_TRUE(PumpUntil([&] { return log->Has("detach"); }));
    EXPECT_EQ(log->Events(), Events({"connect", "error 1007", "close", "detach"}));
    EXPECT_FALSE(channel->Write("again", 5, true));
}

TEST_F(IOCPSocketChannelTest, ServerAcceptsAndEchoes)
{
    auto serverLog = std::make_shared<ServerEventLog>();
    ServerSocketChannelConfig serverConfig;
    serverConfig.m_host = "127.0.0.1";
    // Port 0 lets the kernel choose. The number can be read from the local address only once the
    // server is listening, which is what IsConnected is polled for.
    serverConfig.m_port = 0;
    auto server = m_processor.CreateServerChannel(serverConfig, serverLog);
    ASSERT_TRUE(PumpUntil([&] { return server->IsConnected(); }));
    EXPECT_EQ(serverLog->Events(), Events({"listen"}));
    const std::uint16_t port = server->GetLocalAddress().GetPort();
    ASSERT_NE(port, 0);

    auto log = std::make_shared<SocketEventLog>();
    auto client = m_processor.CreateChannel(ConfigFor(port), log);
    // The accepted listener must exist before the next wait indexes it, so the size is checked
    // here first.
    ASSERT_TRUE(PumpUntil([&] { return log->Has("connect") && serverLog->Accepted().size() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return serverLog->Accepted()[0]->Has("connect"); }));
    auto accepted = serverLog->Channels().at(0);
    EXPECT_EQ(accepted->GetServerChannel(), server);
    // The client's local port is the one the kernel picked for it, so equal numbers show that this
    // accepted channel is the other end of this very client.
    EXPECT_EQ(accepted->GetRemoteAddress().GetPort(), client->GetLocalAddress().GetPort());

    ASSERT_TRUE(client->Write("hello", 5, true));
    ASSERT_TRUE(PumpUntil([&] { return serverLog->Accepted()[0]->Received().size() == 5; }));
    ASSERT_TRUE(accepted->Write("world", 5, true));
    ASSERT_TRUE(PumpUntil([&] { return log->Received().size() == 5; }));
    EXPECT_EQ(std::string(log->Received().begin(), log->Received().end()), "world");

    server->Close();
    server->Close();
    ASSERT_TRUE(
        PumpUntil([&] { return !serverLog->Events().empty() && serverLog->Events().back() == "detach"; }));
    EXPECT_EQ(serverLog->Events(), Events({"listen", "accept", "close", "detach"}));
    // Accepted connections outlive their listener.
    ASSERT_TRUE(client->Write("!", 1, true));
    // Five bytes of "hello" and the one just sent make six, so the accepted channel still reads
    // after its server has detached.
    ASSERT_TRUE(PumpUntil([&] { return serverLog->Accepted()[0]->Received().size() == 6; }));
}

TEST_F(IOCPSocketChannelTest, ListenFailureIsReportedAsNotResolved)
{
    RawSocket taken = RawSocket::Listen();
    auto serverLog = std::make_shared<ServerEventLog>();
    ServerSocketChannelConfig serverConfig;
    serverConfig.m_host = "127.0.0.1";
    serverConfig.m_port = taken.Port();
    auto server = m_processor.CreateServerChannel(serverConfig, serverLog);
    Process();
    // A port already in use gives the error alone. Unlike a failed client connect, no detach
    // follows by itself; it takes the Close below.
    EXPECT_EQ(serverLog->Events(), Events({"error 1000"}));
    EXPECT_FALSE(server->IsConnected());
    server->Close();
    ASSERT_TRUE(PumpUntil([&] { return serverLog->Events().back() == "detach"; }));
}

TEST_F(IOCPSocketChannelTest, IPv6LoopbackConnectAndAccept)
{
    if (!test::HasIPv6Loopback())
    {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    auto serverLog = std::make_shared<ServerEventLog>();
    ServerSocketChannelConfig serverConfig;
    serverConfig.m_host = "::1";
    auto server = m_processor.CreateServerChannel(serverConfig, serverLog);
    ASSERT_TRUE(PumpUntil([&] { return server->IsConnected(); }));
    // 28 is the size of sockaddr_in6 on Linux: 2 + 2 + 4 + 16 + 4 bytes. An IPv4 address would
    // give 16.
    EXPECT_EQ(server->GetLocalAddress().GetLength(), 28);

    auto log = std::make_shared<SocketEventLog>();
    auto client = m_processor.CreateChannel(ConfigFor(server->GetLocalAddress().GetPort(), "::1"), log);
    ASSERT_TRUE(PumpUntil([&] { return log->Has("connect") && serverLog->Channels().size() == 1; }));
    EXPECT_EQ(client->GetRemoteAddress().GetHost(), "::1");
    EXPECT_EQ(serverLog->Channels()[0]->GetRemoteAddress().GetHost(), "::1");
    ASSERT_TRUE(client->Write("six", 3, true));
    ASSERT_TRUE(PumpUntil([&] { return serverLog->Accepted()[0]->Received().size() == 3; }));
    server->Close();
    ASSERT_TRUE(PumpUntil([&] { return serverLog->Events().back() == "detach"; }));
}

// No fixture here: the processor has to be destroyed while the logs, the peer and the channels are
// still alive to be examined.
TEST(IOCPSocketProcessorTest, DestroyingTheProcessorEndsItsChannels)
{
    auto connecting = std::make_shared<SocketEventLog>();
    auto open = std::make_shared<SocketEventLog>();
    auto serverLog = std::make_shared<ServerEventLog>();
    RawSocket listener = RawSocket::Listen();
    test::FullListener full;
    RawSocket peer;
    // These references are declared outside the block so that the channels outlive the processor.
    std::shared_ptr<SocketChannel> openChannel;
    std::shared_ptr<ServerSocketChannel> server;
    std::shared_ptr<SocketChannel> connectingChannel;
    {
        IOCPSocketProcessor processor;
        openChannel = processor.CreateChannel(ConfigFor(listener.Port()), open);
        ASSERT_TRUE(PumpUntil([&] { processor.Process(); }, [&] { return open->Has("connect"); }));
        peer = listener.Accept();
        ServerSocketChannelConfig serverConfig;
        serverConfig.m_host = "127.0.0.1";
        server = processor.CreateServerChannel(serverConfig, serverLog);
        ASSERT_TRUE(PumpUntil([&] { processor.Process(); }, [&] { return server->IsConnected(); }));
        connectingChannel = processor.CreateChannel(ConfigFor(full.Port()), connecting);
        // Starts the connect, which stays pending against the full listener, so the processor is
        // destroyed with one channel connecting, one open and one listening.
        processor.Process();
    }
    // A pending connect is ended with an error, not dropped silently, and has no "close" because
    // it was never connected.
    EXPECT_EQ(connecting->Events(), Events({"error 1001", "detach"}));
    EXPECT_EQ(open->Events(), Events({"connect", "close", "detach"}));
    EXPECT_EQ(serverLog->Events(), Events({"listen", "close", "detach"}));
    // A channel that outlives its processor must refuse writes instead of reaching for the
    // processor.
    EXPECT_FALSE(openChannel->Write("x", 1, true));
    // Nothing was sent to this peer, so its first read is the end of the stream. Earlier bytes
    // would make this single call return false.
    EXPECT_TRUE(peer.PeerClosed(1000));
}

} // namespace
} // namespace nolva::net::channel
