// The request to pass an object to every other member of a room. Written by its own serializer,
// room id first.
#pragma once

#include "client/core/message/DefaultRequestMessage.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomRelayMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(RoomRelayMessage)

public:
    long long m_roomId = 0;
    // Any registered class; null travels as nil.
    std::shared_ptr<net::object::Object> m_messageToRelay;
};

} // namespace nolva::client::room::message
