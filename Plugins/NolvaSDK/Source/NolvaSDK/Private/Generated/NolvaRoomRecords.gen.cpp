// Reflection of NolvaRoomRecords.h, as the engine's header tool would generate it. Model is not reflected.
#include "Records/NolvaRoomRecords.h"

#include "Generated/NolvaRecordReflection.h"

// Registers the room and room-member records, whose fields Blueprint can read but not write. The
// room takes its search keys from the same helper as the node room, which keeps the key names
// identical in both.
IMPLEMENT_NOLVA_STRUCT(FNolvaRoom, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           using R = FNolvaRoom;
                           S.Property(TEXT("Id"), &R::Id, NolvaRecordField);
                           S.Property(TEXT("Capacity"), &R::Capacity, NolvaRecordField);
                           S.Property(TEXT("MemberCount"), &R::MemberCount, NolvaRecordField);
                           S.Property(TEXT("IsJoinable"), &R::IsJoinable, NolvaRecordField);
                           S.Property(TEXT("State"), &R::State, NolvaRecordField);
                           S.Property(TEXT("Name"), &R::Name, NolvaRecordField);
                           // The password text itself is readable by any graph that holds this
                           // record, so take care when printing or passing on a whole room.
                           S.Property(TEXT("Password"), &R::Password, NolvaRecordField);
                           // The nine key fields land between Password and Properties.
                           AddSearchKeyProperties<R>(S);
                           S.Property(TEXT("Properties"), &R::Properties, NolvaRecordField);
                       })

IMPLEMENT_NOLVA_STRUCT(FNolvaRoomMember, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           using R = FNolvaRoomMember;
                           // A member has its own Id next to RoomId, and no search keys are
                           // registered for it.
                           S.Property(TEXT("Id"), &R::Id, NolvaRecordField);
                           S.Property(TEXT("RoomId"), &R::RoomId, NolvaRecordField);
                           S.Property(TEXT("Name"), &R::Name, NolvaRecordField);
                           S.Property(TEXT("Properties"), &R::Properties, NolvaRecordField);
                       })
