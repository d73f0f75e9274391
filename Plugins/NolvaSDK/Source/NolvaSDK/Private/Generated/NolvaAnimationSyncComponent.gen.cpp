// Reflection of NolvaAnimationSyncComponent.h, as the engine's header tool would generate it.
#include "Replication/NolvaAnimationSyncComponent.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(UNolvaAnimationSyncComponent, UActorComponent, "/Script/NolvaSDK")
