// The wiring that the room, match-room and replica clients share: the close listener follows the channel and
// is wired once for the same channel given twice, the notification listeners attach to a parameter-message
// dispatcher once however often it is given, a dispatcher of another kind gets none with one WARN, and the
// destroyed client leaves nothing on either.
#include "client/core/ListeningCRUDClient.h"

#include "client/match/MatchRoomClient.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/ReplicaClient.h"
#include "client/room/RoomClient.h"
#include "support/LogCapture.h"
#include "support/RoomClientTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace nolva::client::core
{
namespace
{

using room::test::MemberClass;
using room::test::RoomClass;

// Each counts the state reset that the channel's close runs.
class CountingRoomClient final : public room::RoomClient
{
public:
    // The counter belongs to the caller and is held by reference, so it must outlive the client.
    // The tests declare it before the client for that reason.
    explicit CountingRoomClient(int& closes)
        : RoomClient(std::make_shared<room::DefaultRoomData>(), RoomClass(), MemberClass()), m_closes(closes)
    {
    }
    // Counts each call and then runs the real reset, so the client behaves as it would without the
    // counter.
    void ResetRoomState() override
    {
        ++m_closes;
        RoomClient::ResetRoomState();
    }

private:
    int& m_closes;
};

// Same counting as for the room client, one level further down, to show that the match-room client
// is wired to the channel as well.
class CountingMatchRoomClient final : public match::MatchRoomClient
{
public:
    explicit CountingMatchRoomClient(int& closes)
        : MatchRoomClient(RoomClass(), MemberClass()), m_closes(closes)
    {
    }
    void ResetRoomState() override
    {
        ++m_closes;
        MatchRoomClient::ResetRoomState();
    }

private:
    int& m_closes;
};

class CountingReplicaClient final : public replica::ReplicaClient
{
public:
    explicit CountingReplicaClient(int& closes)
        : ReplicaClient(net::object::MetaClassT<replica::model::Replica>::GetInstance()), m_closes(closes)
    {
    }
    // The replica client has no room state, and its reaction to a close is this call, so the
    // counter sits here.
    void ClearReplicas() override
    {
        ++m_closes;
        ReplicaClient::ClearReplicas();
    }

private:
    int& m_closes;
};

// Keeps what it is given and registers nothing.
class PlainDispatcher final : public message::MessageDispatcher
{
public:
    // The class derives straight from the interface and not from
    // DefaultParameterMessageDispatcher, which is what makes the clients refuse to attach their
    // listeners to it.
    void AddMessageHandler(const net::object::MetaClass*, const message::MessageHandler&) override {}
    void RemoveMessageHandler(const net::object::MetaClass*) override {}
    message::MessageHandler GetMessageHandler(const net::object::MetaClass*) const override { return {}; }
    bool Dispatch(const std::shared_ptr<net::message::MessageChannel>&,
                  const std::shared_ptr<net::object::Object>&) override
    {
        return false;
    }
};

// One kind of client with what is expected of it. Both tests run the same steps over each row.
struct Case
{
    const char* name;
    // Builds a new client on each call and returns it as the shared base, so the tests need not
    // know the kind. The counter passed in must live longer than the client.
    std::function<std::shared_ptr<ListeningCRUDClient>(int& closes)> make;
    // The dispatcher keys of the client's notification listeners together.
    std::size_t handlers;
    // Searched for in the captured log, so it holds the message text without anything a logger may
    // put around it.
    const char* warning;
};

// The match-room row expects one key more than the room row, 8 against 7, but the same warning,
// which names RoomClient in both.
const Case kCases[] = {
    {"room", [](int& closes) { return std::make_shared<CountingRoomClient>(closes); }, 7,
     "RoomClient.SetNotificationDispatcher: not a DefaultParameterMessageDispatcher, no room notification "
     "listener attached"},
    {"match room", [](int& closes) { return std::make_shared<CountingMatchRoomClient>(closes); }, 8,
     "RoomClient.SetNotificationDispatcher: not a DefaultParameterMessageDispatcher, no room notification "
     "listener attached"},
    {"replica", [](int& closes) { return std::make_shared<CountingReplicaClient>(closes); }, 4,
     "ReplicaClient.SetNotificationDispatcher: not a DefaultParameterMessageDispatcher, no replica "
     "notification listener attached"},
};

// Only tells the listeners about a close and leaves the channel itself alone, so a test can close
// the same channel several times.
void Close(const std::shared_ptr<net::message::MessageChannel>& channel)
{
    for (const auto& listener : channel->GetListeners())
    {
        listener->OnClose({channel});
    }
}

class ListeningCRUDClientTest : public ::testing::Test
{
protected:
    // Runs before each test and so before any client is made, as the clients are constructed from
    // these classes.
    void SetUp() override
    {
        room::test::RegisterRoomTestClasses();
        replica::RegisterReplicaClasses();
    }

    test::TestConnection connection;
    // A second channel to move to. The first test expects it to carry no listener at the start of
    // each row.
    std::shared_ptr<test::FakeMessageChannel> other = std::make_shared<test::FakeMessageChannel>();
};

TEST_F(ListeningCRUDClientTest, TheSameChannelTwiceIsWiredOnceAndAnotherTakesTheListener)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        int closes = 0;
        // The connection is shared by the rows and may bring listeners of its own, so the counts
        // are taken relative to this number.
        const std::size_t before = connection.channel->GetListeners().size();
        auto client = c.make(closes);
        client->Initialize(connection.channel, connection.requestDispatcher);
        client->Initialize(connection.channel, connection.requestDispatcher);
        EXPECT_EQ(connection.channel->GetListeners().size(), before + 1);
        Close(connection.channel);
        EXPECT_EQ(closes, 1) << "one close heard once";

        client->Initialize(other, connection.requestDispatcher);
        // Moving to another channel has to take the listener off the old one, not just add it to
        // the new one.
        EXPECT_EQ(connection.channel->GetListeners().size(), before);
        EXPECT_EQ(other->GetListeners().size(), 1u);
        Close(connection.channel);
        EXPECT_EQ(closes, 1) << "the channel before is no longer heard";
        Close(other);
        EXPECT_EQ(closes, 2);

        // A null channel detaches the client from the one it had, which also leaves the second
        // channel empty for the next row.
        client->Initialize(nullptr, connection.requestDispatcher);
        EXPECT_TRUE(other->GetListeners().empty());
        // Attached once more, so that the destruction below has a listener to remove.
        client->Initialize(connection.channel, connection.requestDispatcher);
        // This is the test's only reference. A listener that kept its client alive would stay on
        // the channel and fail the next check.
        client.reset();
        EXPECT_EQ(connection.channel->GetListeners().size(), before)
            << "the destroyed client leaves the channel";
        Close(connection.channel);
        EXPECT_EQ(closes, 2);
    }
}

TEST_F(ListeningCRUDClientTest, EveryListenerAttachesOnceAndAnotherKindOfDispatcherGetsNoneWithOneWarning)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        int closes = 0;
        auto client = c.make(closes);
        client->Initialize(connection.channel, connection.requestDispatcher);
        client->SetNotificationDispatcher(connection.messageDispatcher);
        client->SetNotificationDispatcher(connection.messageDispatcher);
        // An absolute number, so the dispatcher must be empty when a row starts. Each row ends
        // with 0 handlers for that reason.
        EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), c.handlers);
        client->SetNotificationDispatcher(nullptr);
        EXPECT_EQ(client->GetNotificationDispatcher(), connection.messageDispatcher)
            << "null changes nothing";
        EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), c.handlers);

        // Takes the listeners off but keeps the dispatcher itself, as the two checks below show.
        client->ClearNotificationDispatcher();
        EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 0u);
        EXPECT_EQ(client->GetNotificationDispatcher(), connection.messageDispatcher);
        // The same dispatcher must attach again after a clear, so comparing it with the remembered
        // one is not enough to skip the work.
        client->SetNotificationDispatcher(connection.messageDispatcher);
        EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), c.handlers);

        auto plain = std::make_shared<PlainDispatcher>();
        {
            // The inner block limits the capture to this one call.
            nolva::test::LogCapture log;
            client->SetNotificationDispatcher(plain);
            // The general text and the client's own text must each occur once. Together they show
            // a single warning, and that it is the expected one.
            EXPECT_EQ(log.Count("not a DefaultParameterMessageDispatcher"), 1u);
            EXPECT_EQ(log.Count(c.warning), 1u);
        }
        // The dispatcher is taken over although no listener could be attached to it.
        EXPECT_EQ(client->GetNotificationDispatcher(), plain);
        EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 0u) << "every listener left";

        // Goes back to the fitting dispatcher, so that the destructor has listeners to remove.
        client->SetNotificationDispatcher(connection.messageDispatcher);
        client.reset();
        EXPECT_EQ(connection.messageDispatcher->GetHandlerCount(), 0u)
            << "the destroyed client's listeners left";
    }
}

} // namespace
} // namespace nolva::client::core
