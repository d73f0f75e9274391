// What the demo's steps share: waiting on their pump within the step limit, and a room-server connection that
// logs in with an application id as soon as its channel connects.
#pragma once

#include "client/ingame/auth/ApplicationIdAuthContext.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/ingame/network/ServerConnector.h"
#include "devserver/DevServer.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace nolva::demo
{

// Pumps until `done`; false, with a line, after ten seconds.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done())
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
        {
            std::printf("          gave up waiting after 10 s\n");
            return false;
        }
        pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// One turn of the client and the server in this process on one thread: the client's poll (socket work,
// then each connection's request deadlines), then the server's.
inline void TakeTurns(client::ingame::network::ServerConnector& connector, devserver::DevServer& server)
{
    connector.Poll();
    server.Process();
}

// Takes turns until `done`; false, with a line, after ten seconds.
inline bool PumpUntil(client::ingame::network::ServerConnector& connector, devserver::DevServer& server,
                      const std::function<bool()>& done)
{
    return PumpUntil([&] { TakeTurns(connector, server); }, done);
}

// Shared with the listener's callbacks, which the listener keeps until the outcome.
struct LoginOutcome
{
    bool done = false;
    bool ready = false;
};

// Starts the connection's channel to 127.0.0.1:port through the connector, which polls the connection from
// now on; it logs in on connect and is ready once the login is answered. `failed` hears the step ("login"
// or "connect") and the code of a failure.
inline std::shared_ptr<LoginOutcome>
StartLogin(client::ingame::network::ServerConnector& connector,
           const std::shared_ptr<client::ingame::network::ServerConnection>& connection,
           std::int32_t protocol, std::uint16_t port, const std::string& applicationId,
           std::function<void(const char* step, std::int32_t code)> failed = {})
{
    const auto outcome = std::make_shared<LoginOutcome>();
    connector.Connect(
        connection, "127.0.0.1", port, protocol,
        std::make_shared<client::ingame::auth::ApplicationIdAuthContext>(applicationId),
        [outcome]
        {
            outcome->done = true;
            outcome->ready = true;
        },
        [outcome, failed](client::ingame::network::ServerConnectFailedEventArgs failure)
        {
            outcome->done = true;
            if (failed)
            {
                failed(failure.m_category == client::core::error::ErrorCategory::Client ? "login" : "connect",
                       failure.m_errorCode);
            }
        });
    connector.Track(connection);
    return outcome;
}

} // namespace nolva::demo
