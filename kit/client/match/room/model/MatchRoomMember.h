// The member of a match room: its own id, the user behind it, its room and its name.
#pragma once

#include "client/core/UID.h"
#include "client/room/model/RoomMember.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace nolva::client::match::room::model
{

class MatchRoomMember : public client::room::model::RoomMember
{
    NOLVA_OBJECT(MatchRoomMember)

public:
    std::int64_t GetPrimaryKey() const override { return m_primaryKey; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_primaryKey = primaryKey; }
    const std::shared_ptr<core::UID>& GetUid() const override { return m_uid; }
    void SetUid(std::shared_ptr<core::UID> uid) override { m_uid = std::move(uid); }
    std::int64_t GetRoomId() const override { return m_roomId; }
    void SetRoomId(std::int64_t roomId) override { m_roomId = roomId; }

    long long m_primaryKey = 0;
    std::shared_ptr<core::UID> m_uid;
    long long m_roomId = 0;
    std::string m_name;
};

} // namespace nolva::client::match::room::model
