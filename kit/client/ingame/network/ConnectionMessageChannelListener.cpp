/*
 * Settles a connect once, from whichever comes first: a login result, a channel error or the
 * channel's end. Each report checks the pending flag, takes the callbacks out through Settle and
 * only then calls one, so later reports fall through silently. A channel connect reports ready at
 * once, starts the login, or leaves the outcome to an outside report. Closes and errors are passed
 * to the connection after the outcome is settled.
 */
#include "client/ingame/network/ConnectionMessageChannelListener.h"

#include "client/ingame/network/NetworkLog.h"
#include "client/ingame/network/ServerConnection.h"

#include <utility>

namespace nolva::client::ingame::network
{

ConnectionMessageChannelListener::ConnectionMessageChannelListener(std::weak_ptr<ServerConnection> connection)
    : m_connection(std::move(connection))
{
}

ConnectionMessageChannelListener::Settled ConnectionMessageChannelListener::Settle()
{
    m_pending = false;
    m_authContext.reset();
    Settled settled{std::move(m_connectedCallback), std::move(m_failedCallback),
                    std::move(m_channelFailedCallback)};
    // A moved-from std::function is in an unspecified state, so the members are cleared explicitly
    // to let go of whatever they captured.
    m_connectedCallback = nullptr;
    m_failedCallback = nullptr;
    m_channelFailedCallback = nullptr;
    return settled;
}

void ConnectionMessageChannelListener::ReportConnected()
{
    if (!m_pending)
    {
        return;
    }
    const Settled settled = Settle();
    if (settled.connected)
    {
        settled.connected();
    }
}

void ConnectionMessageChannelListener::ReportFailure(std::int32_t errorCode, core::error::ErrorCategory)
{
    if (!m_pending)
    {
        return;
    }
    const Settled settled = Settle();
    if (settled.failed)
    {
        settled.failed(errorCode);
    }
}

void ConnectionMessageChannelListener::ReportChannelFailure(std::int32_t errorCode)
{
    if (!m_pending)
    {
        return;
    }
    const Settled settled = Settle();
    if (settled.channelFailed)
    {
        settled.channelFailed(errorCode);
    }
}

void ConnectionMessageChannelListener::OnConnect(const net::message::MessageChannelEvent&)
{
    if (!m_pending)
    {
        return;
    }
    if (m_authContext == nullptr)
    {
        ReportConnected();
        return;
    }
    // The listener stays pending here, with its context and callbacks intact, until an outside
    // report or a channel failure settles it.
    if (!m_authenticateOnConnect)
    {
        return;
    }
    const std::shared_ptr<ServerConnection> connection = m_connection.lock();
    if (connection == nullptr)
    {
        NOLVA_LOG_DEBUG(NetworkLogger(),
                        "Channel connected, but the associated ServerConnection was deleted");
        ReportChannelFailure(kConnectionGone);
        return;
    }
    // Weak, so a context that keeps these callbacks does not own the listener that owns it, and a
    // late login result finds nothing to call.
    const std::weak_ptr<ConnectionMessageChannelListener> weakSelf = weak_from_this();
    // Kept by a local: a failure found before anything is sent settles this listener (and drops the
    // context) while Authenticate runs.
    const std::shared_ptr<auth::AuthContext> context = m_authContext;
    context->Authenticate(
        connection,
        [weakSelf]
        {
            if (const auto self = weakSelf.lock())
            {
                self->ReportConnected();
            }
        },
        [weakSelf](std::int32_t errorCode, core::error::ErrorCategory category)
        {
            if (const auto self = weakSelf.lock())
            {
                self->ReportFailure(errorCode, category);
            }
        });
}

void ConnectionMessageChannelListener::OnClose(const net::message::MessageChannelEvent&)
{
    const std::shared_ptr<ServerConnection> connection = m_connection.lock();
    if (connection == nullptr)
    {
        return;
    }
    // The local shared pointer keeps the connection alive if the failure callback releases it, so
    // the call after this one still has its object.
    ReportChannelFailure(kChannelClosed);
    connection->OnClosed();
}

void ConnectionMessageChannelListener::OnError(const net::message::MessageChannelErrorEvent& event)
{
    const std::shared_ptr<ServerConnection> connection = m_connection.lock();
    if (connection == nullptr)
    {
        return;
    }
    ReportChannelFailure(event.code);
    connection->OnError(event.code);
}

// Needs no connection: where OnClose and OnError return early because it is gone, this still gives
// a pending connect its outcome.
void ConnectionMessageChannelListener::OnDetach() { ReportChannelFailure(kChannelClosed); }

} // namespace nolva::client::ingame::network
