// Reflection of NolvaRpcContext.h, as the engine's header tool would generate it.
#include "Records/NolvaRpcContext.h"

#include "Generated/NolvaRecordReflection.h"

IMPLEMENT_NOLVA_STRUCT(FNolvaRpcContext, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           S.Property(TEXT("SenderMemberId"), &FNolvaRpcContext::SenderMemberId,
                                      NolvaRecordField);
                           S.Property(TEXT("RoomId"), &FNolvaRpcContext::RoomId, NolvaRecordField);
                       })
