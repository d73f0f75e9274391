// The refusal of a kick.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/ParameterFailureMessage.h"

#include <memory>

namespace nolva::client::match::room::message
{

class MatchRoomKickFailedResponse : public core::message::ParameterFailureMessage
{
    NOLVA_OBJECT(MatchRoomKickFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    MatchRoomKickFailedResponse() = default;
    // The model class becomes the one type parameter.
    explicit MatchRoomKickFailedResponse(const net::object::MetaClass* modelClass)
        : core::message::ParameterFailureMessage(modelClass)
    {
    }

    long long m_roomId = 0;
    std::shared_ptr<core::UID> m_kickedPlayerUid;
};

} // namespace nolva::client::match::room::message
