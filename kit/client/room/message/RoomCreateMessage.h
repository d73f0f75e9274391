// The request to create a room with its initial properties and, when the creator joins at once, the
// properties of the creator's member.
#pragma once

#include "client/core/message/CreateMessage.h"
#include "client/core/util/PropertyMap.h"

namespace nolva::client::room::message
{

class RoomCreateMessage : public core::message::CreateMessage
{
    NOLVA_OBJECT(RoomCreateMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomCreateMessage() = default;
    // The model class becomes the one type parameter.
    explicit RoomCreateMessage(const net::object::MetaClass* modelClass)
        : core::message::CreateMessage(modelClass)
    {
    }

    core::util::PropertyMap m_roomMemberProperties;
    // Every room creation of the clients sends true.
    bool m_joinImmediately = true;
};

} // namespace nolva::client::room::message
