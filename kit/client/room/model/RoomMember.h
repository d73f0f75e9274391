// Abstract base of the room-member models: a member is one user's place in one room, keyed in the room
// clients' member maps by its user id.
#pragma once

#include "client/core/UID.h"
#include "client/core/model/Model.h"

#include <cstdint>
#include <memory>

namespace nolva::client::room::model
{

class RoomMember : public core::model::Model
{
    NOLVA_OBJECT(RoomMember)

public:
    virtual const std::shared_ptr<core::UID>& GetUid() const = 0;
    virtual void SetUid(std::shared_ptr<core::UID> uid) = 0;
    virtual std::int64_t GetRoomId() const = 0;
    virtual void SetRoomId(std::int64_t roomId) = 0;
};

} // namespace nolva::client::room::model
