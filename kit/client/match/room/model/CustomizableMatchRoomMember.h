// The match-room member of the in-game client, with a free property map for the game's own member data.
#pragma once

#include "client/core/util/PropertyMap.h"
#include "client/match/room/model/MatchRoomMember.h"

namespace nolva::client::match::room::model
{

class CustomizableMatchRoomMember : public MatchRoomMember
{
    NOLVA_OBJECT(CustomizableMatchRoomMember)

public:
    core::util::PropertyMap m_properties;
};

} // namespace nolva::client::match::room::model
