#include "client/core/UserUID.h"

#include <algorithm>
#include <iomanip>

namespace nolva::client::core
{

void UserUID::Describe(net::object::ClassDescription<UserUID>& description)
{
    description.DisplayName("UserUID")
        .Base<UID>()
        .WireName("kestrune.nolva.server.core.UserUID")
        .Property("m_id", &UserUID::m_id);
}

std::int32_t UserUID::Compare(const net::object::Object& other) const
{
    if (!other.IsInstanceOf(GetMetaClass()))
    {
        return Object::Compare(other);
    }
    const auto& theirs = static_cast<const UserUID&>(other).m_id;
    if (std::lexicographical_compare(m_id.begin(), m_id.end(), theirs.begin(), theirs.end()))
    {
        return -1;
    }
    return std::lexicographical_compare(theirs.begin(), theirs.end(), m_id.begin(), m_id.end()) ? 1 : 0;
}

std::ostream& UserUID::Print(std::ostream& stream) const
{
    stream << "[UserUID:";
    const std::ios_base::fmtflags flags = stream.flags();
    const char fill = stream.fill();
    stream << std::hex << std::setfill('0');
    for (const std::uint8_t byte : m_id)
    {
        stream << std::setw(2) << static_cast<unsigned>(byte);
    }
    stream.fill(fill);
    stream.flags(flags);
    return stream << "]";
}

} // namespace nolva::client::core
