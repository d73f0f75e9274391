// One logical connection to one server: it owns the message channel and the request machinery that every
// service client on that connection shares (request dispatcher, notification dispatcher, the listener that
// feeds both, and the login and session clients). The room-server and master-server connections derive
// from it.
#pragma once

#include "client/core/auth/AuthClient.h"
#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/core/request/RequestDispatcher.h"
#include "client/core/request/RequestMessageChannelListener.h"
#include "client/core/session/SessionClient.h"
#include "net/message/MessageChannel.h"
#include "net/util/Clock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::client::ingame::network
{

// Always owned by a shared pointer (the connection listener and the login hold it weakly); derived classes
// also derive from std::enable_shared_from_this. Single-threaded: every operation, notification and
// callback runs on the thread that polls the client. Takes no lock of its own.
//
// Life: made without a channel; SetChannel wires the channel in (it connects on its own); Close or the
// channel itself ends the connection, after which the object stays usable and Update still expires
// overdue requests. Releasing the last owner removes the request listener from the channel, then closes
// the channel, so nothing the channel receives afterwards reaches this connection's dispatchers.
class ServerConnection
{
public:
    // The request dispatcher reads the real monotonic clock.
    ServerConnection();
    // The request dispatcher reads this clock (tests drive request deadlines without sleeping).
    explicit ServerConnection(net::util::Clock clock);
    virtual ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Takes the channel over and wires it: protocol stored, request listener added to the channel, then the
    // auth and session clients initialised with the channel and the request dispatcher. Derived classes
    // call this first, then initialise their own clients the same way. A different channel set before is
    // let go as on destruction (listener removed, closed), so two channels never feed one connection; the
    // same channel again is wired once.
    virtual void SetChannel(std::shared_ptr<net::message::MessageChannel> channel, int protocol);
    // Fails every request whose deadline has passed with code 9, earliest first. Called once per poll.
    virtual void Update();
    // Closes the channel when there is one and it is connected; otherwise does nothing.
    virtual void Close();
    // The channel closed (from the connection listener); nothing here.
    virtual void OnClosed();
    // The channel reported an error (from the connection listener); nothing here.
    virtual void OnError(std::int32_t errorCode);

    // A channel is set and reports connected.
    bool IsConnected() const;
    // Empty before SetChannel.
    const std::shared_ptr<net::message::MessageChannel>& GetChannel() const { return m_channel; }
    const std::shared_ptr<core::request::RequestDispatcher>& GetRequestDispatcher() const
    {
        return m_requestDispatcher;
    }
    // Where the service clients register their notification handlers.
    const std::shared_ptr<core::message::DefaultParameterMessageDispatcher>&
    GetParameterMessageDispatcher() const
    {
        return m_parameterMessageDispatcher;
    }
    const std::shared_ptr<core::auth::AuthClient>& GetAuthClient() const { return m_authClient; }
    const std::shared_ptr<core::session::SessionClient>& GetSessionClient() const { return m_sessionClient; }
    // The channel configuration's host and port; empty and 0 while no channel is set.
    std::string GetHost() const;
    int GetPort() const;
    // 0 TCP, 1 reliable UDP, 2 multi-port, as given to SetChannel; 0 before.
    int GetProtocol() const { return m_protocol; }

protected:
    std::shared_ptr<core::auth::AuthClient> m_authClient;
    std::shared_ptr<core::session::SessionClient> m_sessionClient;
    int m_protocol = 0;
    std::shared_ptr<net::message::MessageChannel> m_channel;
    std::shared_ptr<core::request::RequestDispatcher> m_requestDispatcher;
    std::shared_ptr<core::message::DefaultParameterMessageDispatcher> m_parameterMessageDispatcher;
    std::shared_ptr<core::request::RequestMessageChannelListener> m_requestListener;

private:
    // Removes the request listener from the channel, then closes it, connected or not.
    void ReleaseChannel();
};

} // namespace nolva::client::ingame::network
