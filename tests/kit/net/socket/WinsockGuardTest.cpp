// The once-per-process start-up: the guard starts the layer once, and a failed start is logged.
#include "net/socket/WinsockGuard.h"

#include "support/LogCapture.h"

#include "nolva/platform/sockets/Startup.h"

#include <gtest/gtest.h>

namespace nolva::net::socket
{
namespace
{

TEST(WinsockGuardTest, TheProcessGuardStartsTheLayerOnce)
{
    WinsockGuard::GetProcessGuard();
    const int started = platform::sockets::StartupCount();
    EXPECT_TRUE(WinsockGuard::IsStarted());
    WinsockGuard::GetProcessGuard();
    WinsockGuard::GetProcessGuard();
    EXPECT_EQ(platform::sockets::StartupCount(), started);
}

TEST(WinsockGuardTest, FailedStartIsLoggedWithItsResult)
{
    nolva::test::LogCapture capture;
    EXPECT_FALSE(StartWinsock(0x0101));
    EXPECT_EQ(capture.Count("WSAStartup failed: result=10092"), 1u);
    EXPECT_TRUE(StartWinsock());
    platform::sockets::Cleanup();
}

} // namespace
} // namespace nolva::net::socket
