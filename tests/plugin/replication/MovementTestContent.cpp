/*
 * Makes two character classes that differ only in their movement synchroniser, and puts both
 * synchronisers on a clock the tests move by hand. Each synchroniser's constructor installs
 * TestClock, which reads the counter behind MovementTestNow. Time is therefore shared by all
 * instances and stands still until a test writes to it.
 */
#include "MovementTestContent.h"

#include "GameFramework/Character.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/Reflection.h"

namespace
{

nolva::net::util::Clock TestClock()
{
    nolva::net::util::Clock Clock;
    // The counter is read at every call, not captured, so a later write is seen by synchronisers
    // that already exist.
    Clock.monotonic = [] { return nolva::plugin::test::MovementTestNow(); };
    return Clock;
}

} // namespace

UMovementTestRpcSynchronizer::UMovementTestRpcSynchronizer()
{
    MovementSyncType = EMovementSyncType::RPC;
    SteadyClock = TestClock();
}

// Unlike the RPC variant, this one leaves MovementSyncType as the base class sets it.
UMovementTestPropertiesSynchronizer::UMovementTestPropertiesSynchronizer() { SteadyClock = TestClock(); }

IMPLEMENT_NOLVA_CLASS(UMovementTestRpcSynchronizer, UNolvaMovementSynchronizer, "/Script/NolvaMovementTest",
                      [](auto&) {})
IMPLEMENT_NOLVA_CLASS(UMovementTestPropertiesSynchronizer, UNolvaMovementSynchronizer,
                      "/Script/NolvaMovementTest", [](auto&) {})

namespace nolva::plugin::test
{

using nolva::platform::engine::FBlueprintClassBuilder;

const char* SprinterPath = "/Game/MovementTest/BP_Sprinter.BP_Sprinter_C";
const char* StriderPath = "/Game/MovementTest/BP_Strider.BP_Strider_C";

int64& MovementTestNow()
{
    // Starts at 0 and keeps its value between tests in the same process.
    static int64 Now = 0;
    return Now;
}

namespace
{

// The synchroniser type is the only part that varies; the replicator is added before it in both
// classes.
template <class Synchronizer>
UClass* CharacterClass(const TCHAR* Name, const char* Path)
{
    FBlueprintClassBuilder Builder(Name, ACharacter::StaticClass(), UTF8_TO_TCHAR(Path));
    Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    Builder.Component<Synchronizer>(TEXT("Movement"));
    return Builder.GetClass();
}

} // namespace

UClass* SprinterClass()
{
    static UClass* Class = CharacterClass<UMovementTestRpcSynchronizer>(TEXT("BP_Sprinter_C"), SprinterPath);
    return Class;
}

UClass* StriderClass()
{
    static UClass* Class =
        CharacterClass<UMovementTestPropertiesSynchronizer>(TEXT("BP_Strider_C"), StriderPath);
    return Class;
}

} // namespace nolva::plugin::test
