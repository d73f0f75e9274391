// The reliable-UDP channels when their processor goes while a listen, connect or close is still queued, or
// after a listen or connect failed: no order of closing, dropping the channel and destroying the processor
// leaves the channel alive, even with a listener that holds it until its OnDetach (the sanitizer build also
// reports a leak at exit).
#include "support/RUDPTestSupport.h"
#include "support/TeardownOrders.h"

#include <gtest/gtest.h>

namespace nolva::net::channel::test
{
namespace
{

constexpr auto RunServer = &net::test::RunServerTeardownOrders<RUDPSocketProcessor, ServerRecorder>;
constexpr auto RunClient = &net::test::RunClientTeardownOrders<RUDPSocketProcessor, Recorder>;

TEST(RUDPTeardownTest, AServerChannelGoesWithItsProcessorWhateverItsListenDid)
{
    RawUdp taken;
    {
        SCOPED_TRACE("listening");
        RunServer(0);
    }
    {
        SCOPED_TRACE("listen failed: port taken");
        RunServer(taken.Port());
    }
}

TEST(RUDPTeardownTest, AClientChannelGoesWithItsProcessorWhateverItsConnectDid)
{
    RawUdp silent;
    {
        SCOPED_TRACE("connecting to a silent peer");
        RunClient(silent.Port());
    }
    {
        SCOPED_TRACE("connect failed: port 0");
        RunClient(0);
    }
}

} // namespace
} // namespace nolva::net::channel::test
