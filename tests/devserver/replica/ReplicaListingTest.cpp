// The replica service's listing of one room's replicas for a test's assertions: owner, object type and
// property bytes of each, in id order, only that room's, following sets, hand-overs and deletes, and a copy
// that later changes leave as it was.
#include "devserver/replica/ReplicaService.h"

#include "ReplicaServiceFixture.h"

#include <gtest/gtest.h>

namespace nolva::devserver
{
namespace
{

using namespace replica_test;

// Owner uid, type and property bytes of each listed replica, comparable at once.
struct Listed
{
    std::int64_t id;
    std::shared_ptr<client::core::UID> owner;
    std::int32_t objectType;
    std::map<int, std::string> properties;
};

void ExpectListing(const std::vector<replica_wire::ReplicaRecord>& listing,
                   const std::vector<Listed>& expected)
{
    ASSERT_EQ(listing.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(listing[i].id, expected[i].id);
        EXPECT_TRUE(SameUid(listing[i].owner, expected[i].owner));
        EXPECT_EQ(listing[i].objectType, expected[i].objectType);
        EXPECT_EQ(listing[i].properties, expected[i].properties);
    }
}

TEST_F(ReplicaServiceTest, TheListingShowsEachReplicaOfTheRoomWithItsOwnerTypeAndProperties)
{
    ASSERT_TRUE(m_replicasRegistered);
    const std::int64_t roomId = RoomOfThree();
    const std::int64_t other = NewRoom(Elsewhere());
    EXPECT_TRUE(m_replicas.ListReplicas(roomId).empty());

    const NumberedPropertyMap carried = {{0, Int32(ReplicaService::kPassOnLeave)}, {-3, Text("x")}};
    const ObjectPtr first = Read(Create(B(), roomId, carried, 42));
    const auto* created = dynamic_cast<const replica_message::ReplicaCreateResponse*>(first.get());
    ASSERT_NE(created, nullptr) << "code " << CodeOf(first);
    const std::int64_t fromB = dynamic_cast<const Replica&>(*created->m_model).m_primaryKey;
    const std::int64_t fromA = NewReplica(A(), roomId, {{4, Int32(9)}});
    const std::int64_t elsewhere = NewReplica(Elsewhere(), other, {{4, Int32(1)}});
    const std::map<int, std::string> bProperties = {{0, Bytes(Int32(ReplicaService::kPassOnLeave))},
                                                    {-3, Bytes(Text("x"))}};
    const auto before = m_replicas.ListReplicas(roomId);
    ExpectListing(before, {{fromB, Uid(B()), 42, bProperties}, {fromA, Uid(A()), 5, {{4, Bytes(Int32(9))}}}});
    ExpectListing(m_replicas.ListReplicas(other), {{elsewhere, Uid(Elsewhere()), 5, {{4, Bytes(Int32(1))}}}});

    // A set, then B's leave that passes its replica on to the first member left.
    ASSERT_EQ(CodeOf(Set(A(), fromA, {{4, Int32(10)}, {6, Text("y")}})), 0);
    client::room::message::RoomLeaveMessage leave(RoomClass());
    leave.m_primaryKey = roomId;
    ASSERT_EQ(CodeOf(m_rooms.Leave(*B().connection, leave)), 0);
    Flush();
    ExpectListing(m_replicas.ListReplicas(roomId),
                  {{fromB, Uid(A()), 42, bProperties},
                   {fromA, Uid(A()), 5, {{4, Bytes(Int32(10))}, {6, Bytes(Text("y"))}}}});
    // The copy taken before is the room as it was.
    ExpectListing(before, {{fromB, Uid(B()), 42, bProperties}, {fromA, Uid(A()), 5, {{4, Bytes(Int32(9))}}}});

    ASSERT_EQ(CodeOf(Delete(A(), fromB)), 0);
    ExpectListing(m_replicas.ListReplicas(roomId),
                  {{fromA, Uid(A()), 5, {{4, Bytes(Int32(10))}, {6, Bytes(Text("y"))}}}});
    EXPECT_TRUE(m_replicas.ListReplicas(roomId + 1000).empty());
}

} // namespace
} // namespace nolva::devserver
