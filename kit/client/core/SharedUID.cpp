/*
 * Gives the shared identifier its object model description, its order by m_id and its text form,
 * such as [SharedUID:42].
 */
#include "client/core/SharedUID.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core
{

void SharedUID::Describe(net::object::ClassDescription<SharedUID>& description)
{
    description.DisplayName("SharedUID")
        .Base<UID>()
        .WireName("kestrune.nolva.server.core.SharedUID")
        .Property("m_id", &SharedUID::m_id);
}

std::int32_t SharedUID::Compare(const net::object::Object& other) const
{
    // An object of another class has no m_id of this type, so the base decides before the cast is
    // reached.
    if (!other.IsInstanceOf(GetMetaClass()))
    {
        return Object::Compare(other);
    }
    return net::object::CompareValues(m_id, static_cast<const SharedUID&>(other).m_id);
}

std::ostream& SharedUID::Print(std::ostream& stream) const { return stream << "[SharedUID:" << m_id << "]"; }

} // namespace nolva::client::core
