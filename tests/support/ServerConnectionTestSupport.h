// The in-game client's connect and poll steps, for tests until the client facade exists: one message
// channel processor per protocol, made on first use; a connect makes a ServerConnection, its
// ConnectionMessageChannelListener (with the login context, if any) and the channel, in the facade's
// order; Poll processes the processors in ascending protocol, then updates every live connection. And a
// development server in this process, polled in turn with a connector on the test thread.
#pragma once

#include "client/core/error/ErrorCategory.h"
#include "client/ingame/auth/AuthContext.h"
#include "client/ingame/network/ConnectionMessageChannelListener.h"
#include "client/ingame/network/ServerConnection.h"
#include "devserver/DevServer.h"
#include "net/message/MessageChannelProcessor.h"
#include "net/message/ProcessorFactory.h"
#include "net/util/Clock.h"
#include "net/util/ManualClock.h"
#include "support/ChannelTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolva::client::ingame::test
{

// What a connect's caller received, with the category the facade adds (1 failed, 0 channel failed).
struct ConnectOutcome
{
    struct Failure
    {
        std::int32_t code;
        core::error::ErrorCategory category;
        bool operator==(const Failure&) const = default;
    };

    int connected = 0;
    std::vector<Failure> failures;

    bool Settled() const { return connected > 0 || !failures.empty(); }
};

// Counts what the connection listener passes on to the connection.
class RecordingConnection : public network::ServerConnection
{
public:
    void OnClosed() override { ++closes; }
    void OnError(std::int32_t errorCode) override { errors.push_back(errorCode); }

    int closes = 0;
    std::vector<std::int32_t> errors;
};

struct TestServerConnection
{
    std::shared_ptr<network::ServerConnection> connection;
    std::shared_ptr<network::ConnectionMessageChannelListener> listener;
    // Held by the listener's callbacks, which hold nothing else.
    std::shared_ptr<ConnectOutcome> outcome;
};

class TestConnector
{
public:
    explicit TestConnector(net::util::Clock clock = {}) : m_clock(std::move(clock)) {}

    // The connection reads the connector's clock for its request deadlines.
    TestServerConnection Connect(std::uint16_t port, std::int32_t protocol,
                                 std::shared_ptr<auth::AuthContext> context = nullptr)
    {
        return Connect(std::make_shared<network::ServerConnection>(m_clock), port, protocol,
                       std::move(context));
    }

    TestServerConnection Connect(std::shared_ptr<network::ServerConnection> connection, std::uint16_t port,
                                 std::int32_t protocol, std::shared_ptr<auth::AuthContext> context)
    {
        TestServerConnection made{connection, MakeListener(connection, std::move(context)),
                                  std::make_shared<ConnectOutcome>()};
        InstallOutcome(*made.listener, made.outcome);
        net::message::MessageChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = port;
        connection->SetChannel(Processor(protocol).CreateChannel(config, made.listener), protocol);
        m_connections.push_back(connection);
        return made;
    }

    static std::shared_ptr<network::ConnectionMessageChannelListener>
    MakeListener(const std::shared_ptr<network::ServerConnection>& connection,
                 std::shared_ptr<auth::AuthContext> context)
    {
        auto listener = std::make_shared<network::ConnectionMessageChannelListener>(connection);
        listener->SetAuthenticateOnConnect(true);
        listener->SetAuthContext(std::move(context));
        return listener;
    }

    static void InstallOutcome(network::ConnectionMessageChannelListener& listener,
                               const std::shared_ptr<ConnectOutcome>& outcome)
    {
        listener.SetConnectedCallback([outcome] { ++outcome->connected; });
        listener.SetFailedCallback(
            [outcome](std::int32_t code) {
                outcome->failures.push_back({code, core::error::ErrorCategory::Client});
            });
        listener.SetChannelFailedCallback(
            [outcome](std::int32_t code) {
                outcome->failures.push_back({code, core::error::ErrorCategory::Network});
            });
    }

    net::message::MessageChannelProcessor& Processor(std::int32_t protocol)
    {
        std::unique_ptr<net::message::MessageChannelProcessor>& processor = m_processors[protocol];
        if (processor == nullptr)
        {
            processor = net::message::MessageChannelProcessorFactory(protocol);
        }
        return *processor;
    }

    // One poll as the client does it: socket work first, then each live connection's Update.
    void Poll()
    {
        for (const auto& [protocol, processor] : m_processors)
        {
            processor->Process();
        }
        // By index: an Update may connect again and so append.
        for (std::size_t i = 0; i < m_connections.size();)
        {
            if (const std::shared_ptr<network::ServerConnection> connection = m_connections[i].lock())
            {
                connection->Update();
                ++i;
            }
            else
            {
                m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

private:
    net::util::Clock m_clock;
    std::map<std::int32_t, std::unique_ptr<net::message::MessageChannelProcessor>> m_processors;
    std::vector<std::weak_ptr<network::ServerConnection>> m_connections;
};

// The server and the connector share the manual clock when one is given; each pass then moves it by 1 ms.
class ServerAndConnector
{
public:
    explicit ServerAndConnector(net::util::ManualClock* clock = nullptr)
        : m_clock(clock), m_connector(clock != nullptr ? clock->GetClock() : net::util::Clock())
    {
    }

    bool Start(devserver::DevServerConfig config)
    {
        if (m_clock != nullptr)
        {
            config.m_clock = m_clock->GetClock();
        }
        m_server = devserver::DevServer::Create(std::move(config));
        return m_server->Start();
    }
    void Stop()
    {
        m_server->Stop();
        PumpFor(20);
    }

    void Pass()
    {
        if (m_clock != nullptr)
        {
            m_clock->AdvanceMilliseconds(1);
        }
        m_connector.Poll();
        m_server->Process();
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return net::test::PumpUntil([this] { Pass(); }, done, 100000);
    }
    void PumpFor(int passes)
    {
        net::test::PumpFor([this] { Pass(); }, passes);
    }

    devserver::DevServer& Server() { return *m_server; }
    TestConnector& Connector() { return m_connector; }

private:
    net::util::ManualClock* m_clock;
    TestConnector m_connector;
    std::shared_ptr<devserver::DevServer> m_server;
};

} // namespace nolva::client::ingame::test
