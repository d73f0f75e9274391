// Connects a connection's notification dispatcher to the handler of the one notification the match-room
// service adds to the room ones: the kick, keyed by (kick notification, room class).
#pragma once

#include "client/core/message/AttachableNotificationListener.h"
#include "client/match/room/message/MatchRoomKickNotification.h"
#include "net/message/MessageChannel.h"
#include "net/object/MetaClass.h"

#include <memory>

namespace nolva::client::match
{

// The dispatcher's handler holds the listener by plain pointer; the destructor removes it. Game thread only.
class MatchRoomNotificationListener : public core::message::AttachableNotificationListener
{
public:
    explicit MatchRoomNotificationListener(const net::object::MetaClass* roomClass) : m_roomClass(roomClass)
    {
    }
    ~MatchRoomNotificationListener() override;

    virtual void
    OnMatchRoomKickNotification(std::shared_ptr<net::message::MessageChannel> channel,
                                std::shared_ptr<room::message::MatchRoomKickNotification> notification) = 0;

    const net::object::MetaClass* GetRoomClass() const { return m_roomClass; }

protected:
    void RegisterHandlers(core::message::DefaultParameterMessageDispatcher& dispatcher) override;
    void UnregisterHandlers(core::message::DefaultParameterMessageDispatcher& dispatcher) override;

private:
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
