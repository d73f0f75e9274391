// What the in-game layer builds on, in the names it uses: these calls must compile and behave as that
// layer relies on (a customizable client made by make_shared, registration, the typed room data, the
// listeners it routes to, the events it subscribes to and the requests it sends).
#include "support/RoomClientTestSupport.h"

#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/room/RegisterRoomClasses.h"
#include "client/room/error/RoomErrorCode.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace nolva::client::room::test
{
namespace
{

using match::CustomizableMatchRoomClient;
using match::MatchRoomClient;

// These checks run at compile time, so a changed base class or return type stops the build here.
// The expressions inside decltype are not evaluated, and no client is created for them.
static_assert(std::is_base_of_v<MatchRoomClient, CustomizableMatchRoomClient>);
static_assert(std::is_base_of_v<RoomClient, MatchRoomClient>);
static_assert(std::is_same_v<decltype(std::declval<MatchRoomClient&>().GetMatchRoomData()),
                             std::shared_ptr<match::MatchRoomData>>);
static_assert(std::is_same_v<decltype(std::declval<RoomClient&>().GetNotificationListener()),
                             std::shared_ptr<RoomNotificationListener>>);
static_assert(std::is_same_v<decltype(std::declval<MatchRoomClient&>().GetMatchRoomNotificationListener()),
                             std::shared_ptr<match::MatchRoomNotificationListener>>);
static_assert(std::is_same_v<decltype(std::declval<match::MatchRoomData&>().GetJoinedMatchRoomMember()),
                             std::shared_ptr<match::room::model::MatchRoomMember>>);
// An unparenthesised member access in decltype gives the declared type of the member without a
// reference, which is why the plain shared_ptr is the type to compare with.
static_assert(std::is_same_v<decltype(std::declval<message::RoomSetNotification&>().m_room),
                             std::shared_ptr<net::object::Object>>);
static_assert(error::NoRoomsAvailable == 5010);

TEST(IngameSurfaceTest, TheCallsTheInGameLayerMakes)
{
    match::RegisterMatchClasses();
    room::RegisterRoomClasses();
    core::test::TestConnection connection;
    auto client = std::make_shared<CustomizableMatchRoomClient>();
    client->Initialize(connection.channel, connection.requestDispatcher);
    EXPECT_EQ(client->GetModelClass(), RoomClass());
    EXPECT_EQ(client->GetMemberClass(), MemberClass());

    // The handlers append to this list in the order they run, so one comparison shows both which
    // of them ran and that no other did.
    std::vector<std::string> seen;
    client->AddRoomCreatedHandler([&](RoomCreatedEventArgs) { seen.push_back("created"); });
    client->AddRoomJoinedHandler([&](RoomJoinedEventArgs) { seen.push_back("joined"); });
    client->AddRoomDeletedHandler([&](RoomDeletedEventArgs) { seen.push_back("deleted"); });
    client->AddRoomLeftHandler([&](RoomLeftEventArgs) { seen.push_back("left"); });
    client->AddRoomDeleteNotificationHandler([&](auto) { seen.push_back("delete notification"); });
    client->AddRoomRelayNotificationHandler([&](auto) { seen.push_back("relay"); });
    client->AddRoomDirectRelayNotificationHandler([&](auto) { seen.push_back("direct relay"); });
    const auto kick = client->AddMatchRoomKickNotificationHandler([&](auto) { seen.push_back("kick"); });
    // Removal takes the token that adding returned and reports how many handlers went. With 1
    // removed, the kick notification handed over further down must leave no entry.
    EXPECT_EQ(client->RemoveMatchRoomKickNotificationHandler(kick), 1u);

    // Routing by room: the in-game layer hands notifications to these listeners itself.
    client->GetNotificationListener()->OnRoomRelayNotification(
        connection.channel, std::make_shared<message::RoomRelayNotification>());
    client->GetMatchRoomNotificationListener()->OnMatchRoomKickNotification(
        connection.channel, std::make_shared<match::room::message::MatchRoomKickNotification>(RoomClass()));
    // Two notifications were handed over, but the kick handler had been removed, so the relay is
    // the only entry.
    EXPECT_EQ(seen, std::vector<std::string>{"relay"});

    const core::request::FailureCallback failed = [&](core::request::FailureResult r)
    { seen.push_back("failed " + CodeOf(r)); };
    // The relay entry has to go first, or the list would hold ten entries instead of the nine
    // expected below.
    seen.clear();
    // The client is in no room, so each of these nine calls fails with 5001. The failure callback
    // runs inside the call itself: nothing is delivered on the connection before the list is
    // checked, and nothing was sent. Code that calls these methods must expect its callback before
    // the call returns.
    client->SetRoom(core::util::PropertyMap{}, nullptr, failed, nullptr);
    client->SetRoomMember(core::util::PropertyMap{}, nullptr, failed, nullptr);
    client->DeleteRoom(nullptr, failed, nullptr);
    client->LeaveRoom(nullptr, failed, nullptr);
    client->KickMember(std::shared_ptr<core::UID>(User(1)), nullptr, failed, nullptr);
    client->SendRoomRelay(true, ObjectPtr(), nullptr, failed, nullptr);
    client->SendRoomDirectRelay(true, User(1), ObjectPtr(), nullptr, failed, nullptr);
    client->SendRoomRelayCulled(true, ObjectPtr(), 1, nullptr, failed, nullptr);
    client->SendRoomDirectRelayCulled(true, User(1), 1, ObjectPtr(), nullptr, failed, nullptr);
    EXPECT_EQ(seen, std::vector<std::string>(9, "failed 5001"));
    EXPECT_TRUE(connection.channel->GetSent().empty());

    // Creating and joining need no current room, so both requests go out. The join is sent while
    // the create is still unanswered, which makes two messages.
    client->CreateRoom(core::util::PropertyMap{}, core::util::PropertyMap{}, nullptr, nullptr,
                       core::request::MakeTimeout(1000));
    client->JoinRoom(7, std::string(), core::util::PropertyMap{}, nullptr, nullptr,
                     core::request::MakeTimeout(1000));
    EXPECT_EQ(connection.channel->GetSent().size(), 2u);
    // The client's own joinable tree serves as the caller's condition here; the check is that the
    // combined result exists.
    const auto condition = client->MakeJoinableCondition(client->GetJoinableCondition());
    EXPECT_NE(condition, nullptr);
    // Neither request has been answered, so the room data still holds nothing. The typed getters
    // then return null and the member list is empty, which callers have to handle.
    EXPECT_EQ(client->GetMatchRoomData()->GetMatchRoom(), nullptr);
    EXPECT_EQ(client->GetMatchRoomData()->GetJoinedMatchRoomMember(), nullptr);
    EXPECT_TRUE(client->GetMatchRoomData()->GetMembers().empty());
}

} // namespace
} // namespace nolva::client::room::test
