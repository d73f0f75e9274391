// The engine-side records of a room and of a room member that the facade hands to Blueprint content, filled
// from kit models. A move takes the strings and the model and leaves the source with empty strings and a null
// model; the property map is copied, so every record owns a map of its own. The implicit copies and moves
// do exactly that, member by member.
#pragma once

#include "CoreMinimal.h"
#include "Records/NolvaPropertyMap.h"
#include "client/room/model/Room.h"
#include "client/room/model/RoomMember.h"

#include <memory>

struct FNolvaRoom
{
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
    std::shared_ptr<nolva::client::room::model::Room> Model;
};

struct FNolvaRoomMember
{
    int32 Id = 0;
    int32 RoomId = 0;
    FString Name;
    FNolvaPropertyMap Properties;
    std::shared_ptr<nolva::client::room::model::RoomMember> Model;
};
