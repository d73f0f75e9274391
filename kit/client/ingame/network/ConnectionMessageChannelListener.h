// Turns the notifications of one server connection's channel into the single outcome of a connect: ready
// (connected and, where a login applies, logged in) or failed with a code. It runs the login when the
// channel connects, and passes the channel's closes and errors on to the connection, before and after the
// outcome, for as long as the connection exists.
#pragma once

#include "client/core/error/ErrorCategory.h"
#include "client/ingame/auth/AuthContext.h"
#include "net/channel/SocketErrors.h"
#include "net/message/MessageChannelListener.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace nolva::client::ingame::network
{

class ServerConnection;

// Outcomes (the connector adds the category: 1 for the failed callback, 0 for the channel-failed one):
// | situation                                             | callback       | code                  |
// | connected, no authentication context                  | connected      |                       |
// | login succeeded (on connect, or ReportConnected)      | connected      |                       |
// | login failed (ReportFailure)                          | failed         | the context's code    |
// | connection object gone as the channel connects        | channel-failed | 1001                  |
// | channel error before the outcome                      | channel-failed | the channel's code    |
// | channel closed, or ended for good, before the outcome | channel-failed | 1004                  |
// Exactly once: the first outcome settles the listener, which then drops the context and the callbacks
// (and with them whatever they hold); nothing later reaches a caller callback. The listener holds the
// connection weakly, so it never keeps it alive. Held by its channel (and so owned by a shared pointer).
// Single-threaded: the channel's notifications and the login callbacks run on the polling thread; a
// callback may release the connection or the channel.
class ConnectionMessageChannelListener final
    : public net::message::MessageChannelListener,
      public std::enable_shared_from_this<ConnectionMessageChannelListener>
{
public:
    using ConnectedCallback = std::function<void()>;
    using FailedCallback = std::function<void(std::int32_t errorCode)>;

    // The code reported when the connection object is gone as its channel connects.
    static constexpr std::int32_t kConnectionGone = net::channel::kErrorConnectFailed;
    // The code reported when the channel closes or ends before the outcome.
    static constexpr std::int32_t kChannelClosed = net::channel::kErrorChannelClosed;

    explicit ConnectionMessageChannelListener(std::weak_ptr<ServerConnection> connection);

    // Set these before the channel is made.
    void SetAuthContext(std::shared_ptr<auth::AuthContext> context) { m_authContext = std::move(context); }
    // True (the default): run the login when the channel connects (room servers). False: a master channel's
    // handshake runs it and settles this listener through ReportConnected or ReportFailure.
    void SetAuthenticateOnConnect(bool authenticateOnConnect)
    {
        m_authenticateOnConnect = authenticateOnConnect;
    }
    void SetConnectedCallback(ConnectedCallback callback) { m_connectedCallback = std::move(callback); }
    void SetFailedCallback(FailedCallback callback) { m_failedCallback = std::move(callback); }
    void SetChannelFailedCallback(FailedCallback callback) { m_channelFailedCallback = std::move(callback); }

    // The connection is ready: the connected callback, once. Nothing once settled.
    void ReportConnected();
    // The login failed: the failed callback with the code alone, once. Nothing once settled.
    void ReportFailure(std::int32_t errorCode, core::error::ErrorCategory category);

    // No outcome yet.
    bool IsPending() const { return m_pending; }

    void OnConnect(const net::message::MessageChannelEvent& event) override;
    void OnMessage(const net::message::MessageChannelMessageEvent&) override {}
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent& event) override;
    void OnError(const net::message::MessageChannelErrorEvent& event) override;
    // The channel's last notification: it has ended for good.
    void OnDetach() override;

private:
    // Settles the listener and hands back the callbacks, which are called after the state has changed, so
    // that a callback that reports again, or releases this listener, finds it settled.
    struct Settled
    {
        ConnectedCallback connected;
        FailedCallback failed;
        FailedCallback channelFailed;
    };
    Settled Settle();
    void ReportChannelFailure(std::int32_t errorCode);

    std::shared_ptr<auth::AuthContext> m_authContext;
    bool m_pending = true;
    bool m_authenticateOnConnect = true;
    std::weak_ptr<ServerConnection> m_connection;
    ConnectedCallback m_connectedCallback;
    FailedCallback m_failedCallback;
    FailedCallback m_channelFailedCallback;
};

} // namespace nolva::client::ingame::network
