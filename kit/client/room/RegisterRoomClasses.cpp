/*
 * Fills three process-wide tables that the room service relies on: the meta classes, the
 * serializers of the relay messages and the list of error formatters. Two small templates do the
 * repeated work, one creating meta classes and the other pairing a message class with its
 * serializer. RegisterRoomClasses runs them in a fixed order after the core registration, and it
 * can be called again for each new client.
 */
#include "client/room/RegisterRoomClasses.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/room/error/RoomErrorFormatter.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomDeleteNotification.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomGetMembersMessage.h"
#include "client/room/message/RoomGetMembersResponse.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveFailedResponse.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "client/room/message/RoomSetMemberFailedResponse.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "client/room/message/RoomSetMemberNotification.h"
#include "client/room/message/RoomSetMemberResponse.h"
#include "client/room/message/RoomSetNotification.h"
#include "client/room/model/Room.h"
#include "client/room/model/RoomMember.h"
#include "client/room/serialization/RoomDirectRelayCulledMessageSerializer.h"
#include "client/room/serialization/RoomDirectRelayMessageSerializer.h"
#include "client/room/serialization/RoomRelayCulledMessageSerializer.h"
#include "client/room/serialization/RoomRelayMessageSerializer.h"
#include "net/object/MetaClassT.h"
#include "net/serialization/SerializationManager.h"

#include <memory>

namespace nolva::client::room
{
namespace
{

// Asking for a meta class instance is what brings it into being, so the returned pointers are
// dropped. The fold over the comma operator visits the classes from left to right, and the cast to
// void keeps an overloaded comma operator from being picked.
template <class... Classes>
void Touch()
{
    (static_cast<void>(net::object::MetaClassT<Classes>::GetInstance()), ...);
}

// The manager keeps a serializer already registered for the class and deletes the new one.
template <class Message, class Serializer>
void RegisterSerializer()
{
    // Ownership of the raw pointer passes to the manager, so it must not be deleted here. A new
    // serializer is built on each call, even when the class already has one.
    net::serialization::SerializationManager::GetInstance()->RegisterSerializer(
        net::object::MetaClassT<Message>::GetInstance(), new Serializer());
}

} // namespace

void RegisterRoomClasses()
{
    core::RegisterCoreClasses();

    // The two models come first, apart from the messages, because rooms and members travel as
    // objects inside those messages.
    Touch<model::Room, model::RoomMember>();
    namespace m = message;
    // This list is kept by hand: a new room message class has to be added here to be registered
    // along with the others. The order within the list does not matter to the code below.
    Touch<m::RoomCreateMessage, m::RoomCreateResponse, m::RoomDeleteNotification,
          m::RoomDirectRelayCulledMessage, m::RoomDirectRelayCulledResponse, m::RoomDirectRelayMessage,
          m::RoomDirectRelayNotification, m::RoomDirectRelayResponse, m::RoomGetMembersMessage,
          m::RoomGetMembersResponse, m::RoomJoinFailedResponse, m::RoomJoinMessage, m::RoomJoinNotification,
          m::RoomJoinResponse, m::RoomLeaveFailedResponse, m::RoomLeaveMessage, m::RoomLeaveNotification,
          m::RoomLeaveResponse, m::RoomRelayCulledMessage, m::RoomRelayCulledResponse, m::RoomRelayMessage,
          m::RoomRelayNotification, m::RoomRelayResponse, m::RoomSetMemberFailedResponse,
          m::RoomSetMemberMessage, m::RoomSetMemberNotification, m::RoomSetMemberResponse,
          m::RoomSetNotification>();

    // Only these four relay requests get a serializer of their own here; their responses and
    // notifications do not. RegisterSerializer fetches the meta class itself, so these calls do
    // not depend on the list above.
    RegisterSerializer<m::RoomRelayMessage, serialization::RoomRelayMessageSerializer>();
    RegisterSerializer<m::RoomRelayCulledMessage, serialization::RoomRelayCulledMessageSerializer>();
    RegisterSerializer<m::RoomDirectRelayMessage, serialization::RoomDirectRelayMessageSerializer>();
    RegisterSerializer<m::RoomDirectRelayCulledMessage,
                       serialization::RoomDirectRelayCulledMessageSerializer>();

    // Once per process, as the core formatters are: the registration runs once per client made.
    core::error::RegisterErrorFormatterOnce(std::make_shared<error::RoomErrorFormatter>());
}

} // namespace nolva::client::room
