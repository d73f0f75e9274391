/*
 * Writes and reads the numbered property map through shared entry helpers, supplying only how a
 * key or a value object is handled.
 */
#include "client/replica/model/NumberedPropertyMap.h"

namespace nolva::net::serialization::serializer
{

using Map = client::replica::model::NumberedPropertyMap;

bool DynamicSerializerImpl<Map>::Serialize(io::Encoder& encoder, const object::MetaClass*, const void* value)
{
    return detail::WriteEntries(
        encoder, detail::Source<Map>(value), [&](const int& key) { return detail::WriteKey(encoder, key); },
        [&](const object::ObjectPtr& object) { return detail::WriteReference(encoder, object); });
}

bool DynamicSerializerImpl<Map>::Deserialize(io::Decoder& decoder, const object::MetaClass*, void*& value)
{
    // Keys are read by the helper itself, which takes the plain std::map base; 2147483648, one
    // past the largest int, is refused rather than wrapped.
    return detail::ReadWideKeyEntries(decoder, static_cast<Map::Base&>(detail::Target<Map>(value)),
                                      [&](object::ObjectPtr& object)
                                      { return detail::ReadReference(decoder, object); });
}

} // namespace nolva::net::serialization::serializer
