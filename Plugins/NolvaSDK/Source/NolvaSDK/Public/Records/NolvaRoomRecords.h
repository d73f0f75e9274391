// The engine-side records of a room and of a room member that the facade hands to Blueprint content, filled
// from the kit's match-room models. A move takes the strings and the model and leaves the source with empty
// strings and a null model; the property map is copied, so every record owns a map of its own. The implicit
// copies and moves do exactly that, member by member.
#pragma once

#include "CoreMinimal.h"
#include "Records/NolvaPropertyMap.h"
#include "UObject/ObjectMacros.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"

#include <memory>

#include "NolvaRoomRecords.generated.h"

// Ids are the low 32 bits of the kit's 64-bit keys.
USTRUCT(BlueprintType)
struct FNolvaRoom
{
    GENERATED_BODY()

    FNolvaRoom() = default;
    // Null gives the default record.
    explicit FNolvaRoom(std::shared_ptr<nolva::client::match::room::model::CustomizableMatchRoom> InModel);

    int32 Id = 0;
    int32 Capacity = 0;
    int32 MemberCount = 0;
    bool IsJoinable = true;
    int32 State = 0;
    FString Name;
    FString Password;
    float Key1 = 0;
    float Key2 = 0;
    float Key3 = 0;
    float Key4 = 0;
    float Key5 = 0;
    float Key6 = 0;
    float Key7 = 0;
    float Key8 = 0;
    FString StringKey;
    FNolvaPropertyMap Properties;
    std::shared_ptr<nolva::client::match::room::model::CustomizableMatchRoom> Model;
};

USTRUCT(BlueprintType)
struct FNolvaRoomMember
{
    GENERATED_BODY()

    FNolvaRoomMember() = default;
    // Null gives the default record. Operations that address a member take its uid from the model.
    explicit FNolvaRoomMember(
        std::shared_ptr<nolva::client::match::room::model::CustomizableMatchRoomMember> InModel);

    int32 Id = 0;
    int32 RoomId = 0;
    FString Name;
    FNolvaPropertyMap Properties;
    std::shared_ptr<nolva::client::match::room::model::CustomizableMatchRoomMember> Model;
};
