// An object that a member relayed to chosen members; the recipients do not travel.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultNotificationMessage.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomDirectRelayNotification : public core::message::DefaultNotificationMessage
{
    NOLVA_OBJECT(RoomDirectRelayNotification)

public:
    std::shared_ptr<core::UID> m_fromUid;
    long long m_roomId = 0;
    std::shared_ptr<net::object::Object> m_messageToRelay;
};

} // namespace nolva::client::room::message
