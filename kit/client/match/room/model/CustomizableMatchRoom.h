// The match room of the in-game client: eight numeric keys and a string key that searches can select on,
// and a free property map for whatever else the game keeps on a room.
#pragma once

#include "client/core/util/PropertyMap.h"
#include "client/match/room/model/MatchRoom.h"

#include <string>

namespace nolva::client::match::room::model
{

class CustomizableMatchRoom : public MatchRoom
{
    NOLVA_OBJECT(CustomizableMatchRoom)

public:
    double m_key1 = 0;
    double m_key2 = 0;
    double m_key3 = 0;
    double m_key4 = 0;
    double m_key5 = 0;
    double m_key6 = 0;
    double m_key7 = 0;
    double m_key8 = 0;
    std::string m_stringKey;
    core::util::PropertyMap m_properties;
};

} // namespace nolva::client::match::room::model
