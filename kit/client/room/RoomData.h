// The client-side picture of the one room a room client is in: the room, the client's own member and the
// map of every member by user id. The interface lets a client keep its own picture (the match client's
// typed one) while the room client's code reaches it only through these operations.
#pragma once

#include "client/core/UID.h"
#include "client/room/model/Room.h"
#include "client/room/model/RoomMember.h"

#include <map>
#include <memory>

namespace nolva::client::room
{

// Orders user ids by their content (Object::Compare), so that two decoded ids of one user name one entry.
// Both must be non-null: the clients never store a member without a uid.
struct UidLess
{
    bool operator()(const std::shared_ptr<core::UID>& a, const std::shared_ptr<core::UID>& b) const
    {
        return a->Compare(*b) < 0;
    }
};

using MemberMap = std::map<std::shared_ptr<core::UID>, std::shared_ptr<model::RoomMember>, UidLess>;

class RoomData
{
public:
    virtual ~RoomData() = default;
    virtual std::shared_ptr<model::Room> GetRoom() const = 0;
    virtual void SetRoom(std::shared_ptr<model::Room> room) = 0;
    virtual std::shared_ptr<model::RoomMember> GetJoinedMember() const = 0;
    virtual void SetJoinedMember(std::shared_ptr<model::RoomMember> member) = 0;
    virtual const MemberMap& GetMembers() const = 0;
    virtual MemberMap& GetMembers() = 0;
    // Copies the map; given the held map itself, does nothing.
    virtual void SetMembers(const MemberMap& members) = 0;
};

class DefaultRoomData : public RoomData
{
public:
    std::shared_ptr<model::Room> GetRoom() const override { return m_room; }
    void SetRoom(std::shared_ptr<model::Room> room) override { m_room = std::move(room); }
    std::shared_ptr<model::RoomMember> GetJoinedMember() const override { return m_joinedMember; }
    void SetJoinedMember(std::shared_ptr<model::RoomMember> member) override
    {
        m_joinedMember = std::move(member);
    }
    const MemberMap& GetMembers() const override { return m_members; }
    MemberMap& GetMembers() override { return m_members; }
    void SetMembers(const MemberMap& members) override
    {
        if (&members != &m_members)
        {
            m_members = members;
        }
    }

private:
    std::shared_ptr<model::Room> m_room;
    std::shared_ptr<model::RoomMember> m_joinedMember;
    MemberMap m_members;
};

} // namespace nolva::client::room
