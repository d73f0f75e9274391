// A replica: the room server's record of one object that the members of a room share, with its id, kind,
// room, owning member and numbered properties.
#pragma once

#include "client/core/UID.h"
#include "client/replica/model/NumberedPropertyMap.h"
#include "net/object/MetaClassT.h"

#include <cstdint>
#include <memory>

namespace nolva::client::replica::model
{

class Replica : public net::object::Object
{
    NOLVA_OBJECT(Replica)

public:
    // Given by the server; the key of the replica store.
    long long m_primaryKey = 0;
    std::int32_t m_objectType = 0;
    long long m_roomId = 0;
    // Null when the stream carried nil.
    std::shared_ptr<core::UID> m_ownerUid;
    NumberedPropertyMap m_properties;
};

} // namespace nolva::client::replica::model
