/*
 * Registers the server identifier with the object model and gives it a numeric order by m_id and a
 * bracketed text form.
 */
#include "client/core/ServerUID.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core
{

void ServerUID::Describe(net::object::ClassDescription<ServerUID>& description)
{
    description.DisplayName("ServerUID")
        .Base<UID>()
        .WireName("kestrune.nolva.server.core.ServerUID")
        .Property("m_id", &ServerUID::m_id);
}

std::int32_t ServerUID::Compare(const net::object::Object& other) const
{
    // The check must come before the cast below: other may be an object of any class, and m_id can
    // be read only from a ServerUID.
    if (!other.IsInstanceOf(GetMetaClass()))
    {
        return Object::Compare(other);
    }
    return net::object::CompareValues(m_id, static_cast<const ServerUID&>(other).m_id);
}

std::ostream& ServerUID::Print(std::ostream& stream) const { return stream << "[ServerUID:" << m_id << "]"; }

} // namespace nolva::client::core
