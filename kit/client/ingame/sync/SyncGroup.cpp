/*
 * Moves values between a group's properties and property maps; writing and reading both take their
 * key from KeyOf, so a value stored by Sync is found again by Apply.
 */
#include "client/ingame/sync/SyncGroup.h"

namespace nolva::client::ingame::sync
{

std::int32_t SyncGroup::KeyOf(const SyncProperty& property)
{
    const std::int32_t id = property.GetId();
    return id != 0 ? id : GetPropertyId(property.GetName());
}

void SyncGroup::Sync(PropertyMap& map)
{
    for (const auto& property : m_properties)
    {
        SetProperty(map, KeyOf(*property), property->GetValue());
    }
}

void SyncGroup::SyncChanges(ChangeCollector& collector)
{
    // Starting empty lets Sync settle repeated keys within this group first; Write then drops
    // those the collector already holds from earlier writers.
    PropertyMap own;
    Sync(own);
    for (auto& [id, value] : own)
    {
        collector.Write(id, std::move(value));
    }
}

void SyncGroup::WriteValues(ChangeCollector& collector) const
{
    for (const auto& property : m_properties)
    {
        collector.Write(KeyOf(*property), property->GetValue());
    }
}

bool SyncGroup::Apply(const PropertyMap& map)
{
    bool found = false;
    for (const auto& property : m_properties)
    {
        std::shared_ptr<net::object::Object> value;
        // The map is not consumed, so two properties sharing a key both receive the value.
        if (FindProperty(map, KeyOf(*property), value) && value != nullptr)
        {
            property->SetValue(std::move(value));
            found = true;
        }
    }
    return found;
}

void SyncGroup::AddProperty(std::shared_ptr<SyncProperty> property)
{
    m_properties.push_back(std::move(property));
}

} // namespace nolva::client::ingame::sync
