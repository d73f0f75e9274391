// An object that a member relayed to every other member of the room.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultNotificationMessage.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomRelayNotification : public core::message::DefaultNotificationMessage
{
    NOLVA_OBJECT(RoomRelayNotification)

public:
    // The sender, as the server knows it from its login.
    std::shared_ptr<core::UID> m_fromUid;
    long long m_roomId = 0;
    std::shared_ptr<net::object::Object> m_messageToRelay;
};

} // namespace nolva::client::room::message
