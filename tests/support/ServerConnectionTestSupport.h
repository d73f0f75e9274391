// Server connections for tests that drive them without the client facade: connected through the in-game
// layer's ServerConnector (the facade's own connect step and poll), with the caller's outcome recorded. And
// a development server in this process, polled in turn with a connector on the test thread.
#pragma once

#include "client/core/error/ErrorCategory.h"
#include "client/ingame/auth/AuthContext.h"
#include "client/ingame/network/ConnectionMessageChannelListener.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/ingame/network/ServerConnector.h"
#include "devserver/DevServer.h"
#include "net/message/ProcessorFactory.h"
#include "net/util/Clock.h"
#include "net/util/ManualClock.h"
#include "support/ChannelTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The network::ServerConnector as tests use it: every connection is tracked from its connect on (so that
// Poll updates it while it connects), and its outcome is recorded.
class TestConnector
{
public:
    explicit TestConnector(net::util::Clock clock = {},
                           network::ServerConnector::RoomProcessorFactory roomProcessors = {},
                           network::ServerConnector::MasterProcessorFactory masterProcessor = {})
        : m_clock(std::move(clock)), m_connector(std::move(roomProcessors), std::move(masterProcessor))
    {
    }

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
        auto outcome = std::make_shared<ConnectOutcome>();
        auto listener = m_connector.Connect(connection, kHost, port, protocol, std::move(context),
                                            RecordConnected(outcome), RecordFailure(outcome));
        m_connector.Track(connection);
        return {std::move(connection), std::move(listener), std::move(outcome)};
    }

    // On the reconnecting master channel, whose handshake is the context's login.
    TestServerConnection ConnectMaster(std::shared_ptr<network::ServerConnection> connection,
                                       std::uint16_t port, std::shared_ptr<auth::AuthContext> context)
    {
        auto outcome = std::make_shared<ConnectOutcome>();
        auto listener = m_connector.ConnectMaster(connection, kHost, port, std::move(context),
                                                  RecordConnected(outcome), RecordFailure(outcome));
        m_connector.Track(connection);
        return {std::move(connection), std::move(listener), std::move(outcome)};
    }

    // A connect's listener for a channel the test wires itself.
    static std::shared_ptr<network::ConnectionMessageChannelListener>
    MakeListener(const std::shared_ptr<network::ServerConnection>& connection,
                 std::shared_ptr<auth::AuthContext> context, const std::shared_ptr<ConnectOutcome>& outcome,
                 bool authenticateOnConnect = true)
    {
        return network::ServerConnector::MakeListener(connection, std::move(context), authenticateOnConnect,
                                                      RecordConnected(outcome), RecordFailure(outcome));
    }

    void Poll() { m_connector.Poll(); }

    std::size_t GetConnectionCount() const { return m_connector.GetConnectionCount(); }

private:
    static constexpr const char* kHost = "127.0.0.1";

    static network::ServerConnector::ConnectedCallback
    RecordConnected(const std::shared_ptr<ConnectOutcome>& outcome)
    {
        return [outcome] { ++outcome->connected; };
    }
    static network::ServerConnector::FailedCallback
    RecordFailure(const std::shared_ptr<ConnectOutcome>& outcome)
    {
        return [outcome](network::ServerConnectFailedEventArgs failure) {
            outcome->failures.push_back({failure.m_errorCode, failure.m_category});
        };
    }

    net::util::Clock m_clock;
    network::ServerConnector m_connector;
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
