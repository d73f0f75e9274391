/*
 * Reads the numbered table of replicated classes from the project's configuration and makes an
 * actor spawner for each class that loads. It also keeps the reverse lookup from class path to
 * type id, which the replicator component uses to find its own type.
 */
#include "Replication/NolvaReplicatorGameTypes.h"

#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "NolvaSDKTables.h"
#include "Replication/NolvaActorSpawner.h"
#include "UObject/Class.h"

DEFINE_LOG_CATEGORY_STATIC(LogNolvaGameTypes, Log, All)

void FNolvaReplicatorGameTypes::Load(UGameInstance* GameInstance)
{
    using namespace NolvaSDKTables;
    const FString File = FConfigCacheIni::NormalizeConfigIniPath(
        FPaths::Combine(FPaths::ProjectConfigDir(), GameTypesFileName));
    int32 Max = 0;
    // If the key cannot be read, Max stays 0 and no ids are loaded.
    if (GConfig != nullptr && GConfig->GetInt(*GameTypesSection, *GameTypesMaxStoredIdKey, Max, File))
    {
        if (Max > MaxReadableTypeId)
            UE_LOG(LogNolvaGameTypes, Warning,
                   TEXT("%s: MaxStoredId %d is above %d; the type ids above %d are not read"), *File, Max,
                   MaxReadableTypeId, MaxReadableTypeId);
        // 64 bits, so that no "MaxStoredId" can make the count wrap.
        const int64 Last = Max < MaxReadableTypeId ? Max : MaxReadableTypeId;
        for (int64 Id = 1; Id <= Last; ++Id)
        {
            const int32 TypeId = static_cast<int32>(Id);
            FString ClassPath;
            // Ids may have gaps: a missing entry, or below a class that fails to load, is skipped
            // and gets no spawner.
            if (!GConfig->GetString(*GameTypesSection, *FString::FromInt(TypeId), ClassPath, File))
                continue;
            auto* Class = static_cast<UClass*>(StaticLoadObject(UClass::StaticClass(), nullptr, *ClassPath,
                                                                nullptr, 0, nullptr, true, nullptr));
            if (!IsValid(Class))
                continue;
            Spawners.emplace(TypeId, std::make_shared<FNolvaActorSpawner>(TypeId, GameInstance, Class));
            // The lowest id wins for a class listed twice. With the same path under 3 and 7, both
            // ids get a spawner, but the lookup by path gives 3.
            if (!TypeIdsByClassPath.Contains(ClassPath))
                TypeIdsByClassPath.Add(ClassPath, TypeId);
        }
    }
    MaxStoredId = Max;
}

// TypeId is left untouched when the path is unknown.
bool FNolvaReplicatorGameTypes::TryGetTypeId(FString ClassPath, int32& TypeId) const
{
    const int32* Found = TypeIdsByClassPath.Find(ClassPath);
    if (Found == nullptr)
        return false;
    TypeId = *Found;
    return true;
}
