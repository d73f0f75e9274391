// The results and events of the room-server connection and its room contexts: the rooms a search found,
// the closed and invalidate events, and the field-less success records of the room operations.
#pragma once

#include "client/match/room/model/CustomizableMatchRoom.h"

#include <memory>
#include <vector>

namespace nolva::client::ingame::network
{

class RoomServerConnection;
class RoomContext;

class RoomSearchEventArgs
{
public:
    RoomSearchEventArgs() = default;
    explicit RoomSearchEventArgs(
        std::vector<std::shared_ptr<match::room::model::CustomizableMatchRoom>> rooms)
        : m_rooms(std::move(rooms))
    {
    }
    virtual ~RoomSearchEventArgs() = default;
    RoomSearchEventArgs(const RoomSearchEventArgs&) = default;
    RoomSearchEventArgs& operator=(const RoomSearchEventArgs&) = default;

    // In the order of the answer.
    std::vector<std::shared_ptr<match::room::model::CustomizableMatchRoom>> m_rooms;
};

struct RoomServerConnectionClosedEventArgs
{
    std::weak_ptr<RoomServerConnection> m_connection;
};

struct RoomContextInvalidateEventArgs
{
    std::weak_ptr<RoomContext> m_context;
};

// The type alone says which room operation succeeded; the server's answer is not passed on.
template <class Operation>
class RoomOperationSuccessEventArgs
{
public:
    RoomOperationSuccessEventArgs() = default;
    virtual ~RoomOperationSuccessEventArgs() = default;
    RoomOperationSuccessEventArgs(const RoomOperationSuccessEventArgs&) = default;
    RoomOperationSuccessEventArgs& operator=(const RoomOperationSuccessEventArgs&) = default;
};
using RoomSetEventArgs = RoomOperationSuccessEventArgs<struct RoomSetOperation>;
using RoomMemberSetEventArgs = RoomOperationSuccessEventArgs<struct RoomMemberSetOperation>;
using RoomDeleteEventArgs = RoomOperationSuccessEventArgs<struct RoomDeleteOperation>;
using RoomLeaveEventArgs = RoomOperationSuccessEventArgs<struct RoomLeaveOperation>;
using RoomMemberKickEventArgs = RoomOperationSuccessEventArgs<struct RoomMemberKickOperation>;
// Both relays to all members.
using RoomRelayEventArgs = RoomOperationSuccessEventArgs<struct RoomRelayOperation>;
// Both relays to one member.
using RoomDirectRelayEventArgs = RoomOperationSuccessEventArgs<struct RoomDirectRelayOperation>;

} // namespace nolva::client::ingame::network
