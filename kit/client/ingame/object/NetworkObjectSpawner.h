// Makes the local copies of one kind of network object when replicas owned by other members arrive; the
// engine side implements one per replicated actor class.
#pragma once

#include "client/ingame/object/NetworkObject.h"

#include <memory>

namespace nolva::client::ingame::object
{

// Game thread only.
class NetworkObjectSpawner : public std::enable_shared_from_this<NetworkObjectSpawner>
{
public:
    virtual ~NetworkObjectSpawner() = default;
    // A copy ready to show at once; null on failure.
    virtual std::shared_ptr<NetworkObject> CreateInstance() = 0;
    // A copy whose completion waits for CompleteInstance; null on failure. It has no engine side until then,
    // yet it takes the replica's properties and is told OnSyncBegin when its replica attaches, uninitialised,
    // and again when completed: its OnSyncBegin and groups must do nothing while it has no engine side.
    virtual std::shared_ptr<NetworkObject> CreateDeferredInstance() = 0;
    // Completes a deferred copy and ends with its InitializeFromReplica.
    virtual void CompleteInstance(std::shared_ptr<NetworkObject> object) = 0;
};

} // namespace nolva::client::ingame::object
