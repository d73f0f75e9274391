// The answer to a room creation: the created room in m_model and the creator's member.
#pragma once

#include "client/core/message/CreateResponse.h"
#include "client/room/model/RoomMember.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomCreateResponse : public core::message::CreateResponse
{
    NOLVA_OBJECT(RoomCreateResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    RoomCreateResponse() = default;
    // The model class becomes the one type parameter.
    explicit RoomCreateResponse(const net::object::MetaClass* modelClass)
        : core::message::CreateResponse(modelClass)
    {
    }

    // Null when the creator did not join.
    std::shared_ptr<client::room::model::RoomMember> m_roomMember;
};

} // namespace nolva::client::room::message
