// The development server's frame deadline: a connection that keeps one frame incomplete for longer than
// the deadline is closed with an INFO line, whether it sent part of a header or part of a body; a frame that
// completes in time, and a logged-in connection that sends nothing, stay open. Also the refusal of a frame
// whose body holds bytes after its object, as the server meets it.
#include "devserver/DevServer.h"

#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "net/frame/Frame.h"
#include "support/E2eSupport.h"
#include "support/LogCapture.h"
#include "support/RawSocket.h"
#include "support/WireBytes.h"

#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using client::core::time::message::SyncTimeMessage;
using client::core::time::message::SyncTimeResponse;
using e2e::test::E2eTest;

constexpr std::int64_t kDeadlineMs = 300;

class FrameDeadlineTest : public E2eTest
{
protected:
    void StartWithDeadline()
    {
        DevServerConfig config = DefaultConfig();
        config.m_frameDeadlineMs = kDeadlineMs;
        StartServer(config);
    }

    nolva::test::RawSocket ConnectRaw()
    {
        const std::size_t before = m_server->GetConnectionCount();
        nolva::test::RawSocket peer = nolva::test::RawSocket::Connect(m_server->GetMasterPort());
        EXPECT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() > before; }));
        return peer;
    }

    static std::vector<char> Chars(const nolva::test::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
};

TEST_F(FrameDeadlineTest, AnIncompleteFrameIsClosedAfterTheDeadline)
{
    const nolva::test::Bytes sync = nolva::test::FramedObject(std::make_shared<SyncTimeMessage>());
    struct Case
    {
        const char* name;
        std::vector<char> first;
        std::size_t held;
    };
    const Case cases[] = {
        {"one byte of a header", {0}, 1},
        {"three bytes of a header", {0, 0, 0}, 3},
        {"a header and part of its body", Chars(nolva::test::Bytes(sync.begin(), sync.end() - 1)),
         sync.size() - 1},
    };
    StartWithDeadline();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::test::LogCapture log;
        nolva::test::RawSocket peer = ConnectRaw();
        ASSERT_TRUE(peer.SendAll(c.first));
        const std::int64_t sent = m_clock.Nanoseconds();
        ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 0; }, 5000));
        const std::int64_t waitedMs = (m_clock.Nanoseconds() - sent) / 1'000'000;
        EXPECT_GT(waitedMs, kDeadlineMs);
        EXPECT_LT(waitedMs, kDeadlineMs + 100);
        EXPECT_TRUE(log.Contains("closed: a frame stayed incomplete for more than " +
                                 std::to_string(kDeadlineMs) + " ms (" + std::to_string(c.held) +
                                 " bytes held)"));
        EXPECT_TRUE(PumpUntil([&] { return peer.PeerClosed(); }, 1000));
    }
}

TEST_F(FrameDeadlineTest, FramesThatCompleteInTimeAndIdleLoggedInConnectionsStay)
{
    nolva::test::LogCapture log;
    StartWithDeadline();
    // A frame sent in two parts, the second well inside the deadline, then a second frame the same way:
    // each completed frame starts the wait again.
    nolva::test::RawSocket peer = ConnectRaw();
    const std::vector<char> sync = Chars(nolva::test::FramedObject(std::make_shared<SyncTimeMessage>()));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(peer.SendAll(sync.data(), 3));
        PumpFor(static_cast<int>(kDeadlineMs) / 2);
        ASSERT_TRUE(peer.SendAll(sync.data() + 3, sync.size() - 3));
        std::vector<char> answer;
        ASSERT_TRUE(PumpUntil([&] { return peer.ReceiveSome(answer) && !answer.empty(); }, 1000));
    }

    e2e::test::ClientConnection& client = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    ASSERT_NE(Login(client, e2e::test::MakeLogin(e2e::test::kApplicationId)).response, nullptr);
    PumpFor(static_cast<int>(kDeadlineMs) * 3);
    EXPECT_EQ(m_server->GetConnectionCount(), 2u);
    EXPECT_TRUE(client.channel->IsConnected());
    EXPECT_NE(Request<SyncTimeResponse>(client, std::make_shared<SyncTimeMessage>()).response, nullptr);
    EXPECT_FALSE(log.Contains("frame stayed incomplete"));
}

// Bytes after the one object of a body fail that frame with the decoder's reason; the connection goes on
// with its next frame and gets its answer.
TEST_F(FrameDeadlineTest, TrailingBytesFailTheirFrameAndTheNextIsServed)
{
    nolva::test::LogCapture log;
    StartWithDeadline();
    nolva::test::RawSocket peer = ConnectRaw();
    nolva::test::Bytes padded = nolva::test::Encode(std::make_shared<SyncTimeMessage>());
    padded.push_back(0xC0);
    std::vector<char> bytes = Chars(nolva::test::Framed(padded));
    const std::vector<char> next = Chars(nolva::test::FramedObject(std::make_shared<SyncTimeMessage>()));
    bytes.insert(bytes.end(), next.begin(), next.end());
    ASSERT_TRUE(peer.SendAll(bytes));
    std::vector<char> answer;
    ASSERT_TRUE(PumpUntil([&] { return peer.ReceiveSome(answer) && !answer.empty(); }, 1000));
    EXPECT_EQ(log.Count("Message Deserialize failed: trailing bytes"), 1u);
    EXPECT_EQ(m_server->GetConnectionCount(), 1u);
    // Exactly one answer came: the trailing bytes' frame was not served.
    PumpFor(50);
    peer.ReceiveSome(answer);
    ASSERT_GE(answer.size(), net::frame::kFrameHeaderBytes);
    EXPECT_EQ(answer.size(), net::frame::kFrameHeaderBytes + net::frame::ReadFrameHeader(answer.data()));
}

} // namespace
} // namespace nolva::devserver::test
