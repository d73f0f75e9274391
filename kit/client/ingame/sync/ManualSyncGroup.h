// A sync group that falls due when its owner marks it dirty, for values whose sender decides itself when
// they should go (the movement synchroniser's send period).
#pragma once

#include "client/ingame/sync/SyncGroup.h"

namespace nolva::client::ingame::sync
{

class ManualSyncGroup : public SyncGroup
{
public:
    bool ShouldSync() const override { return m_dirty; }
    bool ShouldApply() const override { return true; }
    // Clears the mark, also when the group was collected regardless of it.
    void Sync(PropertyMap& map) override;
    // Straight into the collector; a class derived from this one goes through its Sync.
    void SyncChanges(ChangeCollector& collector) override;

    // Set by the owner; several marks before one Sync make one send.
    bool m_dirty = false;
};

} // namespace nolva::client::ingame::sync
