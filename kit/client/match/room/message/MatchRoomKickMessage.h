// The request to remove a member from a match room.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/ParameterRequestMessage.h"

#include <memory>

namespace nolva::client::match::room::message
{

class MatchRoomKickMessage : public core::message::ParameterRequestMessage
{
    NOLVA_OBJECT(MatchRoomKickMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    MatchRoomKickMessage() = default;
    // The model class becomes the one type parameter.
    explicit MatchRoomKickMessage(const net::object::MetaClass* modelClass)
        : core::message::ParameterRequestMessage(modelClass)
    {
    }

    long long m_roomId = 0;
    // Null travels as nil.
    std::shared_ptr<core::UID> m_kickedPlayerUid;
};

} // namespace nolva::client::match::room::message
