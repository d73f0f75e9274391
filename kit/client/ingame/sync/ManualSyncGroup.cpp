#include "client/ingame/sync/ManualSyncGroup.h"

namespace nolva::client::ingame::sync
{

void ManualSyncGroup::Sync(PropertyMap& map)
{
    SyncGroup::Sync(map);
    m_dirty = false;
}

} // namespace nolva::client::ingame::sync
