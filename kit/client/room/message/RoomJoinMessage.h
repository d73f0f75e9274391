// The request to join a room with the joining member's initial properties.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/util/PropertyMap.h"

namespace nolva::client::room::message
{

class RoomJoinMessage : public core::message::ParameterRequestMessage
{
    NOLVA_OBJECT(RoomJoinMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomJoinMessage() = default;
    // The model class becomes the one type parameter.
    explicit RoomJoinMessage(const net::object::MetaClass* modelClass)
        : core::message::ParameterRequestMessage(modelClass)
    {
    }

    // The room to join.
    long long m_primaryKey = 0;
    core::util::PropertyMap m_roomMemberProperties;
};

} // namespace nolva::client::room::message
