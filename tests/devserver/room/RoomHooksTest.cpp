// The room service's test settings seen from match-room clients over every protocol: room and member ids
// counted from a configured base past 32 bits, reaching the clients whole, and the fault mode that answers
// every relay but delivers none of its notifications.
#include "support/RoomClientsSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace nolva::devserver::test
{
namespace
{

using namespace e2e::test::rooms;
using e2e::test::Outcome;

// 2^31 + 1 is 2147483649, two past the largest signed 32-bit value. An id narrowed to int32 on its
// way to a client would come out as -2147483647, so the plain comparisons below catch it.
constexpr std::int64_t kBase = (std::int64_t{1} << 31) + 1;

class RoomHooksTest : public RoomClientsFixture
{
protected:
    // Reads m_dropFromTheStart, so a derived class has to set the flag before the fixture calls
    // this.
    void Configure(DevServerConfig& config) override
    {
        config.m_rooms.m_firstId = kBase;
        config.m_rooms.m_dropRelayNotifications = m_dropFromTheStart;
    }

    Outcome<room_message::RoomRelayResponse> RelayFrom(Player& player, const std::string& text)
    {
        return Call<room_message::RoomRelayResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->SendRoomRelay(true, ToObject(text), onSuccess, onFailure, {}); });
    }
    // Unlike the room relay this one names its receiver by uid, so a single member is due the
    // notification.
    Outcome<room_message::RoomDirectRelayResponse> DirectFrom(Player& player, Player& to,
                                                              const std::string& text)
    {
        return Call<room_message::RoomDirectRelayResponse>(
            [&](auto onSuccess, auto onFailure)
            { player.rooms->SendRoomDirectRelay(true, to.uid, ToObject(text), onSuccess, onFailure, {}); });
    }

    bool m_dropFromTheStart = false;
};

// The fault mode set in the server's configuration rather than on the running service.
class RoomHooksConfiguredDropTest : public RoomHooksTest
{
protected:
    // GoogleTest constructs the fixture before it runs SetUp, so the flag is in place early. It is
    // assigned in the body because a base class's member can't stand in this class's initializer
    // list.
    RoomHooksConfiguredDropTest() { m_dropFromTheStart = true; }
};

TEST_P(RoomHooksTest, RoomAndMemberIdsCountFromTheBaseAndArriveWhole)
{
    const std::int64_t first = NewRoom(A());
    EXPECT_EQ(first, kBase);
    ASSERT_NE(A().Me(), nullptr);
    EXPECT_EQ(A().Me()->m_primaryKey, kBase);
    ASSERT_NE(Join(B(), first).response, nullptr);
    // A never asked about B's join, so both sides are compared only after Settle.
    Settle();
    ASSERT_NE(B().Me(), nullptr);
    EXPECT_EQ(B().Me()->m_primaryKey, kBase + 1);
    ASSERT_NE(B().Room(), nullptr);
    EXPECT_EQ(B().Room()->m_primaryKey, kBase);
    // Each side sees the other's member id as the server gave it.
    const auto aSeenByB = B().MemberOf(A().uid);
    const auto bSeenByA = A().MemberOf(B().uid);
    ASSERT_NE(aSeenByB, nullptr);
    ASSERT_NE(bSeenByA, nullptr);
    EXPECT_EQ(aSeenByB->m_primaryKey, kBase);
    EXPECT_EQ(bSeenByA->m_primaryKey, kBase + 1);
    // The counters go on from there: rooms and members apart.
    EXPECT_EQ(NewRoom(C()), kBase + 1);
    ASSERT_NE(C().Me(), nullptr);
    // Three members but two rooms by now: the member counter stands at kBase + 2 while the second
    // room got kBase + 1. One counter shared by both kinds could not give these ids.
    EXPECT_EQ(C().Me()->m_primaryKey, kBase + 2);
}

TEST_P(RoomHooksTest, DroppedRelayNotificationsAreAnsweredButReachNobodyUntilTheFaultIsCleared)
{
    const std::int64_t roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    ASSERT_NE(Join(C(), roomId).response, nullptr);
    Settle();

    // Has to exist before the relays go out, since their log lines are checked further down.
    nolva::test::LogCapture log;
    m_server->GetRooms().SetDropRelayNotifications(true);
    EXPECT_NE(RelayFrom(A(), "lost to all").response, nullptr);
    EXPECT_NE(DirectFrom(B(), C(), "lost to C").response, nullptr);
    Settle();
    for (Player* player : {&A(), &B(), &C()})
    {
        SCOPED_TRACE(player->name);
        EXPECT_TRUE(player->relays.empty());
        EXPECT_TRUE(player->directRelays.empty());
    }
    // The counts leave the sender out: A's relay was due to B and C, B's direct relay to C alone.
    EXPECT_TRUE(log.Contains("relay notification to 2 members dropped (fault)"));
    EXPECT_TRUE(log.Contains("relay notification to 1 members dropped (fault)"));

    m_server->GetRooms().SetDropRelayNotifications(false);
    EXPECT_NE(RelayFrom(A(), "heard").response, nullptr);
    Settle();
    EXPECT_TRUE(A().relays.empty());
    for (Player* player : {&B(), &C()})
    {
        SCOPED_TRACE(player->name);
        // Exactly one relay, with the later text, also shows that the dropped one was not kept and
        // delivered after the fault was cleared.
        ASSERT_EQ(player->relays.size(), 1U);
        EXPECT_EQ(TextOf(player->relays.front()->m_messageToRelay), "heard");
    }
}

TEST_P(RoomHooksConfiguredDropTest, RelaysAreAnsweredButReachNobodyFromTheStart)
{
    const std::int64_t roomId = NewRoom(A());
    ASSERT_NE(Join(B(), roomId).response, nullptr);
    Settle();
    EXPECT_NE(RelayFrom(A(), "lost").response, nullptr);
    EXPECT_NE(DirectFrom(B(), A(), "lost too").response, nullptr);
    Settle();
    EXPECT_TRUE(A().directRelays.empty());
    EXPECT_TRUE(B().relays.empty());
    // The running service's setter overrides the value it was configured with.
    m_server->GetRooms().SetDropRelayNotifications(false);
    EXPECT_NE(RelayFrom(A(), "heard").response, nullptr);
    Settle();
    EXPECT_EQ(B().relays.size(), 1U);
}

// A TEST_P belongs to the fixture it names, so the derived fixture needs an instantiation of its
// own and does not run the tests of RoomHooksTest.
INSTANTIATE_TEST_SUITE_P(Protocols, RoomHooksConfiguredDropTest, ::testing::ValuesIn(e2e::test::kProtocols),
                         e2e::test::ProtocolName);
INSTANTIATE_TEST_SUITE_P(Protocols, RoomHooksTest, ::testing::ValuesIn(e2e::test::kProtocols),
                         e2e::test::ProtocolName);

} // namespace
} // namespace nolva::devserver::test
