// The node room of the in-game client's service: a match node room with the eight numeric search keys,
// the string key and free-form properties of its room.
#pragma once

#include "client/core/util/PropertyMap.h"
#include "client/match/node/model/MatchServerNodeRoom.h"

#include <string>

namespace nolva::client::match::node::model
{

class CustomizableMatchServerNodeRoom : public MatchServerNodeRoom
{
    NOLVA_OBJECT(CustomizableMatchServerNodeRoom)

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

} // namespace nolva::client::match::node::model
