/*
 * Writes and reads a relay request's own fields in the order that a derived serializer hands to
 * the constructor. Both directions walk that order alike: find the property in the metaclass by
 * name, open it under its position, move the value according to its kind, then close it. KindOf
 * picks the kind for both, which keeps the two sides in step. The first failure ends either method
 * with false; fields already moved are not undone.
 */
#include "client/room/serialization/RelayMessageSerializer.h"

#include "net/io/Decoder.h"
#include "net/io/Encoder.h"
#include "net/object/MetaClass.h"
#include "net/object/Property.h"
#include "net/object/PropertyAccessor.h"
#include "net/serialization/serializer/DynamicSerializer.h"

namespace nolva::client::room::serialization
{
namespace
{

enum class FieldKind
{
    kInt64,
    kInt32,
    kValue,
};

// The kind hangs on the name alone, not on the declared type, and the casts below rely on it:
// m_roomId must be a long long field and m_cullingMode a 32-bit one.
FieldKind KindOf(const std::string& name)
{
    if (name == "m_roomId")
    {
        return FieldKind::kInt64;
    }
    return name == "m_cullingMode" ? FieldKind::kInt32 : FieldKind::kValue;
}

} // namespace

RelayMessageSerializer::RelayMessageSerializer(std::initializer_list<const char*> order)
    : m_order(order.begin(), order.end())
{
}

bool RelayMessageSerializer::WriteOwnProperties(net::io::Encoder& encoder,
                                                const net::object::MetaClass* metaClass, const void* object)
{
    for (std::size_t i = 0; i < m_order.size(); ++i)
    {
        const net::object::Property* property = metaClass->FindProperty(m_order[i]);
        // The index is the place in m_order, not in the metaclass: with m_roomId, m_messageToRelay
        // the object gets index 1.
        const auto index = static_cast<std::int32_t>(i);
        if (property == nullptr || !encoder.WritePropertyBegin(index, property))
        {
            return false;
        }
        const void* member = property->GetAccessor()->GetPointer(const_cast<void*>(object));
        bool written = false;
        switch (KindOf(m_order[i]))
        {
        case FieldKind::kInt64: written = encoder.WriteInt64(*static_cast<const long long*>(member)); break;
        case FieldKind::kInt32:
            written = encoder.WriteInt32(*static_cast<const std::int32_t*>(member));
            break;
        case FieldKind::kValue:
            written = property->GetAccessor()->GetSerializer()->Serialize(
                encoder, property->GetValueMetaClass(), member);
            break;
        }
        if (!written || !encoder.WritePropertyEnd(index, property))
        {
            return false;
        }
    }
    return true;
}

bool RelayMessageSerializer::ReadOwnProperties(net::io::Decoder& decoder,
                                               const net::object::MetaClass* metaClass, void*& object)
{
    // Only passed to the decoder and never compared with m_order, so fields are matched by
    // position.
    std::string name;
    for (std::size_t i = 0; i < m_order.size(); ++i)
    {
        const net::object::Property* property = metaClass->FindProperty(m_order[i]);
        const auto index = static_cast<std::int32_t>(i);
        if (property == nullptr || !decoder.ReadPropertyBegin(index, name))
        {
            return false;
        }
        void* member = property->GetAccessor()->GetPointer(object);
        bool read = false;
        switch (KindOf(m_order[i]))
        {
        case FieldKind::kInt64:
        {
            // std::int64_t can be long where the field is long long, and a reference to one does
            // not bind to the other; hence the local.
            std::int64_t value = 0;
            read = decoder.ReadInt64(value);
            *static_cast<long long*>(member) = value;
            break;
        }
        case FieldKind::kInt32: read = decoder.ReadInt32(*static_cast<std::int32_t*>(member)); break;
        case FieldKind::kValue:
            read = property->GetAccessor()->GetSerializer()->Deserialize(
                decoder, property->GetValueMetaClass(), member);
            break;
        }
        if (!read || !decoder.ReadPropertyEnd(index, name))
        {
            return false;
        }
    }
    return true;
}

} // namespace nolva::client::room::serialization
