// The request to pass an object to one member of a room, named by user id. Written by its own
// serializer, room id first.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultRequestMessage.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomDirectRelayMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(RoomDirectRelayMessage)

public:
    // One member, not a list.
    std::shared_ptr<core::UID> m_to;
    long long m_roomId = 0;
    std::shared_ptr<net::object::Object> m_messageToRelay;
};

} // namespace nolva::client::room::message
