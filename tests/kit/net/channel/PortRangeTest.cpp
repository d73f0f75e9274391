// Configured ports on both socket processors (TCP and reliable UDP): a port that does not fit in 16 bits
// fails the listen or connect with 10049 and a warning naming it, instead of being cut to another port; ports
// in range still listen and connect.
#include "net/channel/IOCPSocketProcessor.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "support/ChannelTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace nolva::net::channel
{
namespace
{

using Events = std::vector<std::string>;

struct Transport
{
    const char* name;
    std::function<std::unique_ptr<SocketProcessor>()> make;
    int socketType;
};

const Transport kTransports[] = {
    {"tcp", [] { return std::make_unique<IOCPSocketProcessor>(); }, SOCK_STREAM},
    {"reliable udp", [] { return std::make_unique<RUDPSocketProcessor>(); }, SOCK_DGRAM},
};

const std::int32_t kOutOfRange[] = {-1, 65536, 70000};

// A loopback port of that socket type that was free a moment ago (bound by the kernel, then released).
std::uint16_t FreePort(int socketType) { return test::RawSocket::Bound(AF_INET, socketType).Port(); }

std::shared_ptr<ServerSocketChannel> Listen(SocketProcessor& processor, std::int32_t port,
                                            const std::shared_ptr<test::ServerEventLog>& log)
{
    ServerSocketChannelConfig config;
    config.m_host = "127.0.0.1";
    config.m_port = port;
    return processor.CreateServerChannel(config, log);
}

std::shared_ptr<SocketChannel> Connect(SocketProcessor& processor, std::int32_t port,
                                       const std::shared_ptr<test::SocketEventLog>& log)
{
    SocketChannelConfig config;
    config.m_host = "127.0.0.1";
    config.m_port = port;
    return processor.CreateChannel(config, log);
}

TEST(PortRangeTest, PortsOutsideSixteenBitsFailListenAndConnectWith10049)
{
    for (const Transport& transport : kTransports)
    {
        for (const std::int32_t port : kOutOfRange)
        {
            SCOPED_TRACE(std::string(transport.name) + " port " + std::to_string(port));
            nolva::test::LogCapture log;
            const std::unique_ptr<SocketProcessor> processor = transport.make();
            auto serverLog = std::make_shared<test::ServerEventLog>();
            auto server = Listen(*processor, port, serverLog);
            auto clientLog = std::make_shared<test::SocketEventLog>();
            auto client = Connect(*processor, port, clientLog);
            processor->Process();
            EXPECT_EQ(serverLog->Events(), Events({"error 10049"}));
            EXPECT_FALSE(server->IsConnected());
            EXPECT_EQ(clientLog->Events(), Events({"error 10049", "detach"}));
            EXPECT_FALSE(client->IsConnected());
            EXPECT_EQ(log.Count("listen port out of range " + std::to_string(port)), 1u);
            EXPECT_EQ(log.Count("connect port out of range " + std::to_string(port)), 1u);
        }
    }
}

TEST(PortRangeTest, PortsInRangeStillListenAndConnect)
{
    for (const Transport& transport : kTransports)
    {
        SCOPED_TRACE(transport.name);
        const std::unique_ptr<SocketProcessor> processor = transport.make();
        const auto pump = [&](const std::function<bool()>& done)
        { return test::PumpUntil([&] { processor->Process(); }, done); };

        auto anyLog = std::make_shared<test::ServerEventLog>();
        auto any = Listen(*processor, 0, anyLog);
        const std::uint16_t free = FreePort(transport.socketType);
        auto chosenLog = std::make_shared<test::ServerEventLog>();
        auto chosen = Listen(*processor, free, chosenLog);
        ASSERT_TRUE(pump([&] { return any->IsConnected() && chosen->IsConnected(); }));
        EXPECT_NE(any->GetLocalAddress().GetPort(), 0);
        EXPECT_EQ(chosen->GetLocalAddress().GetPort(), free);

        auto clientLog = std::make_shared<test::SocketEventLog>();
        auto client = Connect(*processor, free, clientLog);
        ASSERT_TRUE(pump([&] { return clientLog->Has("connect"); }));
        EXPECT_EQ(client->GetRemoteAddress().GetPort(), free);

        // Port 0 is in range: the connect is tried and fails as any unreachable port does, not with 10049.
        auto zeroLog = std::make_shared<test::SocketEventLog>();
        auto zero = Connect(*processor, 0, zeroLog);
        ASSERT_TRUE(pump([&] { return zeroLog->Has("detach"); }));
        EXPECT_FALSE(zeroLog->Has("error 10049"));
        EXPECT_FALSE(zeroLog->Has("connect"));
    }
}

} // namespace
} // namespace nolva::net::channel
