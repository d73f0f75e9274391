// Reflection of NolvaErrorCategory.h, as the engine's header tool would generate it.
#include "NolvaErrorCategory.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_ENUM(
    ENolvaErrorCategory, "/Script/NolvaSDK",
    {{TEXT("NolvaNet"), 0}, {TEXT("NolvaClient"), 1}, {TEXT("External"), 2}, {TEXT("NolvaUESDK"), 3}})
