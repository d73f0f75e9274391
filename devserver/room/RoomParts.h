// What the room service's source files share: the model classes, the answers and refusals,
// and the property rules that a create, a join and a set apply alike. Internal to the devserver.
#pragma once

#include "client/core/error/StandardErrorCode.h"
#include "client/core/util/PropertyMap.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/error/RoomErrorCode.h"
#include "devserver/Answers.h"
#include "devserver/room/RoomServiceConfig.h"
#include "devserver/store/RecordCopy.h"
#include "devserver/store/StoreError.h"
#include "net/object/MetaClassT.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace nolva::devserver::room_parts
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace room_message = client::room::message;
namespace match_message = client::match::room::message;
using client::room::error::RoomErrorCode;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;
using RoomModel = client::match::room::model::CustomizableMatchRoom;
using MemberModel = client::match::room::model::CustomizableMatchRoomMember;
using store::Fail;
using store::StoreError;

inline const MetaClass* RoomClass() { return MetaClassT<RoomModel>::GetInstance(); }
inline const MetaClass* MemberClass() { return MetaClassT<MemberModel>::GetInstance(); }

// A copy through the object stream, sharing nothing with the stored model.
template <class T>
std::shared_ptr<T> CopyOf(const T& model)
{
    return std::dynamic_pointer_cast<T>(store::CopyRecord(model));
}

// The room as the properties leave it. newPassword: unchanged when empty, "" for none.
StoreError ChangedRoom(const RoomModel& current, const client::core::util::PropertyMap& properties,
                       std::size_t memberCount, const RoomServiceConfig& config,
                       std::shared_ptr<RoomModel>& changed, std::optional<std::string>& newPassword);
StoreError ChangedMember(const MemberModel& current, const client::core::util::PropertyMap& properties,
                         const RoomServiceConfig& config, std::shared_ptr<MemberModel>& changed);

} // namespace nolva::devserver::room_parts
