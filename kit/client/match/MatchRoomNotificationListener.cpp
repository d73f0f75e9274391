/*
 * Ties the match-room kick to a dispatcher under one key, the notification's class plus the room
 * class, and hands each arriving kick to the client. Registration and removal must use the same
 * key, or a handler with a plain listener pointer would outlive its listener.
 */
#include "client/match/MatchRoomNotificationListener.h"

#include "client/match/MatchRoomClient.h"
#include "net/object/MetaClassT.h"

#include <utility>

namespace nolva::client::match
{

using room::message::MatchRoomKickNotification;

MatchRoomNotificationListener::~MatchRoomNotificationListener() { Detach(); }

void MatchRoomNotificationListener::RegisterHandlers(
    core::message::DefaultParameterMessageDispatcher& dispatcher)
{
    dispatcher.AddTypedMessageHandler<MatchRoomKickNotification>(
        m_roomClass, Forward(this, &MatchRoomNotificationListener::OnMatchRoomKickNotification));
}

void MatchRoomNotificationListener::UnregisterHandlers(
    core::message::DefaultParameterMessageDispatcher& dispatcher)
{
    dispatcher.RemoveMessageHandler(net::object::MetaClassT<MatchRoomKickNotification>::GetInstance(),
                                    m_roomClass);
}

// The client is dereferenced here, so it must not be null, and its model class must already be
// set.
DefaultMatchRoomNotificationListener::DefaultMatchRoomNotificationListener(MatchRoomClient* client)
    : MatchRoomNotificationListener(client->GetModelClass()), m_client(client)
{
}

void DefaultMatchRoomNotificationListener::OnMatchRoomKickNotification(
    std::shared_ptr<net::message::MessageChannel> channel,
    std::shared_ptr<MatchRoomKickNotification> notification)
{
    if (m_client != nullptr)
    {
        // Holds a shared owner for the call, so a handler that drops the last outside reference
        // cannot destroy the client midway.
        const auto keep = m_client->weak_from_this().lock();
        m_client->OnMatchRoomKickNotification(std::move(channel), std::move(notification));
    }
}

} // namespace nolva::client::match
