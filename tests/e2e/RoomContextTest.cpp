// Room-server connections with an application-id login against the development server, over each
// protocol: one client creates a room, a second joins it by id and a third by a random join; relays reach
// the others; set, kick, leave and delete end in their callbacks and invalidate the contexts they end;
// and a server that drops its connections fails each pending request once and invalidates the contexts.
#include "support/ServerConnectionTestSupport.h"

#include "support/E2eSupport.h"

#include "client/ingame/auth/ApplicationIdAuthContext.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomRelayNotification.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::ingame::network::ContextualFailureEventArgs;
using client::ingame::network::RoomContext;
using client::ingame::network::RoomContextInvalidateEventArgs;
using client::ingame::network::RoomServerConnection;

// One client and all that its callbacks report. The callbacks hold a reference to the Player, so
// it has to stay at one address for as long as they can run, which is why ConnectPlayer hands it
// out in a unique_ptr.
struct Player
{
    std::shared_ptr<RoomServerConnection> connection;
    std::shared_ptr<client::ingame::test::ConnectOutcome> outcome;
    std::shared_ptr<RoomContext> context;
    std::vector<std::string> heard;
    // A count instead of a flag, so that a context invalidated twice is noticed.
    int invalidated = 0;
    std::vector<std::int32_t> failures;
};

class RoomContextTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    void SetUp() override
    {
        client::match::RegisterMatchClasses();
        client::replica::RegisterReplicaClasses();
        client::ingame::network::RegisterIngameClasses();
        StartServer();
    }

    // Connects over the protocol under test and pumps until the attempt has settled either way.
    // The checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<Player> ConnectPlayer()
    {
        auto player = std::make_unique<Player>();
        player->connection = std::make_shared<RoomServerConnection>(m_clock.GetClock());
        const std::int32_t protocol = GetParam().protocol;
        auto made = m_connector.Connect(
            player->connection, m_server->GetRoomPort(protocol), protocol,
            std::make_shared<client::ingame::auth::ApplicationIdAuthContext>(kApplicationId));
        player->outcome = made.outcome;
        EXPECT_TRUE(PumpUntil([&] { return made.outcome->Settled(); }));
        EXPECT_EQ(made.outcome->connected, 1);
        return player;
    }

    // Makes the callback for a successful create or join. It stores the context, for which the
    // tests wait, and in the same step adds the listener and both relay handlers, so they are in
    // place before the test sees the context.
    RoomServerConnection::ContextCallback Keep(Player& player)
    {
        return [this, &player](std::shared_ptr<RoomContext> context)
        {
            player.context = std::move(context);
            player.context->AddInvalidateListener([&player](RoomContextInvalidateEventArgs)
                                                  { ++player.invalidated; });
            player.context->GetRoomClient()->AddRoomRelayNotificationHandler(
                [&player](auto args)
                { player.heard.push_back("relay " + TextOf(args.message->m_messageToRelay)); });
            player.context->GetRoomClient()->AddRoomDirectRelayNotificationHandler(
                [&player](auto args)
                { player.heard.push_back("direct " + TextOf(args.message->m_messageToRelay)); });
        };
    }
    // Owner appears only in the returned type and cannot be deduced, so callers name it:
    // RoomServerConnection for requests on the connection, RoomContext for those on the context.
    // Both kinds of failure go into the same list, in the order they arrive.
    template <class Owner>
    static std::function<void(ContextualFailureEventArgs<Owner>)> Record(Player& player)
    {
        return [&player](ContextualFailureEventArgs<Owner> f) { player.failures.push_back(f.m_errorCode); };
    }
    static std::string TextOf(const std::shared_ptr<net::object::Object>& object)
    {
        const auto text = std::dynamic_pointer_cast<net::object::StringObject>(object);
        // A null object or one that is not text gives "?", so a wrong payload shows up in the
        // comparison instead of ending the run.
        return text != nullptr ? text->m_value : "?";
    }
    // Needs a context that is still in its room, since it reads the uid from the joined member.
    static std::shared_ptr<client::core::UID> UidOf(const Player& player)
    {
        return player.context->GetRoom()->GetJoinedMatchRoomMember()->m_uid;
    }
};

TEST_P(RoomContextTest, ThreePlayersShareARoomRelayAndEndIt)
{
    auto owner = ConnectPlayer();
    auto second = ConnectPlayer();
    auto third = ConnectPlayer();

    owner->connection->CreateRoom({{"name", std::make_shared<net::object::StringObject>("e2e")}}, {}, false,
                                  Keep(*owner), Record<RoomServerConnection>(*owner), nullptr);
    // The wait also ends on a failure, so a refused create is reported by the next line at once
    // and not after a time-out.
    ASSERT_TRUE(PumpUntil([&] { return owner->context != nullptr || !owner->failures.empty(); }));
    ASSERT_NE(owner->context, nullptr);
    const std::int64_t roomId = owner->context->GetRoomId();
    // A context without a room reports -1, as the end of this test shows.
    EXPECT_NE(roomId, -1);
    EXPECT_TRUE(owner->context->IsRoomOwner());

    second->connection->JoinRoom(roomId, {}, "", false, Keep(*second), Record<RoomServerConnection>(*second),
                                 nullptr);
    // No id is given here. The created room is the one it is expected to find, and the two joins
    // may finish in either order.
    third->connection->JoinRandomRoom({}, nullptr, false, Keep(*third), Record<RoomServerConnection>(*third),
                                      nullptr);
    ASSERT_TRUE(PumpUntil([&] { return second->context != nullptr && third->context != nullptr; }));
    EXPECT_EQ(second->context->GetRoomId(), roomId);
    EXPECT_EQ(third->context->GetRoomId(), roomId);
    EXPECT_FALSE(second->context->IsRoomOwner());
    // The owner's member list grows by notifications, which can arrive after the joiners already
    // have their contexts.
    ASSERT_TRUE(PumpUntil([&] { return owner->context->GetRoom()->GetMembers().size() == 3; }));

    int successes = 0;
    auto count = [&](auto) { ++successes; };
    // Five requests go out without waiting in between: two relays to all, a direct one, a room set
    // and a member set. They share one counter, hence the wait for 5 successes.
    owner->context->SendRoomRelay(true, std::make_shared<net::object::StringObject>("hello"), count,
                                  Record<RoomContext>(*owner), nullptr);
    second->context->SendRoomDirectRelay(true, UidOf(*owner),
                                         std::make_shared<net::object::StringObject>("back"), count,
                                         Record<RoomContext>(*second), nullptr);
    third->context->SendRoomRelayCulled(true, std::make_shared<net::object::StringObject>("culled"), 0, count,
                                        Record<RoomContext>(*third), nullptr);
    owner->context->SetRoom({{"name", net::object::ToObject("renamed")}}, count, Record<RoomContext>(*owner),
                            nullptr);
    second->context->SetRoomMember({{"name", net::object::ToObject("Bee")}}, count,
                                   Record<RoomContext>(*second), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return successes == 5; }));
    // The successes do not show that the relays have arrived, so those are waited for separately:
    // two each for the owner and the second player, one for the third, which does not hear its own
    // culled relay.
    ASSERT_TRUE(PumpUntil(
        [&] { return second->heard.size() == 2 && third->heard.size() == 1 && owner->heard.size() == 2; }));
    EXPECT_EQ(owner->heard, (std::vector<std::string>{"direct back", "relay culled"}));
    EXPECT_EQ(second->heard, (std::vector<std::string>{"relay hello", "relay culled"}));
    EXPECT_EQ(third->heard, (std::vector<std::string>{"relay hello"}));
    EXPECT_EQ(TextOf(owner->context->GetRoom()->GetMatchRoom()->m_name), "renamed");
    EXPECT_EQ(second->context->GetRoom()->GetJoinedMatchRoomMember()->m_name, "Bee");

    // The three ways out run one after another, each waited for. The delete must come last because
    // it ends the room for everyone, and the kick and the leave need it to exist.
    owner->context->KickRoomMember(UidOf(*third), count, Record<RoomContext>(*owner), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return third->invalidated == 1; }));
    second->context->Leave(count, Record<RoomContext>(*second), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return second->invalidated == 1; }));
    owner->context->DeleteRoom(count, Record<RoomContext>(*owner), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return owner->invalidated == 1; }));
    // Pumps a little longer so that a second invalidation would still be counted. The total of 8
    // is the five requests above plus kick, leave and delete.
    PumpFor(20);
    EXPECT_EQ(successes, 8);
    EXPECT_EQ(owner->invalidated, 1);
    EXPECT_EQ(second->invalidated, 1);
    EXPECT_EQ(third->invalidated, 1);
    for (const auto* player : {owner.get(), second.get(), third.get()})
    {
        EXPECT_TRUE(player->failures.empty());
        // The context objects outlive their room and can still be asked, but they no longer name
        // one.
        EXPECT_EQ(player->context->GetRoomId(), -1);
    }
}

TEST_P(RoomContextTest, ADroppedConnectionFailsWhatIsPendingOnceAndInvalidatesTheContext)
{
    auto player = ConnectPlayer();
    player->connection->CreateRoom({}, {}, false, Keep(*player), Record<RoomServerConnection>(*player),
                                   nullptr);
    ASSERT_TRUE(PumpUntil([&] { return player->context != nullptr; }));
    int closed = 0;
    player->connection->AddClosedListener([&](auto) { ++closed; });

    // Sent in the same pass as the drop, so the answers can never come.
    player->connection->SearchRoom(10, 0, nullptr, Record<RoomServerConnection>(*player), nullptr);
    // This create can never be answered, so its success callback fails the test if it is called.
    player->connection->CreateRoom(
        {}, {}, false, [](auto) { FAIL(); }, Record<RoomServerConnection>(*player), nullptr);
    player->context->SendRoomRelay(true, std::make_shared<net::object::StringObject>("x"), nullptr,
                                   Record<RoomContext>(*player), nullptr);
    // The drop follows the sends with no pumping in between. Pumping first could let answers in
    // and leave fewer than three requests pending.
    m_server->DropConnections();
    ASSERT_TRUE(PumpUntil([&] { return closed == 1; }));
    PumpFor(20);
    EXPECT_EQ(player->invalidated, 1);
    EXPECT_EQ(player->context->GetRoomId(), -1);
    const std::int32_t c = RoomServerConnection::kConnectionError;
    // One entry each for the search, the create and the relay. A request that failed twice would
    // make the list longer, and one that was forgotten would make it shorter.
    EXPECT_EQ(player->failures, (std::vector<std::int32_t>{c, c, c}));
}

INSTANTIATE_TEST_SUITE_P(Protocols, RoomContextTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test
