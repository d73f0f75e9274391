// The numbered property map of replicas: property id (signed 32-bit) to value object, in key order. It
// writes as the int-keyed object map does; reading keeps a repeated key's first value, takes a nil in
// place of the map as an empty one and refuses a key outside 32 bits, which is why it is a type of its own.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"
#include "net/object/TypeName.h"
#include "net/serialization/serializer/DynamicSerializerImpl.h"

#include <map>
#include <memory>

namespace nolva::client::replica::model
{

struct NumberedPropertyMap : std::map<int, std::shared_ptr<net::object::Object>>
{
    using Base = std::map<int, std::shared_ptr<net::object::Object>>;
    using Base::Base;
    NumberedPropertyMap() = default;
    NumberedPropertyMap(const Base& entries) : Base(entries) {}
    NumberedPropertyMap(Base&& entries) : Base(std::move(entries)) {}
};

// The first entry at or after `at` whose key is not less than `key`, for walks that visit the keys of
// another map in order: a few steps forward, then a search from the root, so that a walk costs little
// both when the keys are dense and when the map is much larger than the keys visited.
template <class Map, class Iterator>
Iterator SeekKey(Map& map, Iterator at, int key)
{
    constexpr int kSteps = 4;
    for (int step = 0; at != map.end() && at->first < key; ++step, ++at)
    {
        if (step == kSteps)
        {
            return map.lower_bound(key);
        }
    }
    return at;
}

} // namespace nolva::client::replica::model

namespace nolva::net::object
{

NOLVA_PLAIN_TYPE_NAME(client::replica::model::NumberedPropertyMap,
                      "nolva::client::replica::model::NumberedPropertyMap");

} // namespace nolva::net::object

namespace nolva::net::serialization::serializer
{

template <>
class DynamicSerializerImpl<client::replica::model::NumberedPropertyMap> : public DynamicSerializer
{
public:
    bool Serialize(io::Encoder& encoder, const object::MetaClass* metaClass, const void* value) override;
    bool Deserialize(io::Decoder& decoder, const object::MetaClass* metaClass, void*& value) override;
    bool ReadsWideKeyEntries() const override { return true; }
};

} // namespace nolva::net::serialization::serializer
