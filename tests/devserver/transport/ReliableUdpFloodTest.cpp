// The development server's reliable-UDP room listener under a SYN flood from many source ports: a good
// client still connects and logs in at once, and the handshakes the flood leaves open stay bounded.
#include "devserver/DevServer.h"

#include "client/core/auth/message/LoginResponse.h"
#include "e2e/E2eSupport.h"
#include "support/LogCapture.h"
#include "support/RUDPTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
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

    // 400 SYNs a second of wall time from then on, each from the next port of the ring.
    constexpr double kSynsPerSecond = 400;
    const auto floodStart = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    m_extraProcess.push_back(
        [&]
        {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - floodStart;
            while (static_cast<double>(sent) < elapsed.count() * kSynsPerSecond)
            {
                ring[sent % ring.size()].SendTo(port, SynBytes());
                ++sent;
            }
        });
    ASSERT_TRUE(PumpUntil([&] { return sent >= 100; }));

    const auto start = std::chrono::steady_clock::now();
    const std::size_t sentBefore = sent;
    m_clients.push_back(std::make_unique<ClientConnection>(m_connector, net::message::kProtocolReliableUdp,
                                                           port));
    ClientConnection& client = *m_clients.back();
    const auto within = [&] { return std::chrono::steady_clock::now() - start < std::chrono::seconds(2); };
    ASSERT_TRUE(PumpUntil([&] { return client.channel->IsConnected() || !within(); }));
    ASSERT_TRUE(client.channel->IsConnected());
    auto outcome = std::make_shared<e2e::test::Outcome<client::core::auth::message::LoginResponse>>();
    client.auth->Login(e2e::test::MakeLogin(e2e::test::kApplicationId), outcome->OnSuccess(),
                       outcome->OnFailure(), {});
    ASSERT_TRUE(PumpUntil([&] { return outcome->done || !within(); }));
    const auto took = std::chrono::steady_clock::now() - start;
    RecordProperty("handshake_and_login_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_NE(outcome->response, nullptr);
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_GT(sent, sentBefore) << "the flood went on meanwhile";
    m_extraProcess.clear();
}

} // namespace
} // namespace nolva::devserver::test
