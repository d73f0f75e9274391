// The completion-port TCP channels when their processor goes while a listen, connect or close is still
// queued, or after a listen or connect failed: no order of closing, dropping the channel and destroying the
// processor leaves the channel alive, even with a listener that holds it until its OnDetach (the sanitizer
// build also reports a leak at exit).
#include "kit/net/channel/TeardownOrders.h"

#include "kit/net/channel/ChannelTestSupport.h"
#include "net/channel/IOCPSocketProcessor.h"

#include <gtest/gtest.h>

namespace nolva::net::channel
{
namespace
{

using test::HoldingListener;
using test::RunTeardownOrders;
using Processor = std::unique_ptr<IOCPSocketProcessor>;

void Pass(IOCPSocketProcessor& processor) { processor.Process(); }

std::shared_ptr<Channel> MakeServer(Processor& processor, std::int32_t port)
{
    processor = std::make_unique<IOCPSocketProcessor>();
    auto listener = std::make_shared<HoldingListener<test::ServerEventLog, ServerSocketChannel>>();
    ServerSocketChannelConfig config;
    config.m_host = "127.0.0.1";
    config.m_port = port;
    listener->held = processor->CreateServerChannel(config, listener);
    return listener->held;
}

std::shared_ptr<Channel> MakeClient(Processor& processor, std::int32_t port)
{
    processor = std::make_unique<IOCPSocketProcessor>();
    auto listener = std::make_shared<HoldingListener<test::SocketEventLog, SocketChannel>>();
    SocketChannelConfig config;
    config.m_host = "127.0.0.1";
    config.m_port = port;
    listener->held = processor->CreateChannel(config, listener);
    return listener->held;
}

TEST(IOCPTeardownTest, AServerChannelGoesWithItsProcessorWhateverItsListenDid)
{
    test::RawSocket taken = test::RawSocket::Listen();
    {
        SCOPED_TRACE("listening");
        RunTeardownOrders<IOCPSocketProcessor>([](Processor& p) { return MakeServer(p, 0); }, Pass);
    }
    {
        SCOPED_TRACE("listen failed: port taken");
        RunTeardownOrders<IOCPSocketProcessor>([&](Processor& p) { return MakeServer(p, taken.Port()); },
                                               Pass);
    }
}

TEST(IOCPTeardownTest, AClientChannelGoesWithItsProcessorWhateverItsConnectDid)
{
    test::FullListener full;
    const test::ClosedPort closedPort;
    const std::uint16_t closed = closedPort.Port();
    {
        SCOPED_TRACE("connect pending");
        RunTeardownOrders<IOCPSocketProcessor>([&](Processor& p) { return MakeClient(p, full.Port()); },
                                               Pass);
    }
    {
        SCOPED_TRACE("connect refused");
        RunTeardownOrders<IOCPSocketProcessor>([&](Processor& p) { return MakeClient(p, closed); }, Pass);
    }
}

} // namespace
} // namespace nolva::net::channel
