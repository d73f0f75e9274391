// The HTTP session endpoint under the server's own loop (Run, as the executable runs it): a request that
// arrives while the loop waits idle wakes it, and is answered long before the idle wait would have ended.
#include "devserver/DevServer.h"

#include "support/RawHttpExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nolva::devserver::test
{
namespace
{

using Clock = std::chrono::steady_clock;

TEST(HttpAuthEndpointRunTest, ARequestWakesTheIdleLoop)
{
    DevServerConfig config;
    config.m_sessionsEnabled = true;
    config.m_httpAuth.m_enabled = true;
    config.m_httpAuth.m_accessTokens = {"run-token"};
    const auto server = DevServer::Create(config);
    ASSERT_TRUE(server->Start());
    const std::uint16_t port = server->GetHttpPort();
    ASSERT_NE(port, 0);
    constexpr auto kIdle = std::chrono::milliseconds(3000);
    std::atomic<bool> stop{false};
    // Only the loop's thread touches the server until it is joined.
    std::thread loop([&] { server->Run(stop, kIdle); });
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Long enough for the loop to settle into its idle wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto start = Clock::now();
        const nolva::test::RawHttpReply reply = nolva::test::RawHttpExchange(
            port, nolva::test::RawHttpPost("/session", "{\"access_token\":\"run-token\"}"), [] {});
        EXPECT_EQ(reply.status, 200);
        EXPECT_LT(Clock::now() - start, kIdle / 3) << "woken by the request, not by the end of the idle wait";
    }
    stop = true;
    loop.join();
    server->Stop();
    for (int pass = 0; pass < 10; ++pass)
    {
        server->Process();
    }
}

} // namespace
} // namespace nolva::devserver::test
