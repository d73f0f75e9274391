// The reliable-UDP channels when their processor goes while a listen, connect or close is still queued, or
// after a listen or connect failed: no order of closing, dropping the channel and destroying the processor
// leaves the channel alive, even with a listener that holds it until its OnDetach (the sanitizer build also
// reports a leak at exit).
#include "kit/net/channel/TeardownOrders.h"
#include "kit/net/rudp/RUDPTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::channel::test
{
namespace
{

using net::test::HoldingListener;
using net::test::RunTeardownOrders;
using Processor = std::unique_ptr<RUDPSocketProcessor>;

void Pass(RUDPSocketProcessor& processor) { processor.Process(); }

std::shared_ptr<Channel> MakeServer(Processor& processor, std::int32_t port)
{
    processor = std::make_unique<RUDPSocketProcessor>();
    auto listener = std::make_shared<HoldingListener<ServerRecorder, ServerSocketChannel>>();
    ServerSocketChannelConfig config;
    config.m_host = "127.0.0.1";
    config.m_port = port;
    listener->held = processor->CreateServerChannel(config, listener);
    return listener->held;
}

std::shared_ptr<Channel> MakeClient(Processor& processor, std::int32_t port)
{
    processor = std::make_unique<RUDPSocketProcessor>();
    auto listener = std::make_shared<HoldingListener<Recorder, SocketChannel>>();
    SocketChannelConfig config;
    config.m_host = "127.0.0.1";
    config.m_port = port;
    listener->held = processor->CreateChannel(config, listener);
    return listener->held;
}

TEST(RUDPTeardownTest, AServerChannelGoesWithItsProcessorWhateverItsListenDid)
{
    RawUdp taken;
    {
        SCOPED_TRACE("listening");
        RunTeardownOrders<RUDPSocketProcessor>([](Processor& p) { return MakeServer(p, 0); }, Pass);
    }
    {
        SCOPED_TRACE("listen failed: port taken");
        RunTeardownOrders<RUDPSocketProcessor>([&](Processor& p) { return MakeServer(p, taken.Port()); },
                                               Pass);
    }
}

TEST(RUDPTeardownTest, AClientChannelGoesWithItsProcessorWhateverItsConnectDid)
{
    RawUdp silent;
    {
        SCOPED_TRACE("connecting to a silent peer");
        RunTeardownOrders<RUDPSocketProcessor>([&](Processor& p) { return MakeClient(p, silent.Port()); },
                                               Pass);
    }
    {
        SCOPED_TRACE("connect failed: port 0");
        RunTeardownOrders<RUDPSocketProcessor>([](Processor& p) { return MakeClient(p, 0); }, Pass);
    }
}

} // namespace
} // namespace nolva::net::channel::test
