// Reflection of NolvaHandles.h, as the engine's header tool would generate it: the handles have no reflected
// fields.
#include "Records/NolvaHandles.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_STRUCT(FNolvaRelayArg, "/Script/NolvaSDK")
IMPLEMENT_NOLVA_STRUCT(FNolvaCondition, "/Script/NolvaSDK")
IMPLEMENT_NOLVA_STRUCT(FNolvaOrder, "/Script/NolvaSDK")
