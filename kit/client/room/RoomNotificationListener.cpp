#include "client/room/RoomNotificationListener.h"

#include "net/object/MetaClassT.h"

#include <utility>

namespace nolva::client::room
{
namespace
{

using core::message::DefaultParameterMessageDispatcher;
using net::message::MessageChannel;
using net::object::MetaClassT;

// Calls the handler through the listener's virtual table, so the most derived override runs.
template <class T>
std::function<void(std::shared_ptr<MessageChannel>, std::shared_ptr<T>)>
Forward(RoomNotificationListener* listener,
        void (RoomNotificationListener::*handler)(std::shared_ptr<MessageChannel>, std::shared_ptr<T>))
{
    return [listener, handler](std::shared_ptr<MessageChannel> channel, std::shared_ptr<T> notification)
    { (listener->*handler)(std::move(channel), std::move(notification)); };
}

} // namespace

RoomNotificationListener::~RoomNotificationListener()
{
    UnregisterHandlers();
    m_dispatcher.reset();
}

void RoomNotificationListener::Attach(std::shared_ptr<DefaultParameterMessageDispatcher> dispatcher)
{
    if (dispatcher == nullptr)
    {
        return;
    }
    if (m_dispatcher != nullptr && m_dispatcher != dispatcher)
    {
        UnregisterHandlers();
    }
    m_dispatcher = std::move(dispatcher);
    RegisterHandlers();
}

void RoomNotificationListener::Detach()
{
    UnregisterHandlers();
    m_dispatcher.reset();
}

void RoomNotificationListener::RegisterHandlers()
{
    if (m_dispatcher == nullptr)
    {
        return;
    }
    using L = RoomNotificationListener;
    DefaultParameterMessageDispatcher& d = *m_dispatcher;
    d.AddTypedMessageHandler<message::RoomJoinNotification>(m_roomClass,
                                                            Forward(this, &L::OnRoomJoinNotification));
    d.AddTypedMessageHandler<message::RoomLeaveNotification>(m_roomClass,
                                                             Forward(this, &L::OnRoomLeaveNotification));
    d.AddTypedMessageHandler<message::RoomDeleteNotification>(m_roomClass,
                                                              Forward(this, &L::OnRoomDeleteNotification));
    d.AddTypedMessageHandler<message::RoomSetNotification>(m_roomClass,
                                                           Forward(this, &L::OnRoomSetNotification));
    d.AddTypedMessageHandler<message::RoomSetMemberNotification>(
        m_memberClass, Forward(this, &L::OnRoomSetMemberNotification));
    d.AddTypedMessageHandler<message::RoomRelayNotification>(Forward(this, &L::OnRoomRelayNotification));
    d.AddTypedMessageHandler<message::RoomDirectRelayNotification>(
        Forward(this, &L::OnRoomDirectRelayNotification));
}

void RoomNotificationListener::UnregisterHandlers()
{
    if (m_dispatcher == nullptr)
    {
        return;
    }
    DefaultParameterMessageDispatcher& d = *m_dispatcher;
    d.RemoveMessageHandler(MetaClassT<message::RoomJoinNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomLeaveNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomDeleteNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomSetNotification>::GetInstance(), m_roomClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomSetMemberNotification>::GetInstance(), m_memberClass);
    d.RemoveMessageHandler(MetaClassT<message::RoomRelayNotification>::GetInstance());
    d.RemoveMessageHandler(MetaClassT<message::RoomDirectRelayNotification>::GetInstance());
}

} // namespace nolva::client::room
