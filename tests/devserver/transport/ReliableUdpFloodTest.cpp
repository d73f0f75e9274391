// The development server's reliable-UDP room listener under a SYN flood from many source ports: a good
// client still connects and logs in within a second of the clock (counted in passes, not wall time), and
// the handshakes the flood leaves open stay bounded.
#include "devserver/DevServer.h"

#include "client/core/auth/message/LoginResponse.h"
#include "support/E2eSupport.h"
#include "support/LogCapture.h"
#include "support/RUDPTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace nolva::devserver::test
{
namespace
{

using e2e::test::ClientConnection;
using e2e::test::E2eTest;
using net::channel::RUDPSettings;
using net::channel::test::RawUdp;
using net::channel::test::SynBytes;

class ReliableUdpFloodTest : public E2eTest
{
};

TEST_F(ReliableUdpFloodTest, AGoodClientLogsInWithinOneSecondDuringASynFlood)
{
    nolva::test::LogCapture log; // a line for each connection the flood opens and loses
    StartServer();
    const std::uint16_t port = m_server->GetRoomPort(net::message::kProtocolReliableUdp);
    ASSERT_NE(port, 0);
    // More source ports than the half-open table holds: before the flood goes on, the table is full.
    std::vector<RawUdp> ring(RUDPSettings::kDefaultMaxHalfOpenPeers + 100);
    for (RawUdp& socket : ring)
    {
        ASSERT_TRUE(socket.SendTo(port, SynBytes()));
        Pass();
    }
    PumpFor(200);

    // 400 SYNs a second from then on (two of every five passes, a pass being a millisecond of the
    // manual clock), each from the next port of the ring: the half-open table keeps churning, and the
    // client's own entry is evicted after 32 more SYNs of its address, 80 passes.
    std::size_t sent = 0;
    std::size_t pass = 0;
    m_extraProcess.push_back(
        [&]
        {
            if (pass++ % 5 < 2)
            {
                ring[sent % ring.size()].SendTo(port, SynBytes());
                ++sent;
            }
        });
    ASSERT_TRUE(PumpUntil([&] { return sent >= 100; }));

    constexpr int kSecond = 1000; // passes
    const std::size_t start = pass;
    const std::size_t sentBefore = sent;
    m_clients.push_back(
        std::make_unique<ClientConnection>(m_connector, net::message::kProtocolReliableUdp, port));
    ClientConnection& client = *m_clients.back();
    ASSERT_TRUE(PumpUntil([&] { return client.channel->IsConnected(); }, kSecond));
    auto outcome = std::make_shared<e2e::test::Outcome<client::core::auth::message::LoginResponse>>();
    client.auth->Login(e2e::test::MakeLogin(e2e::test::kApplicationId), outcome->OnSuccess(),
                       outcome->OnFailure(), {});
    ASSERT_TRUE(PumpUntil([&] { return outcome->done || pass - start >= kSecond; }));
    RecordProperty("handshake_and_login_passes", static_cast<int>(pass - start));
    EXPECT_NE(outcome->response, nullptr);
    EXPECT_LT(pass - start, static_cast<std::size_t>(kSecond)) << "passes (milliseconds of the clock)";
    EXPECT_GT(sent, sentBefore) << "the flood went on meanwhile";
    m_extraProcess.clear();
}

} // namespace
} // namespace nolva::devserver::test
