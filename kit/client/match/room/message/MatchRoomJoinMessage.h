// The join request of the match service, with the room's password when it has one.
#pragma once

#include "client/room/message/RoomJoinMessage.h"
#include "net/object/WrapperObjectImpl.h"

#include <memory>

namespace nolva::client::match::room::message
{

class MatchRoomJoinMessage : public client::room::message::RoomJoinMessage
{
    NOLVA_OBJECT(MatchRoomJoinMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    MatchRoomJoinMessage() = default;
    // The model class becomes the one type parameter.
    explicit MatchRoomJoinMessage(const net::object::MetaClass* modelClass)
        : client::room::message::RoomJoinMessage(modelClass)
    {
    }

    // Null for no password or an empty one.
    std::shared_ptr<net::object::StringObject> m_password;
};

} // namespace nolva::client::match::room::message
