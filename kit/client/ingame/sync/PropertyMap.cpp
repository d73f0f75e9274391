#include "client/ingame/sync/PropertyMap.h"

#include "net/object/SuperFastHash.h"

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

void RemoveUnchangedProperties(PropertyMap& changes, const PropertyMap& reference)
{
    for (auto it = changes.begin(); it != changes.end();)
    {
        const auto ref = reference.find(it->first);
        bool unchanged = false;
        if (ref != reference.end())
        {
            const bool bothNull = ref->second == nullptr && it->second == nullptr;
            const bool bothSet = ref->second != nullptr && it->second != nullptr;
            unchanged = bothNull || (bothSet && ref->second->Compare(*it->second) == 0);
        }
        it = unchanged ? changes.erase(it) : std::next(it);
    }
}

} // namespace nolva::client::ingame::sync
