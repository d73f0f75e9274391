// Reflection of NolvaRpcContext.h, as the engine's header tool would generate it.
#include "Records/NolvaRpcContext.h"

#include "nolva/platform/engine/Reflection.h"

// Registers the struct under its script package and ties each field's name to its member pointer.
// The flags let Blueprint graphs read both fields but not set them. Renaming a member means
// changing both halves of its pair.
IMPLEMENT_NOLVA_STRUCT(FNolvaRpcContext, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           S.Property(TEXT("SenderMemberId"), &FNolvaRpcContext::SenderMemberId,
                                      CPF_BlueprintVisible | CPF_BlueprintReadOnly);
                           S.Property(TEXT("RoomId"), &FNolvaRpcContext::RoomId,
                                      CPF_BlueprintVisible | CPF_BlueprintReadOnly);
                       })
