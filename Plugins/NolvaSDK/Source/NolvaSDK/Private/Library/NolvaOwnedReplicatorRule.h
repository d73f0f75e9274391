// Whether a Blueprint call may open a connection or join a room for its world context: an actor that stands
// for another member's object (its replicator component is not the owner) may not.
#pragma once

class UObject;

// Until actors carry replicator components every context may proceed.
inline bool MayOpenConnectionsFor(const UObject* WorldContextObject)
{
    (void)WorldContextObject;
    return true;
}
