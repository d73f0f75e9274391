/*
 * Writes the group's values on either collecting path and then clears the dirty mark.
 */
#include "client/ingame/sync/ManualSyncGroup.h"

#include <typeinfo>

namespace nolva::client::ingame::sync
{

void ManualSyncGroup::Sync(PropertyMap& map)
{
    SyncGroup::Sync(map);
    m_dirty = false;
}

void ManualSyncGroup::SyncChanges(ChangeCollector& collector)
{
    // Only the exact type may skip Sync, which a derived class may override.
    if (typeid(*this) != typeid(ManualSyncGroup))
    {
        SyncGroup::SyncChanges(collector);
        return;
    }
    WriteValues(collector);
    m_dirty = false;
}

} // namespace nolva::client::ingame::sync
