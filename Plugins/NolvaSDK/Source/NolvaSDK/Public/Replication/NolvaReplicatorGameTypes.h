// The table of replicated actor types: type id to spawner, class path to type id, read once from the
// project's "DefaultGameNolvaTypes.ini" when the facade initialises. Type ids travel on the wire, so every
// member of a room must read the same file.
//
// The file: section "Nolva.Replicator.GameTypes", key "MaxStoredId" (the highest id to look for), then one
// key per id ("1", "2", ...) whose value is the class path as UObject::GetPathName gives it
// ("/Game/Avatars/BP_Avatar.BP_Avatar_C"). Missing ids leave gaps; a path that does not load gets no spawner;
// nothing of either is reported. No file, section or "MaxStoredId" leaves the table empty, which is a valid
// start: the network runs with no replicated actor types. Game thread only.
#pragma once

#include "CoreMinimal.h"

#include <map>
#include <memory>

class UGameInstance;
class FNolvaActorSpawner;

class FNolvaReplicatorGameTypes
{
public:
    // The highest type id read, in type ids. A "MaxStoredId" above it reads ids up to it only, with one
    // warning naming both numbers, so that a wild number in the file costs no more than this many lookups.
    static constexpr int32 MaxReadableTypeId = 65535;

    // Fills the table from the settings file (through GConfig, which reads the file on first use); the
    // spawners make their actors in the game instance's world.
    void Load(UGameInstance* GameInstance);
    // True and the type id when the class path is in the table (ignoring case); false leaves TypeId alone.
    bool TryGetTypeId(FString ClassPath, int32& TypeId) const;

    // The value read for "MaxStoredId" (0 when missing), before any limit.
    int32 MaxStoredId = 0;
    // Ascending type id.
    std::map<int32, std::shared_ptr<FNolvaActorSpawner>> Spawners;
    // As written in the file; the first id of a path keeps it.
    TMap<FString, int32> TypeIdsByClassPath;
};
