// Reflection of NolvaNetworkId.h, as the engine's header tool would generate it. The number is not reflected:
// Blueprint sees the text only.
#include "Values/NolvaNetworkId.h"

#include "Generated/NolvaRecordReflection.h"

IMPLEMENT_NOLVA_STRUCT(FNolvaNetworkId, "/Script/NolvaSDK",
                       [](auto& S)
                       { S.Property(TEXT("StringId"), &FNolvaNetworkId::StringId, NolvaRecordField); })
