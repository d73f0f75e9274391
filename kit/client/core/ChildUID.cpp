#include "client/core/ChildUID.h"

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
    if (m_serverUid == nullptr && that.m_serverUid != nullptr)
    {
        return -1;
    }
    if (m_serverUid != nullptr && that.m_serverUid == nullptr)
    {
        return 1;
    }
    if (m_serverUid != nullptr)
    {
        const std::int32_t byServer = m_serverUid->Compare(*that.m_serverUid);
        if (byServer != 0)
        {
            return byServer;
        }
    }
    return m_id < that.m_id ? -1 : (m_id > that.m_id ? 1 : 0);
}

std::ostream& ChildUID::Print(std::ostream& stream) const
{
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
