// Reflection of NolvaPropertyMap.h, as the engine's header tool would generate it: the map is no reflected
// field.
#include "Records/NolvaPropertyMap.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_STRUCT(FNolvaPropertyMap, "/Script/NolvaSDK")
