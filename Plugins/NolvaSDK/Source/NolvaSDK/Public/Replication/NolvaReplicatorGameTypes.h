// The table of replicated actor types: type id to spawner, class path to type id. The facade makes one at
// each initialisation. Until the types are read from the settings file the table stays empty, and an empty
// table is a valid start: the network runs with no replicated actor types.
#pragma once

#include "CoreMinimal.h"

class UClass;

class FNolvaReplicatorGameTypes
{
public:
    // The actor class of every spawner, in ascending type id.
    TArray<UClass*> GetSpawnerClasses() const { return {}; }
};
