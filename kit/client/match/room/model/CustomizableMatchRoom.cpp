/*
 * Describes the customizable match room to the object system, adding eight double keys, a string
 * key and a property map to MatchRoom.
 */
#include "client/match/room/model/CustomizableMatchRoom.h"

namespace nolva::client::match::room::model
{

void CustomizableMatchRoom::Describe(net::object::ClassDescription<CustomizableMatchRoom>& description)
{
    // CustomizableMatchServerNodeRoom registers the same ten names, but the two classes share no
    // code for them, so a change to a key has to be made in both.
    description.DisplayName("CustomizableMatchRoom")
        .Base<MatchRoom>()
        .WireName("kestrune.nolva.server.match.room.model.CustomizableMatchRoom")
        .Property("m_key1", &CustomizableMatchRoom::m_key1)
        .Property("m_key2", &CustomizableMatchRoom::m_key2)
        .Property("m_key3", &CustomizableMatchRoom::m_key3)
        .Property("m_key4", &CustomizableMatchRoom::m_key4)
        .Property("m_key5", &CustomizableMatchRoom::m_key5)
        .Property("m_key6", &CustomizableMatchRoom::m_key6)
        .Property("m_key7", &CustomizableMatchRoom::m_key7)
        .Property("m_key8", &CustomizableMatchRoom::m_key8)
        .Property("m_stringKey", &CustomizableMatchRoom::m_stringKey)
        .Property("m_properties", &CustomizableMatchRoom::m_properties);
}

} // namespace nolva::client::match::room::model
