// The base of the CRUD clients whose state follows their connection (room, match-room and replica clients):
// a close listener on the message channel and notification listeners on the connection's parameter-message
// dispatcher, wired here once for all of them. A derived client declares its listeners in its constructor.
#pragma once

#include "client/core/CRUDClient.h"
#include "client/core/message/AttachableNotificationListener.h"
#include "net/logging/Logger.h"
#include "net/message/CloseMessageChannelListener.h"

#include <functional>
#include <memory>
#include <vector>

namespace nolva::client::core
{

// Game thread only, like every request client. The listeners hold the client by plain pointer: this base's
// destructor takes the close listener off the channel and clears it, then detaches the notification
// listeners (last declared first); a derived destructor clears its listeners' back pointers, since a listener
// may outlive its client through its getter.
class ListeningCRUDClient : public CRUDClient
{
public:
    ~ListeningCRUDClient() override;

    // RequestClient::Initialize, the close listener following the channel as ServerConnection::SetChannel's
    // request listener does: a different channel (or none) takes it from the one before, and the same
    // channel again keeps its one listener, so a close is heard once.
    void Initialize(std::shared_ptr<net::message::MessageChannel> messageChannel,
                    std::shared_ptr<request::RequestDispatcher> requestDispatcher) override;
    // A null dispatcher changes nothing. Any other is kept as the CRUD client keeps it; a
    // DefaultParameterMessageDispatcher gets every declared listener attached, in declaration order (the same
    // one again has their handlers registered again, one delivery still). Another kind gets none: each
    // listener is detached from where it was, with one WARN "<client>.SetNotificationDispatcher: not a
    // DefaultParameterMessageDispatcher, no <kind> notification listener attached".
    void
    SetNotificationDispatcher(std::shared_ptr<message::MessageDispatcher> notificationDispatcher) override;
    // Detaches the declared listeners, last declared first; the stored dispatcher stays.
    void ClearNotificationDispatcher() override;

protected:
    // What the WARN names: the client ("RoomClient"), the kind of its notifications ("room") and the logger
    // of its area.
    struct Names
    {
        const char* client;
        const char* notifications;
        std::shared_ptr<net::logging::Logger> logger;
    };

    // onChannelClosed runs when the channel set by Initialize closes, never after this client's destruction.
    ListeningCRUDClient(const net::object::MetaClass* modelClass, Names names,
                        std::function<void()> onChannelClosed);

    // From a derived constructor; attached and detached from then on with the others.
    void DeclareNotificationListener(std::shared_ptr<message::AttachableNotificationListener> listener);

private:
    void DetachNotificationListeners();

    Names m_names;
    std::shared_ptr<net::message::CloseMessageChannelListener> m_channelListener;
    std::vector<std::shared_ptr<message::AttachableNotificationListener>> m_notificationListeners;
};

} // namespace nolva::client::core
