// The once-per-process start-up step and its clean-up.
#include "nolva/platform/sockets/Startup.h"

#include "nolva/platform/sockets/Error.h"

#include <gtest/gtest.h>

namespace nolva::platform::sockets
{
namespace
{

TEST(PlatformStartupTest, StartsAndCleansUpInPairs)
{
    // Measured as a difference, so the test holds whatever count the process already has.
    const int before = StartupCount();
    EXPECT_EQ(Startup(), 0);
    EXPECT_EQ(Startup(kSocketsVersion), 0);
    EXPECT_EQ(StartupCount(), before + 2);
    EXPECT_EQ(Cleanup(), 0);
    EXPECT_EQ(Cleanup(), 0);
    EXPECT_EQ(StartupCount(), before);
}

TEST(PlatformStartupTest, CleanupWithoutStartupFails)
{
    // Drains starts that are still outstanding, so the next Cleanup has none to pair with.
    while (StartupCount() > 0)
    {
        Cleanup();
    }
    EXPECT_EQ(Cleanup(), error::kNotInitialised);
    EXPECT_EQ(LastError(), error::kNotInitialised);
}

TEST(PlatformStartupTest, OldVersionIsRefused)
{
    const int before = StartupCount();
    // A refused start must not raise the count, or it would need a Cleanup of its own.
    EXPECT_EQ(Startup(0x0101), error::kVersionNotSupported);
    EXPECT_EQ(StartupCount(), before);
}

} // namespace
} // namespace nolva::platform::sockets
