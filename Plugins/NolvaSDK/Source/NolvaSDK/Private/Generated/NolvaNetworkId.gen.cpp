// Reflection of NolvaNetworkId.h, as the engine's header tool would generate it: Blueprint sees the text
// only.
#include "Values/NolvaNetworkId.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_STRUCT(FNolvaNetworkId, "/Script/NolvaSDK",
                       [](auto& S) {
                           S.Property(TEXT("StringId"), &FNolvaNetworkId::StringId,
                                      CPF_BlueprintVisible | CPF_BlueprintReadOnly);
                       })
