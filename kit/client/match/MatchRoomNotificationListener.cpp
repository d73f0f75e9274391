#include "client/match/MatchRoomNotificationListener.h"

#include "client/match/MatchRoomClient.h"
#include "net/object/MetaClassT.h"

#include <utility>

namespace nolva::client::match
{

using room::message::MatchRoomKickNotification;

MatchRoomNotificationListener::~MatchRoomNotificationListener()
{
    Unregister();
    m_dispatcher.reset();
}

void MatchRoomNotificationListener::Attach(
    std::shared_ptr<core::message::DefaultParameterMessageDispatcher> dispatcher)
{
    if (dispatcher == nullptr)
    {
        return;
    }
    if (m_dispatcher != nullptr && m_dispatcher != dispatcher)
    {
        Unregister();
    }
    m_dispatcher = std::move(dispatcher);
    m_dispatcher->AddTypedMessageHandler<MatchRoomKickNotification>(
        m_roomClass, [this](std::shared_ptr<net::message::MessageChannel> channel,
                            std::shared_ptr<MatchRoomKickNotification> notification)
        { OnMatchRoomKickNotification(std::move(channel), std::move(notification)); });
}

void MatchRoomNotificationListener::Detach()
{
    Unregister();
    m_dispatcher.reset();
}

void MatchRoomNotificationListener::Unregister()
{
    if (m_dispatcher != nullptr)
    {
        m_dispatcher->RemoveMessageHandler(net::object::MetaClassT<MatchRoomKickNotification>::GetInstance(),
                                           m_roomClass);
    }
}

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
        const auto keep = m_client->weak_from_this().lock();
        m_client->OnMatchRoomKickNotification(std::move(channel), std::move(notification));
    }
}

} // namespace nolva::client::match
