// What the room and match-room tests share: the registration, the room and member models the in-game
// client uses with their bytes, user ids, and the object headers of the room messages.
#pragma once

#include "support/ClientWireBytes.h"

#include "client/core/UserUID.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::client::room::test
{

using namespace nolva::test;
using match::room::model::CustomizableMatchRoom;
using match::room::model::CustomizableMatchRoomMember;

inline const net::object::MetaClass* RoomClass()
{
    return net::object::MetaClassT<CustomizableMatchRoom>::GetInstance();
}
inline const net::object::MetaClass* MemberClass()
{
    return net::object::MetaClassT<CustomizableMatchRoomMember>::GetInstance();
}

inline std::string Byte(std::uint32_t value) { return ToHex({static_cast<std::uint8_t>(value)}); }

// An integer in the shortest MessagePack form, as the encoder writes it.
inline std::string IntHex(std::int64_t v)
{
    auto big = [](std::uint64_t u, int bytes)
    {
        std::string hex;
        for (int i = bytes - 1; i >= 0; --i)
        {
            hex += " " + Byte(static_cast<std::uint32_t>((u >> (8 * i)) & 0xff));
        }
        return hex;
    };
    const auto u = static_cast<std::uint64_t>(v);
    if (v >= 0)
    {
        if (v < 128)
            return Byte(static_cast<std::uint32_t>(v));
        if (v < 256)
            return "cc" + big(u, 1);
        if (v < 65536)
            return "cd" + big(u, 2);
        if (v < (1LL << 32))
            return "ce" + big(u, 4);
        return "cf" + big(u, 8);
    }
    if (v >= -32)
        return Byte(static_cast<std::uint32_t>(v) & 0xff);
    if (v >= -128)
        return "d0" + big(u, 1);
    if (v >= -32768)
        return "d1" + big(u, 2);
    if (v >= -(1LL << 31))
        return "d2" + big(u, 4);
    return "d3" + big(u, 8);
}

// The header of a plain object of class T with `count` values (count below 16).
template <class T>
std::string Head(std::uint32_t count)
{
    return "d6 0f " + IdHexOf<T>() + " " + Byte(0x90 + count);
}

// The header of a generic object of class T with one type parameter and `count` values.
template <class T>
std::string GenericHead(const net::object::MetaClass* parameter, std::uint32_t count)
{
    return "d6 15 " + IdHexOf<T>() + " 91 " + IntHex(parameter->GetClassId()) + " " + Byte(0x90 + count);
}

inline std::shared_ptr<core::UserUID> User(std::uint8_t id)
{
    return std::make_shared<core::UserUID>(std::vector<std::uint8_t>{id});
}
inline std::string UserHex(std::uint8_t id) { return Head<core::UserUID>(1) + " c4 01 " + Byte(id); }

inline std::shared_ptr<net::object::StringObject> Text(const std::string& text)
{
    return std::make_shared<net::object::StringObject>(text);
}
// A short text as a string object.
inline std::string TextHex(const std::string& text)
{
    std::string hex = "d6 0d ff ff ff f1 " + Byte(0xa0 + static_cast<std::uint32_t>(text.size()));
    for (const char c : text)
    {
        hex += " " + Byte(static_cast<std::uint8_t>(c));
    }
    return hex;
}
// A short text as a plain string.
inline std::string PlainHex(const std::string& text) { return TextHex(text).substr(18); }

constexpr const char* kZeroDouble = "cb 00 00 00 00 00 00 00 00";

// A room of the in-game client's class: id below 128, owner, name, capacity 8, one member, joinable.
inline std::shared_ptr<CustomizableMatchRoom> MakeRoom(std::int64_t id, std::uint8_t owner = 1,
                                                       const std::string& name = "r")
{
    auto room = std::make_shared<CustomizableMatchRoom>();
    room->m_primaryKey = id;
    room->m_ownerUid = User(owner);
    room->m_name = Text(name);
    room->m_capacity = 8;
    room->m_memberCount = 1;
    room->m_isJoinable = true;
    return room;
}

inline std::string RoomHex(std::int64_t id, std::uint8_t owner = 1, const std::string& name = "r")
{
    std::string hex = "d6 0f " + IdHexOf<CustomizableMatchRoom>() + " dc 00 12 08 c3 01 " + TextHex(name) +
                      " " + UserHex(owner) + " c0 " + Byte(static_cast<std::uint32_t>(id)) + " 00";
    for (int i = 0; i < 8; ++i)
    {
        hex += std::string(" ") + kZeroDouble;
    }
    return hex + " 80 a0";
}

// A member of the in-game client's class: id below 128, user, room id below 128, name.
inline std::shared_ptr<CustomizableMatchRoomMember>
MakeMember(std::int64_t id, std::uint8_t uid, std::int64_t roomId, const std::string& name = "m")
{
    auto member = std::make_shared<CustomizableMatchRoomMember>();
    member->m_primaryKey = id;
    member->m_uid = User(uid);
    member->m_roomId = roomId;
    member->m_name = name;
    return member;
}

inline std::string MemberHex(std::int64_t id, std::uint8_t uid, std::int64_t roomId,
                             const std::string& name = "m")
{
    return Head<CustomizableMatchRoomMember>(5) + " " + PlainHex(name) + " " +
           Byte(static_cast<std::uint32_t>(id)) + " " + Byte(static_cast<std::uint32_t>(roomId)) + " " +
           UserHex(uid) + " 80";
}

inline void RegisterRoomTestClasses() { match::RegisterMatchClasses(); }

} // namespace nolva::client::room::test
