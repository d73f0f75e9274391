// The TCP message-channel processor: one start-up of the socket layer, channels that connect only when
// processed, and independent channels on one processor.
#include "net/message/DefaultMessageChannelProcessor.h"

#include "net/message/TcpProcessorFactory.h"
#include "support/MessageTestSupport.h"

#include "nolva/platform/sockets/Startup.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{
namespace
{

// Checks that processors share one start-up of the socket layer, and that the channels made on a
// processor move only when that processor is run and do not disturb each other. The first test
// compares a process-wide counter before and after making more processors. The others use the
// harness's server and its recorders, sending numbered pings so that each message can be traced to
// its channel.
TEST(DefaultMessageChannelProcessorTest, MakingSeveralProcessorsStartsTheSocketLayerOnce)
{
    auto first = TcpMessageChannelProcessorFactory();
    const int started = platform::sockets::StartupCount();
    // Only a lower bound, as the counter belongs to the process. What matters is that it does not
    // change from here on.
    EXPECT_GE(started, 1);
    auto second = TcpMessageChannelProcessorFactory();
    auto socketProcessor = TcpSocketProcessorFactory();
    DefaultMessageChannelProcessor third;
    EXPECT_EQ(platform::sockets::StartupCount(), started);
    EXPECT_NE(dynamic_cast<DefaultMessageChannelProcessor*>(first.get()), nullptr);
}

class ProcessorHarness : public MessageHarness
{
};

TEST_F(ProcessorHarness, AChannelConnectsOnlyOnceItsProcessorRuns)
{
    StartServer();
    // A processor apart from the harness's own, so pumping the harness leaves it standing still
    // and the channel made on it stays unconnected.
    DefaultMessageChannelProcessor idle;
    MessageChannelConfig config;
    config.m_port = m_port;
    auto client = std::make_shared<RecordingListener>();
    auto channel = idle.CreateChannel(config, client);
    PumpFor(100);
    EXPECT_TRUE(m_serverRecorder->Accepted().empty());
    EXPECT_TRUE(client->Log().empty());
    // Both sides have to advance together: idle drives the client's connect, and the harness's
    // Process drives the server that accepts it.
    ASSERT_TRUE(net::test::PumpUntil(
        [&]
        {
            idle.Process();
            Process();
        },
        [&] { return client->Has("connect") && m_serverRecorder->Accepted().size() == 1; }));
}

TEST_F(ProcessorHarness, ThreeChannelsOnOneProcessorAreIndependent)
{
    // Set before a client connects, so that each accepted channel echoes what it receives.
    m_serverRecorder->m_configure = [](RecordingListener& listener)
    {
        listener.m_onMessage = [](const MessageChannelMessageEvent& event)
        { event.channel->Send(event.message); };
    };
    StartServer();
    std::vector<std::shared_ptr<RecordingListener>> listeners;
    std::vector<std::shared_ptr<MessageChannel>> channels;
    for (int i = 0; i < 3; ++i)
    {
        listeners.push_back(std::make_shared<RecordingListener>());
        channels.push_back(Connect(listeners.back()));
        EXPECT_EQ(channels.back()->GetListeners(), (MessageChannelListenerList{listeners.back()}));
    }
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k <= i; ++k)
        {
            // Channel i sends i + 1 pings numbered from 100 * i, so channel 2 sends 200, 201 and
            // 202. A message that strays to another channel or arrives out of order shows in the
            // logs compared below.
            ASSERT_TRUE(channels[static_cast<std::size_t>(i)]->Send(MakePing(100 * i + k)));
        }
    }
    ASSERT_TRUE(PumpUntil([&] { return listeners[2]->Messages() == 3 && listeners[0]->Messages() == 1; }));
    EXPECT_EQ(listeners[0]->Log(), (Events{"connect", "message 0"}));
    EXPECT_EQ(listeners[1]->Log(), (Events{"connect", "message 100", "message 101"}));
    EXPECT_EQ(listeners[2]->Log(), (Events{"connect", "message 200", "message 201", "message 202"}));
    // Closing the middle channel must leave those made before and after it connected.
    channels[1]->Close();
    ASSERT_TRUE(PumpUntil([&] { return listeners[1]->Has("detach"); }));
    EXPECT_TRUE(channels[0]->IsConnected());
    EXPECT_TRUE(channels[2]->IsConnected());
}

} // namespace
} // namespace nolva::net::message::test
