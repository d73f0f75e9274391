/*
 * Describes, orders and prints an identifier built from a server's identifier and an id of its
 * own.
 */
#include "client/core/ChildUID.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core
{

void ChildUID::Describe(net::object::ClassDescription<ChildUID>& description)
{
    description.DisplayName("ChildUID")
        .Base<UID>()
        .WireName("kestrune.nolva.server.core.ChildUID")
        .Property("m_serverUid", &ChildUID::m_serverUid)
        .Property("m_id", &ChildUID::m_id);
}

std::int32_t ChildUID::Compare(const net::object::Object& other) const
{
    if (!other.IsInstanceOf(GetMetaClass()))
    {
        return Object::Compare(other);
    }
    const auto& that = static_cast<const ChildUID&>(other);
    // The ids are compared only when the server identifiers compare equal, so under one server id
    // 3 orders before id 9, while under different servers neither id matters.
    const std::int32_t byServer = net::object::CompareReferences(m_serverUid, that.m_serverUid);
    return byServer != 0 ? byServer : net::object::CompareValues(m_id, that.m_id);
}

std::ostream& ChildUID::Print(std::ostream& stream) const
{
    // Server 4 with id 17 prints as "[ChildUID:4-17]".
    stream << "[ChildUID:";
    if (m_serverUid != nullptr)
    {
        stream << m_serverUid->m_id;
    }
    else
    {
        stream << "?";
    }
    return stream << "-" << m_id << "]";
}

} // namespace nolva::client::core
