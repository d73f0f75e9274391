// The completion-port TCP channels when their processor goes while a listen, connect or close is still
// queued, or after a listen or connect failed: no order of closing, dropping the channel and destroying the
// processor leaves the channel alive, even with a listener that holds it until its OnDetach (the sanitizer
// build also reports a leak at exit).
#include "support/TeardownOrders.h"

#include "net/channel/IOCPSocketProcessor.h"
#include "support/ChannelTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::channel
{
namespace
{

constexpr auto RunServer = &test::RunServerTeardownOrders<IOCPSocketProcessor, test::ServerEventLog>;
constexpr auto RunClient = &test::RunClientTeardownOrders<IOCPSocketProcessor, test::SocketEventLog>;

TEST(IOCPTeardownTest, AServerChannelGoesWithItsProcessorWhateverItsListenDid)
{
    test::RawSocket taken = test::RawSocket::Listen();
    {
        SCOPED_TRACE("listening");
        RunServer(0);
    }
    {
        SCOPED_TRACE("listen failed: port taken");
        RunServer(taken.Port());
    }
}

TEST(IOCPTeardownTest, AClientChannelGoesWithItsProcessorWhateverItsConnectDid)
{
    test::FullListener full;
    const test::ClosedPort closedPort;
    const std::uint16_t closed = closedPort.Port();
    {
        SCOPED_TRACE("connect pending");
        RunClient(full.Port());
    }
    {
        SCOPED_TRACE("connect refused");
        RunClient(closed);
    }
}

} // namespace
} // namespace nolva::net::channel
