// The movement synchroniser tests' content: fake Blueprint characters with a replicator and a movement
// synchroniser, one per transport. Their synchronisers read the steady clock of MovementTestNow.
#pragma once

#include "CoreMinimal.h"
#include "Replication/NolvaMovementSynchronizer.h"

UCLASS()
class UMovementTestRpcSynchronizer : public UNolvaMovementSynchronizer
{
    GENERATED_BODY()
public:
    UMovementTestRpcSynchronizer();
};

UCLASS()
class UMovementTestPropertiesSynchronizer : public UNolvaMovementSynchronizer
{
    GENERATED_BODY()
public:
    UMovementTestPropertiesSynchronizer();
};

namespace nolva::plugin::test
{

// Nanoseconds of the synchronisers' steady clock.
int64& MovementTestNow();
// "BP_Sprinter_C" (procedure transport) and "BP_Strider_C" (sync properties) over ACharacter.
UClass* SprinterClass();
extern const char* SprinterPath;
UClass* StriderClass();
extern const char* StriderPath;

} // namespace nolva::plugin::test
