// The replica service tests' fixture: the room service and the replica service in memory, on four
// connections over in-memory channels (three on one room listener, one on another), with the requests
// sent through the handler table and what each member received read back from its channel.
#pragma once

#include "client/core/ServerUID.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/message/MatchRoomKickMessage.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/error/ReplicaErrorCode.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaDeleteNotification.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomLeaveMessage.h"
#include "devserver/replica/ReplicaService.h"
#include "devserver/wire/ReplicaWire.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/FakeMessageChannel.h"
#include "support/ReplicaTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::devserver::replica_test
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace replica_message = client::replica::message;
using client::core::test::FakeMessageChannel;
using client::replica::error::ReplicaErrorCode;
using client::replica::model::NumberedPropertyMap;
using client::replica::model::Replica;
using client::room::error::RoomErrorCode;
using net::object::MetaClassT;
using net::object::Object;
using namespace nolva::replica::test;
// The test's own, over two shared uids, before the server's of the same name.
using nolva::replica::test::SameUid;

// The class parameter the room requests of these tests are built with. A DeleteMessage built with
// it addresses a room, while the same message built with ReplicaClass() addresses a replica.
inline const net::object::MetaClass* RoomClass()
{
    return MetaClassT<client::match::room::model::CustomizableMatchRoom>::GetInstance();
}

// The answer as a peer reads it.
inline ObjectPtr Read(const ObjectPtr& answer)
{
    // An answer that already carries its wire bytes is decoded from them and must decode as a
    // whole, or the result is null. Any other answer is encoded first and then decoded, so
    // assertions see just what survives the wire.
    if (const auto* encoded = dynamic_cast<const EncodedObject*>(answer.get()))
    {
        ObjectPtr read;
        return replica_wire::DecodeWhole(encoded->GetBytes(), read) ? read : nullptr;
    }
    return nolva::test::Decode(nolva::test::Encode(answer)).object;
}

// Zero means only "not a failure message": a null answer gives 0 too. A test that needs a
// particular success answer has to check its type as well.
inline std::int32_t CodeOf(const ObjectPtr& answer)
{
    const auto* failure = dynamic_cast<const core_message::FailureMessage*>(answer.get());
    return failure != nullptr ? failure->GetErrorCode() : 0;
}

// The stored properties as comparable text: key and value bytes.
inline std::map<int, std::string> StoredValues(const replica_wire::ReplicaRecord* record)
{
    // A null record gives the same empty map as a replica without properties, so whether the
    // replica exists needs its own check.
    return record != nullptr ? record->properties : std::map<int, std::string>{};
}

// Encodes a value with the server's own encoder, so the result can be compared with the stored
// properties. A null pointer is a valid argument and stands for a nil value.
inline std::string Bytes(const ObjectPtr& value)
{
    std::string bytes;
    EXPECT_TRUE(replica_wire::EncodeValue(value.get(), bytes));
    return bytes;
}

// Requests about replicas go through Handle, which finds the handler, runs it and flushes. Room
// requests mostly call the room service directly and need a Flush of their own before a channel is
// read.
class ReplicaServiceTest : public ::testing::Test
{
protected:
    // The channel is shared with the connection, which writes to it while the test reads what was
    // sent.
    struct Member
    {
        std::shared_ptr<FakeMessageChannel> channel = std::make_shared<FakeMessageChannel>();
        std::unique_ptr<Connection> connection;
        // Index of the first message in the channel that the test has not read yet; it only moves
        // forward.
        std::size_t read = 0;
    };

    // Runs once per test suite, and a derived fixture inherits it, so both registrations can run
    // more than once in one process.
    static void SetUpTestSuite()
    {
        client::match::RegisterMatchClasses();
        client::replica::RegisterReplicaClasses();
    }

    // The lookups capture this and read m_members, which is declared after both services and so
    // not yet constructed when the lambdas are made. They may be called only once the members
    // exist.
    explicit ReplicaServiceTest(ReplicaServiceConfig config = {})
        : m_rooms(RoomServiceConfig{}, [this](std::uint64_t id) { return Lookup(id); }),
          m_replicas(config, m_rooms, [this](std::uint64_t id) { return Lookup(id); })
    {
        // Links the services before any room exists, so the replica service hears of joins, leaves
        // and room ends from the first room on.
        m_rooms.AddChangeListener(&m_replicas);
        for (std::size_t i = 0; i < 4; ++i)
        {
            Member& member = m_members[i];
            // The fourth is on another room listener.
            member.connection = std::make_unique<Connection>(
                i + 1, i < 3 ? Transport::kRoomTcp : Transport::kRoomReliableUdp, member.channel);
            // Connection ids run from 1 to 4 and uids from 100 to 103, so the two kinds of number
            // cannot be mistaken for each other.
            member.connection->SetUid(std::make_shared<client::core::ServerUID>(100 + static_cast<int>(i)));
        }
        // A constructor cannot use ASSERT to stop the test, so the outcome is kept for the tests
        // to check. If the room handlers are refused, the replica handlers are not tried and the
        // flag stays false.
        m_replicasRegistered = m_rooms.RegisterHandlers(m_table) && m_replicas.RegisterHandlers(m_table);
    }

    Connection* Lookup(std::uint64_t id)
    {
        // Ids are one above the index: 1 finds m_members[0] and 4 finds m_members[3]. Other ids, 0
        // included, find nothing.
        return id >= 1 && id <= 4 ? m_members[id - 1].connection.get() : nullptr;
    }
    Member& A() { return m_members[0]; }
    Member& B() { return m_members[1]; }
    Member& C() { return m_members[2]; }
    Member& Elsewhere() { return m_members[3]; }
    std::shared_ptr<client::core::UID> Uid(Member& member) { return member.connection->GetUid(); }

    // Sends the room notifications ahead of the replica ones. A test that calls the room service
    // directly must call this before it expects anything in a channel.
    void Flush()
    {
        m_rooms.SendNotifications();
        m_replicas.SendNotifications();
    }
    // What the member received since the last call, as read from the wire.
    std::vector<ObjectPtr> Received(Member& member)
    {
        std::vector<ObjectPtr> received;
        const auto& sent = member.channel->GetSent();
        // Starts at the member's own mark and leaves it at the end, so a second call without new
        // traffic returns nothing.
        for (; member.read < sent.size(); ++member.read)
        {
            received.push_back(nolva::test::Decode(sent[member.read].bytes).object);
        }
        return received;
    }
    // Only the replica notifications among them.
    std::vector<ObjectPtr> ReplicaNotes(Member& member)
    {
        std::vector<ObjectPtr> notes;
        // Reading goes through Received, so the messages filtered out here are used up as well and
        // no later call returns them.
        for (ObjectPtr& message : Received(member))
        {
            const std::string name = message != nullptr ? message->GetMetaClass()->GetDisplayName() : "";
            // Both ends of the name are needed: the prefix alone would let in replica responses,
            // the suffix alone the notifications of rooms.
            if (name.starts_with("Replica") && name.ends_with("Notification"))
            {
                notes.push_back(std::move(message));
            }
        }
        return notes;
    }
    // Moves the marks only. The channels keep their messages, and anything not flushed yet will
    // still show up later.
    void ForgetReceived()
    {
        for (Member& member : m_members)
        {
            Received(member);
        }
    }

    std::int64_t NewRoom(Member& owner)
    {
        auto request = std::make_shared<client::room::message::RoomCreateMessage>(RoomClass());
        const ObjectPtr answer = m_rooms.Create(*owner.connection, *request);
        Flush();
        const auto* created = dynamic_cast<const client::room::message::RoomCreateResponse*>(answer.get());
        const auto* room = created != nullptr
                               ? dynamic_cast<const client::match::room::model::CustomizableMatchRoom*>(
                                     created->m_model.get())
                               : nullptr;
        EXPECT_NE(room, nullptr);
        // A refused creation records a failure but does not stop the test; -1 then stands in for
        // the id.
        return room != nullptr ? room->m_primaryKey : -1;
    }
    void Join(Member& member, std::int64_t roomId)
    {
        client::room::message::RoomJoinMessage request(RoomClass());
        request.m_primaryKey = roomId;
        EXPECT_EQ(CodeOf(m_rooms.Join(*member.connection, request, nullptr)), 0);
        // Flushing here also delivers the replicas the joiner has to hear of.
        Flush();
    }
    // A room of A's that B and C joined, in that order; nobody has anything to read.
    std::int64_t RoomOfThree()
    {
        // The order is part of the contract: A is the room's creator, and a replica passed on goes
        // to the earliest member left, so tests rely on A, then B, then C.
        const std::int64_t roomId = NewRoom(A());
        Join(B(), roomId);
        Join(C(), roomId);
        ForgetReceived();
        return roomId;
    }

    // Returns the answer as the handler gave it, refusals included, so the caller picks Read or
    // CodeOf. The default object type of 5 is one that tests compare against.
    ObjectPtr Create(Member& member, std::int64_t roomId, NumberedPropertyMap properties, int objectType = 5)
    {
        auto request = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
        // Counted up before use, so after the call m_requestId is the id of the request just sent.
        request->m_requestId = ++m_requestId;
        request->m_roomId = roomId;
        request->m_objectType = objectType;
        request->m_properties = std::move(properties);
        return Handle(member, request);
    }
    // The new replica's id (-1 when refused).
    std::int64_t NewReplica(Member& member, std::int64_t roomId, NumberedPropertyMap properties = {})
    {
        const ObjectPtr answer = Read(Create(member, roomId, std::move(properties)));
        const auto* created = dynamic_cast<const replica_message::ReplicaCreateResponse*>(answer.get());
        const auto* replica =
            created != nullptr ? dynamic_cast<const Replica*>(created->m_model.get()) : nullptr;
        EXPECT_NE(replica, nullptr) << "code " << CodeOf(answer);
        // Drops the creation's notifications, so the next read shows only what the test does
        // afterwards.
        ForgetReceived();
        return replica != nullptr ? replica->m_primaryKey : -1;
    }
    // Sends just the given entries; the service merges them into the stored ones.
    ObjectPtr Set(Member& member, std::int64_t replicaId, NumberedPropertyMap properties)
    {
        auto request = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
        request->m_requestId = ++m_requestId;
        request->m_primaryKey = replicaId;
        request->m_properties = std::move(properties);
        return Handle(member, request);
    }
    ObjectPtr Delete(Member& member, std::int64_t replicaId)
    {
        auto request = std::make_shared<core_message::DeleteMessage>(ReplicaClass());
        request->m_requestId = ++m_requestId;
        request->m_primaryKey = replicaId;
        return Handle(member, request);
    }
    // Through the handler table, as the server routes it; the notifications go after.
    ObjectPtr Handle(Member& member, const ObjectPtr& request)
    {
        const HandlerTable::Entry* entry = m_table.Find(*request);
        EXPECT_NE(entry, nullptr) << request->GetMetaClass()->GetDisplayName();
        const ObjectPtr answer = entry != nullptr ? entry->handler(*member.connection, request) : nullptr;
        // Flushes after refusals too, so a notification wrongly queued by one would be seen.
        Flush();
        return answer;
    }

    // Must be declared before m_replicas, whose constructor takes it; members are constructed in
    // the order of declaration.
    RoomService m_rooms;
    ReplicaService m_replicas;
    HandlerTable m_table;
    bool m_replicasRegistered = false;
    // The first three share a listener. The last stands for a peer who must not reach their rooms.
    Member m_members[4];
    std::int32_t m_requestId = 0;
};

} // namespace nolva::devserver::replica_test
