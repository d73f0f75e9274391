#include "client/ingame/sync/PropertyMap.h"

#include "net/object/SuperFastHash.h"

#include <iterator>

namespace nolva::client::ingame::sync
{

std::int32_t GetPropertyId(const std::string& name) { return net::object::SuperFastHash(name); }

void SetProperty(PropertyMap& map, std::int32_t id, std::shared_ptr<net::object::Object> value)
{
    map.try_emplace(id, std::move(value));
}

void SetPropertyByName(PropertyMap& map, const std::string& name, std::shared_ptr<net::object::Object> value)
{
    SetProperty(map, GetPropertyId(name), std::move(value));
}

bool FindProperty(const PropertyMap& map, std::int32_t id, std::shared_ptr<net::object::Object>& value)
{
    const auto it = map.find(id);
    if (it == map.end())
    {
        return false;
    }
    value = it->second;
    return true;
}

bool FindPropertyByName(const PropertyMap& map, const std::string& name,
                        std::shared_ptr<net::object::Object>& value)
{
    return FindProperty(map, GetPropertyId(name), value);
}

namespace
{

// A map read from the wire may hold nulls; Compare never sees one.
bool SameValue(const std::shared_ptr<net::object::Object>& stored,
               const std::shared_ptr<net::object::Object>& value)
{
    if (stored == nullptr || value == nullptr)
    {
        return stored == nullptr && value == nullptr;
    }
    return stored->Compare(*value) == 0;
}

} // namespace

void RemoveUnchangedProperties(PropertyMap& changes, const PropertyMap& reference)
{
    // Both maps are in key order: one walk along the reference meets every key of the changes.
    auto ref = reference.begin();
    for (auto it = changes.begin(); it != changes.end();)
    {
        ref = replica::model::SeekKey(reference, ref, it->first);
        const bool unchanged =
            ref != reference.end() && ref->first == it->first && SameValue(ref->second, it->second);
        it = unchanged ? changes.erase(it) : std::next(it);
    }
}

} // namespace nolva::client::ingame::sync
