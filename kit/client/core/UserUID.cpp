/*
 * Describes the byte-string user identifier to the object model, orders it by its bytes and prints
 * it in hexadecimal.
 */
#include "client/core/UserUID.h"

#include "net/object/ObjectCompare.h"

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
    return net::object::CompareValues(m_id, static_cast<const UserUID&>(other).m_id);
}

std::ostream& UserUID::Print(std::ostream& stream) const
{
    stream << "[UserUID:";
    // hex and setfill stick to the stream, so the caller's settings are saved here and put back
    // after the loop.
    const std::ios_base::fmtflags flags = stream.flags();
    const char fill = stream.fill();
    stream << std::hex << std::setfill('0');
    for (const std::uint8_t byte : m_id)
    {
        // setw lasts for one output only, so it is repeated per byte; without the cast a byte
        // would print as a character. Bytes 10 and 255 give 0aff.
        stream << std::setw(2) << static_cast<unsigned>(byte);
    }
    stream.fill(fill);
    stream.flags(flags);
    return stream << "]";
}

} // namespace nolva::client::core
