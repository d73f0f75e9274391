/*
 * Stores property values under the hash of their name and gathers the ones that differ from a
 * reference map. In both the plain map and the collector the first value written for an id wins.
 * The collector compares while writing and sets equal values aside, so its changes hold only
 * differences, yet TakeAll can still return everything. Begin keeps a pointer to the reference,
 * which must outlive the writes up to End.
 */
#include "client/ingame/sync/PropertyMap.h"

#include "net/object/SuperFastHash.h"

#include <algorithm>
#include <iterator>

namespace nolva::client::ingame::sync
{

std::int32_t GetPropertyId(const std::string& name) { return net::object::SuperFastHash(name); }

void SetProperty(PropertyMap& map, std::int32_t id, std::shared_ptr<net::object::Object> value)
{
    // An id already present keeps its value; two names with the same hash would share one entry.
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
        // The caller's value stays untouched on a miss; a hit may still hand out null.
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
        // With changes {2:a, 5:b} and reference {2:a, 4:c, 5:d}, 2 is erased and 5 stays. A key
        // the reference lacks stays too.
        ref = replica::model::SeekKey(reference, ref, it->first);
        const bool unchanged =
            ref != reference.end() && ref->first == it->first && SameValue(ref->second, it->second);
        it = unchanged ? changes.erase(it) : std::next(it);
    }
}

void ChangeCollector::Begin(const PropertyMap& reference)
{
    End();
    m_reference = &reference;
}

bool ChangeCollector::HoldsUnchanged(std::int32_t id) const
{
    return std::any_of(m_unchanged.begin(), m_unchanged.end(),
                       [id](const auto& entry) { return entry.first == id; });
}

bool ChangeCollector::Holds(std::int32_t id) const { return m_changes.count(id) != 0 || HoldsUnchanged(id); }

void ChangeCollector::Write(std::int32_t id, Value value)
{
    // One search of the changes serves both the first-writer test and the insertion.
    const auto at = m_changes.lower_bound(id);
    // An id set aside as unchanged counts as written; otherwise a later writer's different value
    // would slip in as a change.
    if ((at != m_changes.end() && at->first == id) || HoldsUnchanged(id))
    {
        return;
    }
    // Without a reference every first write is a change.
    if (m_reference != nullptr)
    {
        const auto stored = m_reference->find(id);
        if (stored != m_reference->end() && SameValue(stored->second, value))
        {
            m_unchanged.emplace_back(id, std::move(value));
            return;
        }
    }
    m_changes.emplace_hint(at, id, std::move(value));
}

PropertyMap ChangeCollector::TakeAll()
{
    PropertyMap all = std::move(m_changes);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    m_changes.clear();
    for (auto& [id, value] : m_unchanged)
    {
        // Write never puts an id in both stores, so no value is lost here.
        all.emplace(id, std::move(value));
    }
    m_unchanged.clear();
    return all;
}

void ChangeCollector::End()
{
    m_changes.clear();
    m_unchanged.clear();
    m_reference = nullptr;
}

} // namespace nolva::client::ingame::sync
