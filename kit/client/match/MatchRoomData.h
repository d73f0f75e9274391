// The room state of a match-room client: the room data of the room client, with typed access to the
// current match room and the client's own match-room member.
#pragma once

#include "client/match/room/model/MatchRoom.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "client/room/RoomData.h"
#include "net/object/MetaClass.h"

#include <memory>
#include <utility>

namespace nolva::client::match
{

class MatchRoomData : public client::room::RoomData
{
public:
    // Null when there is none or the held object is of another class.
    virtual std::shared_ptr<room::model::MatchRoom> GetMatchRoom() const = 0;
    virtual void SetMatchRoom(const std::shared_ptr<room::model::MatchRoom>& room) = 0;
    virtual std::shared_ptr<room::model::MatchRoomMember> GetJoinedMatchRoomMember() const = 0;
    virtual void SetJoinedMatchRoomMember(const std::shared_ptr<room::model::MatchRoomMember>& member) = 0;
};

// Forwards the room data operations to a DefaultRoomData it holds by value; the typed getters cast with a
// class check, so a room of another class reads as none rather than as a wrong pointer.
class DefaultMatchRoomData : public MatchRoomData
{
public:
    std::shared_ptr<client::room::model::Room> GetRoom() const override { return m_data.GetRoom(); }
    void SetRoom(std::shared_ptr<client::room::model::Room> room) override
    {
        m_data.SetRoom(std::move(room));
    }
    std::shared_ptr<client::room::model::RoomMember> GetJoinedMember() const override
    {
        return m_data.GetJoinedMember();
    }
    void SetJoinedMember(std::shared_ptr<client::room::model::RoomMember> member) override
    {
        m_data.SetJoinedMember(std::move(member));
    }
    const client::room::MemberMap& GetMembers() const override { return m_data.GetMembers(); }
    client::room::MemberMap& GetMembers() override { return m_data.GetMembers(); }
    void SetMembers(const client::room::MemberMap& members) override { m_data.SetMembers(members); }

    std::shared_ptr<room::model::MatchRoom> GetMatchRoom() const override
    {
        return As<room::model::MatchRoom>(GetRoom());
    }
    void SetMatchRoom(const std::shared_ptr<room::model::MatchRoom>& room) override { SetRoom(room); }
    std::shared_ptr<room::model::MatchRoomMember> GetJoinedMatchRoomMember() const override
    {
        return As<room::model::MatchRoomMember>(GetJoinedMember());
    }
    void SetJoinedMatchRoomMember(const std::shared_ptr<room::model::MatchRoomMember>& member) override
    {
        SetJoinedMember(member);
    }

private:
    // The class check of the object model: read on every relayed call, where a dynamic cast's name
    // comparisons cost as much as the call itself.
    template <class T, class From>
    static std::shared_ptr<T> As(std::shared_ptr<From> object)
    {
        if (object == nullptr || !object->IsInstanceOf(net::object::MetaClassT<T>::GetInstance()))
        {
            return nullptr;
        }
        return std::static_pointer_cast<T>(std::move(object));
    }

    client::room::DefaultRoomData m_data;
};

} // namespace nolva::client::match
