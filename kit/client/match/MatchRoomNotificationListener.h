// Connects a connection's notification dispatcher to the handler of the one notification the match-room
// service adds to the room ones: the kick, keyed by (kick notification, room class).
#pragma once

#include "client/core/message/DefaultParameterMessageDispatcher.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "net/message/MessageChannel.h"
#include "net/object/MetaClass.h"

#include <memory>

namespace nolva::client::match
{

// The dispatcher's handler holds the listener by plain pointer; the destructor removes it. Game thread only.
class MatchRoomNotificationListener
{
public:
    explicit MatchRoomNotificationListener(const net::object::MetaClass* roomClass) : m_roomClass(roomClass)
    {
    }
    virtual ~MatchRoomNotificationListener();
    MatchRoomNotificationListener(const MatchRoomNotificationListener&) = delete;
    MatchRoomNotificationListener& operator=(const MatchRoomNotificationListener&) = delete;

    // A null dispatcher changes nothing; another dispatcher than the held one first loses the handler.
    virtual void Attach(std::shared_ptr<core::message::DefaultParameterMessageDispatcher> dispatcher);
    virtual void Detach();
    virtual void
    OnMatchRoomKickNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<room::message::MatchRoomKickNotification> notification) = 0;

    const std::shared_ptr<core::message::DefaultParameterMessageDispatcher>& GetDispatcher() const
    {
        return m_dispatcher;
    }
    const net::object::MetaClass* GetRoomClass() const { return m_roomClass; }

private:
    void Unregister();

    std::shared_ptr<core::message::DefaultParameterMessageDispatcher> m_dispatcher;
    const net::object::MetaClass* const m_roomClass;
};

class MatchRoomClient;

// Forwards the kick to its match-room client; ignores it once the client has let go (ClearClient).
class DefaultMatchRoomNotificationListener : public MatchRoomNotificationListener
{
public:
    explicit DefaultMatchRoomNotificationListener(MatchRoomClient* client);

    void OnMatchRoomKickNotification(
        std::shared_ptr<net::message::MessageChannel> channel,
        std::shared_ptr<room::message::MatchRoomKickNotification> notification) override;
    void ClearClient() { m_client = nullptr; }

private:
    MatchRoomClient* m_client;
};

} // namespace nolva::client::match
