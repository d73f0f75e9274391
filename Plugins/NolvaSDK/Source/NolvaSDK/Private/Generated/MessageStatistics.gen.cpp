// Reflection of MessageStatistics.h, as the engine's header tool would generate it.
#include "Records/MessageStatistics.h"

#include "Generated/NolvaRecordReflection.h"

// Registers the record with reflection by pairing a text name with a member pointer for each of
// its six fields, a name, an id and sent and received figures for count and bytes, and gives them
// the same NolvaRecordField marking.
IMPLEMENT_NOLVA_STRUCT(FMessageStatistics, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           using R = FMessageStatistics;
                           S.Property(TEXT("name"), &R::name, NolvaRecordField);
                           S.Property(TEXT("id"), &R::id, NolvaRecordField);
                           S.Property(TEXT("sentCount"), &R::sentCount, NolvaRecordField);
                           S.Property(TEXT("receivedCount"), &R::receivedCount, NolvaRecordField);
                           S.Property(TEXT("bytesSent"), &R::bytesSent, NolvaRecordField);
                           S.Property(TEXT("bytesReceived"), &R::bytesReceived, NolvaRecordField);
                       })
