// Room and member records filled from the kit's match-room models.
#include "Records/NolvaRoomRecords.h"

#include "Records/NolvaRecordFill.h"

#include <utility>

using namespace NolvaRecordFill;

// Copies the model's values at this moment; later changes to the model's plain fields do not reach
// the record. A null model leaves the initial values.
FNolvaRoom::FNolvaRoom(std::shared_ptr<nolva::client::match::room::model::CustomizableMatchRoom> InModel)
{
    if (!InModel)
        return;
    const auto& Room = *InModel;
    // A key with bit 31 set comes out negative: 2147483648 gives -2147483648.
    Id = LowBits(Room.m_primaryKey);
    Capacity = Room.m_capacity;
    MemberCount = Room.m_memberCount;
    IsJoinable = Room.m_isJoinable;
    State = Room.m_state;
    Name = FromUtf8(Room.m_name);
    Password = FromUtf8(Room.m_password);
    FillSearchKeys(Room, *this);
    Properties.Get() = Room.m_properties;
    // The last step, since Room is a reference into the object InModel points to.
    Model = std::move(InModel);
}

FNolvaRoomMember::FNolvaRoomMember(
    std::shared_ptr<nolva::client::match::room::model::CustomizableMatchRoomMember> InModel)
{
    if (!InModel)
        return;
    Id = LowBits(InModel->m_primaryKey);
    RoomId = LowBits(InModel->m_roomId);
    Name = FromUtf8(InModel->m_name);
    Properties.Get() = InModel->m_properties;
    Model = std::move(InModel);
}
