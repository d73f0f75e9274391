/*
 * Describes the customizable node room to the object system: eight double keys, the string key and
 * the property map, on top of MatchServerNodeRoom.
 */
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"

namespace nolva::client::match::node::model
{

void CustomizableMatchServerNodeRoom::Describe(
    net::object::ClassDescription<CustomizableMatchServerNodeRoom>& description)
{
    using Room = CustomizableMatchServerNodeRoom;
    // Each name is a literal beside its member pointer; the compiler does not check that the two
    // agree, so change them together.
    description.DisplayName("CustomizableMatchServerNodeRoom")
        .Base<MatchServerNodeRoom>()
        .WireName("kestrune.nolva.server.match.node.model.CustomizableMatchServerNodeRoom")
        .Property("m_key1", &Room::m_key1)
        .Property("m_key2", &Room::m_key2)
        .Property("m_key3", &Room::m_key3)
        .Property("m_key4", &Room::m_key4)
        .Property("m_key5", &Room::m_key5)
        .Property("m_key6", &Room::m_key6)
        .Property("m_key7", &Room::m_key7)
        .Property("m_key8", &Room::m_key8)
        .Property("m_stringKey", &Room::m_stringKey)
        .Property("m_properties", &Room::m_properties);
}

} // namespace nolva::client::match::node::model
