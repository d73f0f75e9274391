// A bundle of sync properties of one network object that is written into and read from property maps
// together; the derived groups decide when it is due to be sent.
#pragma once

#include "client/ingame/sync/PropertyMap.h"
#include "client/ingame/sync/SyncProperty.h"

#include <memory>
#include <vector>

namespace nolva::client::ingame::sync
{

// Game thread only. Held by shared pointers (the network object's and its maker's).
class SyncGroup
{
public:
    virtual ~SyncGroup() = default;
    virtual bool ShouldSync() const = 0;
    virtual bool ShouldApply() const = 0;
    // Writes each property's value under its key; a key already in the map keeps its value.
    virtual void Sync(PropertyMap& map);
    // Hands each property the value under its key. A null value (a nil from the wire) is skipped and does not
    // count as found. True when at least one property found a value.
    virtual bool Apply(const PropertyMap& map);
    // After the others, so that their slots stay where they were. Sync into a collector, with Sync's
    // effects. This base runs the group's own Sync on a map of its own and hands the entries over, so a
    // group that overrides Sync keeps what it does; the kit's groups write straight into the collector.
    virtual void SyncChanges(ChangeCollector& collector);

    // No check for duplicates or nulls: the caller's list is kept as given.
    void AddProperty(std::shared_ptr<SyncProperty> property);
    const std::vector<std::shared_ptr<SyncProperty>>& GetProperties() const { return m_properties; }

    // The property's own id, else the id of its name.
    static std::int32_t KeyOf(const SyncProperty& property);

protected:
    // Sync's writes, into a collector.
    void WriteValues(ChangeCollector& collector) const;

    std::vector<std::shared_ptr<SyncProperty>> m_properties;
};

} // namespace nolva::client::ingame::sync
