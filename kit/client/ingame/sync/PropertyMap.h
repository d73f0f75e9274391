// The property map of network objects (property id to value, ascending) and the functions that the sync
// groups and the network object manager use on it.
#pragma once

#include "client/replica/model/NumberedPropertyMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolva::client::ingame::sync
{

// The replicas' own map type, so that collected maps go into requests without a copy of another kind.
using PropertyMap = replica::model::NumberedPropertyMap;

// The class-id hash of the name; the empty name gives 0.
std::int32_t GetPropertyId(const std::string& name);
// Inserts only when the id is absent: the first writer of a key wins.
void SetProperty(PropertyMap& map, std::int32_t id, std::shared_ptr<net::object::Object> value);
void SetPropertyByName(PropertyMap& map, const std::string& name, std::shared_ptr<net::object::Object> value);
// The out pointer is left as it was when the id is absent.
bool FindProperty(const PropertyMap& map, std::int32_t id, std::shared_ptr<net::object::Object>& value);
bool FindPropertyByName(const PropertyMap& map, const std::string& name,
                        std::shared_ptr<net::object::Object>& value);
// Drops from `changes` every entry that `reference` holds at an equal value. A map read from the wire may
// hold nulls: null against null is unchanged, null against a value is a change, and Compare never sees a
// null.
void RemoveUnchangedProperties(PropertyMap& changes, const PropertyMap& reference);

// One update's collection, compared with the stored values as it goes: what differs lands in a map, what
// is unchanged waits in a buffer that keeps its capacity between updates, so an object whose values all
// stand still builds and frees no map node. The same rules as collecting into a map and then
// RemoveUnchangedProperties: the first writer of a key wins, nulls compare as there.
class ChangeCollector
{
public:
    using Value = std::shared_ptr<net::object::Object>;

    // The reference must outlive the collection; the entries of the last one are dropped.
    void Begin(const PropertyMap& reference);
    // Ignored when the key was written before, changed or not.
    void Write(std::int32_t id, Value value);
    bool Holds(std::int32_t id) const;
    PropertyMap& Changes() { return m_changes; }
    // Every entry written, for a caller whose reference was replaced while it collected.
    PropertyMap TakeAll();
    // Releases the values, keeps the buffer.
    void End();

private:
    bool HoldsUnchanged(std::int32_t id) const;

    const PropertyMap* m_reference = nullptr;
    PropertyMap m_changes;
    std::vector<std::pair<std::int32_t, Value>> m_unchanged;
};

} // namespace nolva::client::ingame::sync
