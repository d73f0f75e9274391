/*
 * Describes the replica model to the object system with its five fields.
 */
#include "client/replica/model/Replica.h"

namespace nolva::client::replica::model
{

// Of these, the set notification carries new values for m_properties and the owner-change
// notification a new m_ownerUid.
void Replica::Describe(net::object::ClassDescription<Replica>& description)
{
    description.DisplayName("Replica")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.replica.model.Replica")
        .Property("m_primaryKey", &Replica::m_primaryKey)
        .Property("m_objectType", &Replica::m_objectType)
        .Property("m_roomId", &Replica::m_roomId)
        .Property("m_ownerUid", &Replica::m_ownerUid)
        .Property("m_properties", &Replica::m_properties);
}

} // namespace nolva::client::replica::model
