// The engine-side records of a room server (node), of a room on it as the master server lists it, and of one
// node-room search result, filled from kit models and handed to Blueprint content in arrays. As with the
// room records, a move takes the strings and the model and leaves the source with empty strings and a null
// model, while the property map is copied, so no two records ever share a map.
#pragma once

#include "CoreMinimal.h"
#include "Records/NolvaPropertyMap.h"
#include "UObject/ObjectMacros.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"

#include <memory>

#include "NolvaNodeRecords.generated.h"

namespace nolva::client::ingame::network::data
{
class NodeRoomInfo;
}

// Ids are the low 32 bits of the kit's 64-bit keys.
USTRUCT(BlueprintType)
struct FNolvaNode
{
    GENERATED_BODY()

    FNolvaNode() = default;
    // Null gives the default record. The node's internal properties are not copied.
    explicit FNolvaNode(
        std::shared_ptr<nolva::client::match::node::model::CustomizableMatchServerNode> InModel);

    int32 Id = 0;
    FString Host;
    int32 Port = 0;
    // "TCP", "UDP" or "MULTIPORT".
    FString Protocol;
    int32 Type = 0;
    FNolvaPropertyMap Properties;
    std::shared_ptr<nolva::client::match::node::model::CustomizableMatchServerNode> Model;
};

USTRUCT(BlueprintType)
struct FNolvaNodeRoom
{
    GENERATED_BODY()

    FNolvaNodeRoom() = default;
    // Null gives the default record.
    explicit FNolvaNodeRoom(
        std::shared_ptr<nolva::client::match::node::model::CustomizableMatchServerNodeRoom> InModel);

    int32 Id = 0;
    int32 RoomId = 0;
    int32 Capacity = 0;
    int32 MemberCount = 0;
    bool IsPasswordProtected = false;
    bool IsJoinable = true;
    int32 State = 0;
    FString Name;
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
    std::shared_ptr<nolva::client::match::node::model::CustomizableMatchServerNodeRoom> Model;
};

// One result of a node-room search, and what a join of that room is given.
USTRUCT(BlueprintType)
struct FNolvaNodeRoomInfo
{
    GENERATED_BODY()

    FNolvaNodeRoomInfo() = default;
    explicit FNolvaNodeRoomInfo(const nolva::client::ingame::network::data::NodeRoomInfo& Info);

    FNolvaNode Node;
    FNolvaNodeRoom NodeRoom;
};
