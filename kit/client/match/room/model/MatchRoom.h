// The room of the match service: capacity, member count, owner, an optional password and a joinable flag,
// the fields that the joinable search and the room server's checks read.
#pragma once

#include "client/core/UID.h"
#include "client/room/model/Room.h"
#include "net/object/WrapperObjectImpl.h"

#include <cstdint>
#include <memory>

namespace nolva::client::match::room::model
{

class MatchRoom : public client::room::model::Room
{
    NOLVA_OBJECT(MatchRoom)

public:
    std::int64_t GetPrimaryKey() const override { return m_primaryKey; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_primaryKey = primaryKey; }

    long long m_primaryKey = 0;
    std::shared_ptr<core::UID> m_ownerUid;
    // Null travels as nil.
    std::shared_ptr<net::object::StringObject> m_name;
    std::int32_t m_capacity = 0;
    std::int32_t m_memberCount = 0;
    // Null when the room has none; a room server never sends one back.
    std::shared_ptr<net::object::StringObject> m_password;
    std::int32_t m_state = 0;
    bool m_isJoinable = false;
};

} // namespace nolva::client::match::room::model
