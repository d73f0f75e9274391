#include "client/replica/model/NumberedPropertyMap.h"

#include <cstdint>
#include <limits>

namespace nolva::net::serialization::serializer
{

using Map = client::replica::model::NumberedPropertyMap;

namespace
{

// The decoder's 32-bit read keeps the low bits of a wider number, which would turn 2^32 into the reserved
// key 0: a key is read whole and refused outside the signed 32-bit range.
bool ReadPropertyId(io::Decoder& decoder, int& key)
{
    std::int64_t wide = 0;
    if (!decoder.ReadInt64(wide) || wide < std::numeric_limits<int>::min() ||
        wide > std::numeric_limits<int>::max())
    {
        return false;
    }
    key = static_cast<int>(wide);
    return true;
}

} // namespace

bool DynamicSerializerImpl<Map>::Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value)
{
    return detail::WriteEntries(
        encoder, detail::Source<Map>(value), [&](const int& key) { return detail::WriteKey(encoder, key); },
        [&](const object::ObjectPtr& object) { return detail::WriteReference(encoder, object); });
}

bool DynamicSerializerImpl<Map>::Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value)
{
    Map& entries = detail::Target<Map>(value);
    // A failed nil read leaves the value pending for the map read.
    if (decoder.ReadNil())
    {
        entries.clear();
        return true;
    }
    return detail::ReadEntries(
        decoder, static_cast<Map::Base&>(entries), [&](int& key) { return ReadPropertyId(decoder, key); },
        [&](object::ObjectPtr& object) { return detail::ReadReference(decoder, object); });
}

} // namespace nolva::net::serialization::serializer
