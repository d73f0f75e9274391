// Helpers for the multi-port tests: a client multi-port processor and a scripted server (a TCP server
// message channel that sends the PortMessages a test chooses, and a reliable-UDP server message channel)
// on one manual clock, pumped in this thread; every pass advances the clock by a millisecond.
#pragma once

#include "net/channel/MultiPortSocketChannel.h"
#include "net/channel/MultiPortSocketProcessor.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/heartbeat/message/HeartbeatMessage.h"
#include "net/heartbeat/message/HeartbeatResponse.h"
#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/message/MultiPortMessageChannelProcessor.h"
#include "net/message/PortMessage.h"
#include "net/util/ManualClock.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolva::net::message::test
{

// The class name as RecordingListener logs it. A heartbeat is not a Ping, so it appears as
// kHeartbeatEvent, which is built from this string and must stay below it.
inline const std::string kHeartbeatName = "kestrune.nolva.net.heartbeat.message.HeartbeatMessage";
inline const std::string kHeartbeatEvent = "message " + kHeartbeatName;

// Gives the client's reliable UDP the same manual clock as the server's and leaves the other
// settings at their defaults.
inline channel::RUDPSettings ClockSettings(util::ManualClock& clock)
{
    channel::RUDPSettings settings;
    settings.clock = clock.GetClock();
    return settings;
}

// The client connects to the TCP server, whose listener answers with the ports listed in m_ports,
// and then reaches the UDP server through such a port. The script is held in members that the
// hooks read when an event arrives, so a test may change them after StartServers but before the
// connection is accepted.
class MultiPortHarness : public ::testing::Test
{
protected:
    void SetUp() override { object::MetaClassT<Ping>::GetInstance(); }

    // The multi-port socket processor under the client's message-channel processor.
    channel::MultiPortSocketProcessor& ClientSocketProcessor()
    {
        // The cast holds because m_client is built on a MultiPortSocketProcessor below. It needs
        // m_client, which TearDown resets.
        return static_cast<channel::MultiPortSocketProcessor&>(*m_client->GetSocketProcessor());
    }

    // The clock moves first, so all processors see the same instant within a pass. The null checks
    // let passes run before StartServers and after a test has dropped the client.
    void Pass()
    {
        m_clock.AdvanceMilliseconds(1);
        if (m_client != nullptr)
        {
            m_client->Process();
        }
        m_tcpServerProcessor->Process();
        if (m_udpServerProcessor != nullptr)
        {
            m_udpServerProcessor->Process();
        }
    }
    // The limit also bounds the manual time: 100000 passes are 100 seconds on the clock, however
    // quickly they run.
    bool PumpUntil(const std::function<bool()>& done, int maxPasses = 100000)
    {
        return net::test::PumpUntil([this] { Pass(); }, done, maxPasses);
    }
    void PumpFor(int passes)
    {
        net::test::PumpFor([this] { Pass(); }, passes);
    }

    // Both servers listening; each accepted TCP connection is sent a PortMessage per entry of m_ports (the
    // UDP server's port where an entry is empty).
    void StartServers(std::uint16_t heartbeatIntervalMs, std::uint32_t heartbeatTimeoutMs)
    {
        // The heartbeat values reach the server's settings only; the client was built earlier from
        // ClockSettings.
        channel::RUDPSettings settings;
        settings.clock = m_clock.GetClock();
        settings.parameters.heartbeatInterval = heartbeatIntervalMs;
        settings.parameters.heartbeatTimeout = heartbeatTimeoutMs;
        m_udpServerProcessor = std::make_unique<DefaultMessageChannelProcessor>(
            std::make_unique<channel::RUDPSocketProcessor>(settings));
        // Has to be set before a connection is accepted, since the recorder applies it to each
        // listener as it is created.
        m_tcpRecorder->m_configure = [this](RecordingListener& listener)
        {
            listener.m_onConnect = [this](const MessageChannelEvent& event)
            {
                if (m_closeTcpOnConnect)
                {
                    event.channel->Close();
                    // A connection closed here is sent no PortMessage, whatever m_ports holds.
                    return;
                }
                for (const std::optional<std::int32_t>& port : m_ports)
                {
                    // With m_ports {empty, 9} and the UDP server on 40000, the client is sent
                    // 40000 and then 9. An empty vector sends nothing.
                    event.channel->Send(std::make_shared<PortMessage>(port.value_or(m_udpPort)));
                }
            };
            listener.m_onMessage = [this](const MessageChannelMessageEvent& event)
            {
                // Null is ruled out before the class is asked for. Only TCP listeners get this
                // hook, so heartbeats arriving over UDP are recorded but not answered here.
                if (m_answerHeartbeats && event.message != nullptr &&
                    event.message->IsInstanceOf(
                        object::MetaClassT<heartbeat::message::HeartbeatMessage>::GetInstance()))
                {
                    event.channel->Send(std::make_shared<heartbeat::message::HeartbeatResponse>());
                }
            };
        };
        ServerMessageChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = 0;
        config.m_channelConfig = std::make_shared<MessageChannelConfig>();
        // Both servers use one config; with port 0 each is given a port of its own, read below
        // once both are listening.
        m_tcpServer = m_tcpServerProcessor->CreateServerChannel(config, m_tcpRecorder);
        m_udpServer = m_udpServerProcessor->CreateServerChannel(config, m_udpRecorder);
        ASSERT_TRUE(PumpUntil([&] { return m_tcpServer->IsConnected() && m_udpServer->IsConnected(); }));
        m_tcpPort = m_tcpServer->GetLocalAddress().GetPort();
        m_udpPort = m_udpServer->GetLocalAddress().GetPort();
    }

    // Port 0 stands for the TCP server, and another value aims the client elsewhere. Nothing is
    // pumped here, so the connection makes progress only with later passes.
    std::shared_ptr<MessageChannel> Connect(std::uint16_t port = 0)
    {
        MessageChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = port != 0 ? port : m_tcpPort;
        // Every call uses the same m_listener, so the events of repeated connections end up in one
        // log.
        m_channel = m_client->CreateChannel(config, m_listener);
        return m_channel;
    }
    // Waits for the client's connect and for an accept on the UDP side, as the TCP accept alone
    // does not show that the second connection was made. Returns false if the passes run out.
    bool ConnectAndWait()
    {
        Connect();
        return PumpUntil([&] { return m_listener->Has("connect") && !m_udpRecorder->Accepted().empty(); });
    }

    // The multi-port channel while the message channel still holds it (before the UDP connect).
    channel::MultiPortSocketChannel* MultiPort() const
    {
        return m_channel != nullptr
                   ? dynamic_cast<channel::MultiPortSocketChannel*>(m_channel->GetSocketChannel().get())
                   : nullptr;
    }
    // Channels are numbered in the order of acceptance. An index past the end gives null instead
    // of reading out of range, and the three accessors below work the same way.
    std::shared_ptr<MessageChannel> ServerTcp(std::size_t i = 0) const
    {
        return i < m_tcpRecorder->Accepted().size() ? m_tcpRecorder->Accepted()[i] : nullptr;
    }
    std::shared_ptr<RecordingListener> ServerTcpListener(std::size_t i = 0) const
    {
        return i < m_tcpRecorder->Created().size() ? m_tcpRecorder->Created()[i] : nullptr;
    }
    std::shared_ptr<MessageChannel> ServerUdp(std::size_t i = 0) const
    {
        return i < m_udpRecorder->Accepted().size() ? m_udpRecorder->Accepted()[i] : nullptr;
    }
    std::shared_ptr<RecordingListener> ServerUdpListener(std::size_t i = 0) const
    {
        return i < m_udpRecorder->Created().size() ? m_udpRecorder->Created()[i] : nullptr;
    }
    // Counts whole-line matches in the listener's own log, which has no name in front.
    int Count(const RecordingListener& listener, const std::string& event) const
    {
        int n = 0;
        for (const auto& e : listener.Log())
        {
            n += e == event ? 1 : 0;
        }
        return n;
    }

    // Ends every connection and lets the ends travel, so that nothing is left holding itself.
    void TearDown() override
    {
        // Null if the test never connected.
        if (m_channel != nullptr)
        {
            m_channel->Close();
        }
        for (const auto& channel : m_tcpRecorder->Accepted())
        {
            channel->Close();
        }
        for (const auto& channel : m_udpRecorder->Accepted())
        {
            channel->Close();
        }
        // The closes have to reach the other ends while all the processors still run; 200 passes
        // give them 200 milliseconds of manual time.
        PumpFor(200);
        // The references are dropped only after the closes have travelled, and before the
        // processors are reset.
        m_channel.reset();
        m_tcpRecorder->ForgetAccepted();
        m_udpRecorder->ForgetAccepted();
        for (const auto& server : {m_tcpServer, m_udpServer})
        {
            if (server != nullptr)
            {
                server->Close();
            }
        }
        // Bounded at 2000 passes and the result is not checked, so a server that keeps its
        // listeners does not fail the test here.
        PumpUntil(
            [&]
            {
                return (m_tcpServer == nullptr || m_tcpServer->GetListeners().empty()) &&
                       (m_udpServer == nullptr || m_udpServer->GetListeners().empty());
            },
            2000);
        // The processors go last, when the harness no longer holds their client and accepted
        // channels.
        m_client.reset();
        m_udpServerProcessor.reset();
    }

    // Must stay above m_client, whose initializer reads it. Being declared first, it is also
    // destroyed last.
    util::ManualClock m_clock;
    std::unique_ptr<MultiPortMessageChannelProcessor> m_client =
        std::make_unique<MultiPortMessageChannelProcessor>(
            std::make_unique<channel::MultiPortSocketProcessor>(ClockSettings(m_clock)));
    std::unique_ptr<MessageChannelProcessor> m_tcpServerProcessor =
        std::make_unique<DefaultMessageChannelProcessor>();
    // Null until StartServers, because the heartbeat settings are fixed when the processor is
    // built.
    std::unique_ptr<MessageChannelProcessor> m_udpServerProcessor;
    std::shared_ptr<ServerRecorder> m_tcpRecorder = std::make_shared<ServerRecorder>("tcp");
    std::shared_ptr<ServerRecorder> m_udpRecorder = std::make_shared<ServerRecorder>("udp");
    std::shared_ptr<ServerMessageChannel> m_tcpServer;
    std::shared_ptr<ServerMessageChannel> m_udpServer;
    std::uint16_t m_tcpPort = 0;
    std::uint16_t m_udpPort = 0;
    // One empty entry by default, so a plain test is sent the UDP server's real port once.
    std::vector<std::optional<std::int32_t>> m_ports{std::nullopt};
    // When false, heartbeats are still recorded, but the server stays silent.
    bool m_answerHeartbeats = true;
    bool m_closeTcpOnConnect = false;
    std::shared_ptr<RecordingListener> m_listener = std::make_shared<RecordingListener>("client");
    std::shared_ptr<MessageChannel> m_channel;
};

} // namespace nolva::net::message::test
