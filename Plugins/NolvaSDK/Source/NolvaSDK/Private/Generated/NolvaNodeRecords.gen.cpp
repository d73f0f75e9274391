// Reflection of NolvaNodeRecords.h, as the engine's header tool would generate it. Model is not reflected.
#include "Records/NolvaNodeRecords.h"

#include "Generated/NolvaRecordReflection.h"

// Registers three record structs that Blueprint can read but not write: a node, a room on a node,
// and a pair holding one of each. The fields share the flag constant NolvaRecordField, and the
// room takes its search keys from the shared helper, so access rules and key names are changed in
// one place for the records that use them.
IMPLEMENT_NOLVA_STRUCT(FNolvaNode, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           using R = FNolvaNode;
                           S.Property(TEXT("Id"), &R::Id, NolvaRecordField);
                           S.Property(TEXT("Host"), &R::Host, NolvaRecordField);
                           S.Property(TEXT("Port"), &R::Port, NolvaRecordField);
                           S.Property(TEXT("Protocol"), &R::Protocol, NolvaRecordField);
                           S.Property(TEXT("Type"), &R::Type, NolvaRecordField);
                           S.Property(TEXT("Properties"), &R::Properties, NolvaRecordField);
                       })

IMPLEMENT_NOLVA_STRUCT(FNolvaNodeRoom, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           using R = FNolvaNodeRoom;
                           // Id and RoomId are two separate fields, and both are exposed; a graph
                           // has to pick the one it means.
                           S.Property(TEXT("Id"), &R::Id, NolvaRecordField);
                           S.Property(TEXT("RoomId"), &R::RoomId, NolvaRecordField);
                           S.Property(TEXT("Capacity"), &R::Capacity, NolvaRecordField);
                           S.Property(TEXT("MemberCount"), &R::MemberCount, NolvaRecordField);
                           // This record exposes just the yes-or-no flag for a password and
                           // registers no password text, whereas FNolvaRoom registers a Password
                           // field.
                           S.Property(TEXT("IsPasswordProtected"), &R::IsPasswordProtected, NolvaRecordField);
                           S.Property(TEXT("IsJoinable"), &R::IsJoinable, NolvaRecordField);
                           S.Property(TEXT("State"), &R::State, NolvaRecordField);
                           S.Property(TEXT("Name"), &R::Name, NolvaRecordField);
                           // Adds Key1 to Key8 and StringKey here, so those nine fields sit
                           // between Name and Properties in registration order.
                           AddSearchKeyProperties<R>(S);
                           S.Property(TEXT("Properties"), &R::Properties, NolvaRecordField);
                       })

IMPLEMENT_NOLVA_STRUCT(FNolvaNodeRoomInfo, "/Script/NolvaSDK",
                       [](auto& S)
                       {
                           // Both fields are whole records, so a graph reaches a value in two
                           // steps, such as Node and then Host.
                           S.Property(TEXT("Node"), &FNolvaNodeRoomInfo::Node, NolvaRecordField);
                           S.Property(TEXT("NodeRoom"), &FNolvaNodeRoomInfo::NodeRoom, NolvaRecordField);
                       })
