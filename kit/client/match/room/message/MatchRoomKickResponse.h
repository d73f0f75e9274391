// The answer to a kick.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/ParameterResponseMessage.h"

#include <memory>

namespace nolva::client::match::room::message
{

class MatchRoomKickResponse : public core::message::ParameterResponseMessage
{
    NOLVA_OBJECT(MatchRoomKickResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    MatchRoomKickResponse() = default;
    // The model class becomes the one type parameter.
    explicit MatchRoomKickResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterResponseMessage(modelClass)
    {
    }

    long long m_roomId = 0;
    std::shared_ptr<core::UID> m_kickedPlayerUid;
};

} // namespace nolva::client::match::room::message
