// The answer to a join: the joined room, the joining client's own member and every other member.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"
#include "client/room/model/Room.h"
#include "client/room/model/RoomMember.h"
#include "net/object/WrapperObjectImpl.h"

#include <memory>

namespace nolva::client::room::message
{

class RoomJoinResponse : public core::message::ParameterResponseMessage
{
    NOLVA_OBJECT(RoomJoinResponse)

public:
    // Two empty type-parameter slots (room class, member class), which the reader fills.
    RoomJoinResponse() : core::message::ParameterResponseMessage(2) {}
    // The room class and the member class of the service become the two type parameters.
    RoomJoinResponse(const net::object::MetaClass* roomClass, const net::object::MetaClass* memberClass)
        : core::message::ParameterResponseMessage(2)
    {
        m_parameterClasses = {roomClass, memberClass};
    }

    std::shared_ptr<client::room::model::Room> m_room;
    std::shared_ptr<client::room::model::RoomMember> m_joinedMember;
    // Member objects; held by value, so never nil.
    net::object::ObjectListObject m_otherRoomMembers;
};

} // namespace nolva::client::room::message
