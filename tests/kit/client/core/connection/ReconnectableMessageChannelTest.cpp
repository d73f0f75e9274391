// The reconnectable channel against a scripted inner processor whose channels the test connects, drops
// and fails by hand: what the handshake filter passes, queue order, the attempt limit and the give-up,
// listener order, closing, and events of replaced inner channels.
#include "client/core/connection/ReconnectableMessageChannelProcessor.h"

#include "support/LogCapture.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::core::connection::test
{
namespace
{

using net::message::test::Events;
using net::message::test::MakePing;
using net::message::test::Ping;
using net::message::test::RecordingListener;

// The tests drive a reconnectable channel by hand over inner channels that never touch a network.
// ScriptedProcessor builds a ScriptedChannel for each inner connection the channel under test asks
// for and appends it to the fixture's list, so the newest entry is the live one. A test raises
// events on that entry, calls Process to let a requested reconnection happen, then compares the
// sequences recorded in sent and the shared listener log with what it expects. The handshake
// double only stores its two callbacks, so each test decides when, or whether, a login ends.
class ScriptedChannel final : public net::message::MessageChannel,
                              public std::enable_shared_from_this<ScriptedChannel>
{
public:
    explicit ScriptedChannel(std::shared_ptr<net::message::MessageChannelListener> listener)
        : m_listener(std::move(listener))
    {
    }

    bool IsConnected() const override { return m_connected; }
    const net::socket::Address& GetLocalAddress() const override { return m_address; }
    const net::socket::Address& GetRemoteAddress() const override { return m_address; }
    // Stays silent towards the listener, unlike Drop, so a close made by the channel under test
    // can be told from a connection lost underneath it.
    void Close() override
    {
        m_connected = false;
        m_closed = true;
    }
    void* GetAttachment() const override { return m_attachment; }
    void SetAttachment(void* attachment) override { m_attachment = attachment; }
    net::message::MessageChannelConfig* GetConfig() override { return &m_config; }
    const std::shared_ptr<net::channel::SocketChannel>& GetSocketChannel() const override { return m_socket; }
    const std::shared_ptr<net::message::ServerMessageChannel>& GetServerChannel() const override
    {
        return m_server;
    }
    net::message::MessageChannelListenerList GetListeners() const override { return {m_listener}; }
    // The listener given at construction is the only one an inner channel has, so adding and
    // removing do nothing.
    void AddListener(const std::shared_ptr<net::message::MessageChannelListener>&) override {}
    void RemoveListener(const std::shared_ptr<net::message::MessageChannelListener>&) override {}
    bool Send(const std::shared_ptr<net::object::Object>& message, bool) override { return Record(message); }
    bool Send(const std::shared_ptr<net::object::Object>& message) override { return Record(message); }

    // Sets the flag before raising the event, because the listener may send or query IsConnected
    // from inside OnConnect.
    void Connect()
    {
        m_connected = true;
        m_listener->OnConnect({Self()});
    }
    // Plays a connection lost from outside: the listener hears OnClose, but m_closed stays false,
    // since nobody called Close.
    void Drop()
    {
        m_connected = false;
        m_listener->OnClose({Self()});
    }
    // Raises the error without changing m_connected, so a test picks the connected or unconnected
    // case by calling Connect first or not.
    void Fail(std::int32_t code) { m_listener->OnError({Self(), code}); }
    void Receive(std::int32_t sequence)
    {
        const std::shared_ptr<net::object::Object> message = MakePing(sequence);
        m_listener->OnMessage({Self(), message, 9});
    }

    // Sequences of the Pings sent, in order.
    std::vector<int> sent;
    // Set by Close alone, which lets a test prove that a replaced inner channel was really closed
    // and not merely forgotten.
    bool m_closed = false;
    // Runs inside Send, after the sequence is recorded; a test uses it to break the connection in
    // the middle of a flush.
    std::function<void(int)> onSend;

private:
    // Needs the object to be owned by a shared_ptr already, which ScriptedProcessor ensures with
    // make_shared; it must not be called from the constructor.
    std::shared_ptr<net::message::MessageChannel> Self() { return shared_from_this(); }
    // Accepts every message, connected or not, and so leaves it to the channel under test to hold
    // messages back. The cast is unchecked, so tests may send nothing but Pings.
    bool Record(const std::shared_ptr<net::object::Object>& message)
    {
        const int sequence = std::static_pointer_cast<Ping>(message)->m_sequence;
        // Recorded before the hook runs, so a message whose hook drops the connection still counts
        // as sent.
        sent.push_back(sequence);
        if (onSend)
        {
            onSend(sequence);
        }
        return true;
    }

    std::shared_ptr<net::message::MessageChannelListener> m_listener;
    bool m_connected = false;
    void* m_attachment = nullptr;
    net::socket::Address m_address;
    net::message::MessageChannelConfig m_config;
    std::shared_ptr<net::channel::SocketChannel> m_socket;
    std::shared_ptr<net::message::ServerMessageChannel> m_server;
};

class ScriptedProcessor final : public net::message::MessageChannelProcessor
{
public:
    explicit ScriptedProcessor(std::vector<std::shared_ptr<ScriptedChannel>>& made) : m_made(made) {}
    std::shared_ptr<net::message::MessageChannel>
    CreateChannel(const net::message::MessageChannelConfig&,
                  const std::shared_ptr<net::message::MessageChannelListener>& listener) override
    {
        m_made.push_back(std::make_shared<ScriptedChannel>(listener));
        return m_made.back();
    }
    // The tests here open client channels only, so there is no server channel to hand out.
    std::shared_ptr<net::message::ServerMessageChannel>
    CreateServerChannel(const net::message::ServerMessageChannelConfig&,
                        const std::shared_ptr<net::message::ServerMessageChannelListener>&) override
    {
        return nullptr;
    }
    void Process() override {}

private:
    // A reference to the fixture's list, which must outlive this processor.
    std::vector<std::shared_ptr<ScriptedChannel>>& m_made;
};

// Sequence 0 is the login, the one message the filter passes.
class ReconnectableMessageChannelTest : public ::testing::Test
{
protected:
    ReconnectableMessageChannelTest() { net::object::MetaClassT<Ping>::GetInstance(); }

    // Creates the channel in one of three shapes: handshake with filter, handshake alone, or
    // neither. Without a handshake withFilter has no effect and both functions in the pair stay
    // empty. The first inner channel exists on return, so Inner() may be used at once.
    void Open(bool withHandshake, bool withFilter = true)
    {
        HandshakePair pair;
        if (withHandshake)
        {
            pair.handshake = [this](std::function<void()> onSuccess, std::function<void()> onFailure)
            {
                log->push_back("handshake");
                // Each new handshake overwrites both callbacks, so succeed and fail belong to the
                // latest one that started; a test that needs an older one must copy it first.
                succeed = std::move(onSuccess);
                fail = std::move(onFailure);
            };
            if (withFilter)
            {
                pair.filter = [](std::shared_ptr<net::object::Object> message)
                { return std::static_pointer_cast<Ping>(message)->m_sequence == 0; };
            }
        }
        channel = std::static_pointer_cast<ReconnectableMessageChannel>(
            processor.CreateChannel(net::message::MessageChannelConfig(), a, pair));
        // Added after A, which is what fixes the A-then-B order in the expected logs.
        channel->AddListener(b);
    }

    // Expects true for each message, whether it goes out at once or is only queued; a refused send
    // has to be tested on the channel directly.
    void Send(std::initializer_list<int> sequences)
    {
        for (const int sequence : sequences)
        {
            EXPECT_TRUE(channel->Send(MakePing(sequence)));
        }
    }

    // The newest inner channel, so the same call means another object after a Process that
    // reconnects. Tests use made[0] to reach the replaced one.
    ScriptedChannel& Inner() { return *made.back(); }

    // Declared before processor, whose inner processor keeps a reference to it; members are
    // destroyed in reverse order, so the list goes last.
    std::vector<std::shared_ptr<ScriptedChannel>> made;
    ReconnectableMessageChannelProcessor processor{std::make_unique<ScriptedProcessor>(made)};
    std::shared_ptr<Events> log = std::make_shared<Events>();
    std::shared_ptr<RecordingListener> a = std::make_shared<RecordingListener>("A", log);
    std::shared_ptr<RecordingListener> b = std::make_shared<RecordingListener>("B", log);
    std::shared_ptr<ReconnectableMessageChannel> channel;
    std::function<void()> succeed;
    std::function<void()> fail;
};

TEST_F(ReconnectableMessageChannelTest, LoginPassesTheFilterOthersWaitAndLeaveInOrderAfterIt)
{
    nolva::test::LogCapture capture;
    Open(true);
    Inner().Connect();
    // Listeners hear of the connection before the handshake starts.
    EXPECT_EQ(*log, (Events{"A connect", "B connect", "handshake"}));
    Send({1, 0, 2});
    EXPECT_EQ(Inner().sent, (std::vector<int>{0}));
    // Messages held back by a running handshake are no reason to reconnect, since the inner
    // channel is connected.
    EXPECT_FALSE(channel->IsReconnectRequested());
    EXPECT_TRUE(capture.Contains("Queue send test.Ping"));
    EXPECT_TRUE(capture.Contains("Handshake send test.Ping"));

    succeed();
    // With the queue already empty, 3 goes straight out behind the flushed 1 and 2.
    Send({3});
    EXPECT_EQ(Inner().sent, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(channel->IsHandshaking());
    EXPECT_EQ(channel->GetQueuedCount(), 0u);
    // A repeated on-success sends nothing twice.
    succeed();
    EXPECT_EQ(Inner().sent.size(), 4u);
}

TEST_F(ReconnectableMessageChannelTest, WithoutAFilterEveryMessageWaitsForTheHandshake)
{
    Open(true, false);
    Inner().Connect();
    Send({0, 1});
    // Even sequence 0 waits here: an empty filter lets nothing through, not everything.
    EXPECT_TRUE(Inner().sent.empty());
    succeed();
    EXPECT_EQ(Inner().sent, (std::vector<int>{0, 1}));
}

TEST_F(ReconnectableMessageChannelTest, FlushStopsWhenTheConnectionDropsAndKeepsTheRestInOrder)
{
    Open(true);
    Inner().Connect();
    Send({1, 2, 3});
    // The drop happens while 1 is being sent, so the flush has to notice the lost connection
    // before it takes 2 from the queue.
    Inner().onSend = [this](int sequence)
    {
        if (sequence == 1)
        {
            Inner().Drop();
        }
    };
    succeed();
    EXPECT_EQ(Inner().sent, (std::vector<int>{1}));
    EXPECT_EQ(channel->GetQueuedCount(), 2u);
    EXPECT_TRUE(channel->IsReconnectRequested());

    processor.Process();
    ASSERT_EQ(made.size(), 2u);
    Inner().Connect();
    // 0 passes the filter at once, while 4 joins the queue behind the leftover 2 and 3, giving 0,
    // 2, 3, 4 on the new connection.
    Send({0, 4});
    succeed();
    EXPECT_EQ(Inner().sent, (std::vector<int>{0, 2, 3, 4}));
}

TEST_F(ReconnectableMessageChannelTest, WithoutAHandshakeTheQueueLeavesOnConnect)
{
    Open(false);
    Send({1, 2});
    EXPECT_TRUE(channel->IsReconnectRequested());
    // The send while connecting replaces the connecting inner channel once.
    processor.Process();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[0]->m_closed);
    // Two sends came before this Process, yet they count as one attempt: requests are merged until
    // Process acts on them.
    EXPECT_EQ(channel->GetReconnectAttempts(), 1);
    Inner().Connect();
    Send({3});
    EXPECT_EQ(Inner().sent, (std::vector<int>{1, 2, 3}));
}

TEST_F(ReconnectableMessageChannelTest, TwoReconnectsThenOneGiveUpInListenerOrder)
{
    Open(true);
    Inner().Connect();
    succeed();
    // Each pass loses the connection and makes one new inner channel, so made grows to 2 and then
    // 3. A handshake counts as pending from the replacement on, even before the new channel
    // connects.
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        Inner().Drop();
        Send({attempt});
        processor.Process();
        EXPECT_EQ(made.size(), static_cast<std::size_t>(attempt + 1));
        EXPECT_TRUE(channel->IsHandshaking());
        EXPECT_FALSE(channel->IsReconnectRequested());
        Inner().Connect();
    }
    // The second connection's handshake never completes, so the counter is not reset.
    log->clear();
    Inner().Drop();
    Send({3});
    processor.Process();
    // The second call shows that the give-up is reported once and not on each Process.
    processor.Process();
    EXPECT_EQ(made.size(), 3u);
    EXPECT_EQ(*log, (Events{"A error 1010", "A close", "B error 1010", "B close"}));
    EXPECT_TRUE(channel->HasGivenUp());
    EXPECT_FALSE(channel->Send(MakePing(4)));
    // 1, 2 and 3 stay queued after the give-up, while 4 was refused and not added.
    EXPECT_EQ(channel->GetQueuedCount(), 3u);
    // The last inner channel is closed with the give-up; its late connect changes nothing.
    EXPECT_TRUE(Inner().m_closed);
    Inner().Connect();
    EXPECT_EQ(*log, (Events{"A error 1010", "A close", "B error 1010", "B close"}));
    EXPECT_FALSE(channel->IsConnected());
}

TEST_F(ReconnectableMessageChannelTest, ACompletedHandshakeResetsTheAttempts)
{
    Open(true);
    // Four rounds need four reconnections, more than the two allowed in a row, so the test passes
    // only if each completed handshake sets the counter back to 0. One first channel plus four
    // replacements makes 5.
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        Send({round + 10});
        processor.Process();
        Inner().Connect();
        succeed();
        EXPECT_EQ(channel->GetReconnectAttempts(), 0);
        Inner().Drop();
    }
    EXPECT_FALSE(channel->HasGivenUp());
    EXPECT_EQ(made.size(), 5u);
}

TEST_F(ReconnectableMessageChannelTest, ErrorsAskForAReconnectionOnlyWhenNotConnected)
{
    Open(true);
    Inner().Fail(1001);
    EXPECT_TRUE(channel->IsReconnectRequested());
    processor.Process();
    Inner().Connect();
    // The inner channel is connected though its handshake is still open; that is enough for an
    // error to be passed on without a new connection being asked for.
    Inner().Fail(1006);
    EXPECT_FALSE(channel->IsReconnectRequested());
    EXPECT_EQ(std::count(log->begin(), log->end(), "A error 1006"), 1);
    EXPECT_EQ(std::count(log->begin(), log->end(), "A error 1001"), 1);
    // The inner close is not passed on; messages are.
    Inner().Receive(7);
    Inner().Drop();
    EXPECT_EQ(std::count(log->begin(), log->end(), "B message 7"), 1);
    EXPECT_FALSE(a->Has("close"));
}

TEST_F(ReconnectableMessageChannelTest, EventsOfAReplacedInnerChannelAndItsLateLoginAreIgnored)
{
    Open(true);
    Inner().Connect();
    const std::function<void()> lateSuccess = succeed;
    Send({5});
    made[0]->Drop();
    Send({6});
    processor.Process();
    log->clear();
    // From here made[0] is the replaced channel, and whatever it raises must neither reach the
    // listeners nor touch the state of its successor.
    made[0]->Connect();
    made[0]->Receive(8);
    made[0]->Fail(1006);
    lateSuccess();
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(channel->IsHandshaking());
    EXPECT_FALSE(channel->IsReconnectRequested());
    // 5 and 6 are still waiting: the late success of the old login must not flush them into a
    // connection that has not logged in.
    EXPECT_EQ(channel->GetQueuedCount(), 2u);
}

TEST_F(ReconnectableMessageChannelTest, FailedHandshakeClosesAndAsksForAReconnection)
{
    Open(true);
    Inner().Connect();
    fail();
    // A failed handshake is reported to the listeners as a close, whereas a dropped inner
    // connection is not.
    EXPECT_EQ(std::count(log->begin(), log->end(), "A close"), 1);
    EXPECT_TRUE(channel->IsReconnectRequested());
    processor.Process();
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(ReconnectableMessageChannelTest, ACloseDuringTheHandshakeAsksForAReconnectionAndAReadyOnesDoesNot)
{
    Open(true);
    Inner().Connect();
    Inner().Drop();
    EXPECT_TRUE(channel->IsReconnectRequested()) << "a login whose channel closed can never complete";
    EXPECT_FALSE(a->Has("close"));
    processor.Process();
    ASSERT_EQ(made.size(), 2u);
    Inner().Connect();
    succeed();
    Inner().Drop();
    EXPECT_FALSE(channel->IsReconnectRequested()) << "a ready channel waits for the next send";

    // Closed during each handshake from then on: the attempts run out and the channel gives up.
    Send({1});
    // One send starts the series; after that each drop during a handshake asks for the next
    // attempt by itself. Two passes bring made from 2 to 4, and the Process after them gives up
    // without making a fifth.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        processor.Process();
        Inner().Connect();
        Inner().Drop();
    }
    processor.Process();
    EXPECT_EQ(made.size(), 4u);
    EXPECT_EQ(std::count(log->begin(), log->end(), "A error 1010"), 1);
}

TEST_F(ReconnectableMessageChannelTest, CloseTellsTheListenersOnceAndLeavesEmptyAccessors)
{
    Open(false);
    int attachment = 0;
    channel->SetAttachment(&attachment);
    EXPECT_EQ(channel->GetAttachment(), &attachment);
    channel->Close();
    channel->Close();
    // The listeners are told even though the channel never connected, and the second Close adds
    // nothing.
    EXPECT_EQ(*log, (Events{"A close", "B close"}));
    EXPECT_TRUE(made[0]->m_closed);
    EXPECT_FALSE(channel->IsConnected());
    EXPECT_EQ(channel->GetAttachment(), nullptr);
    channel->SetAttachment(&attachment);
    // With the inner channel gone, the accessors that return references must still have an empty
    // value to refer to.
    EXPECT_EQ(channel->GetSocketChannel(), nullptr);
    EXPECT_EQ(channel->GetServerChannel(), nullptr);
    EXPECT_EQ(channel->GetRemoteAddress().GetPort(), 0);
    // A send after Close brings the channel back at the next Process.
    Send({1});
    processor.Process();
    EXPECT_EQ(made.size(), 2u);
    EXPECT_NE(channel->GetInnerChannel(), nullptr);
}

TEST_F(ReconnectableMessageChannelTest, ADroppedChannelLeavesTheProcessorWithoutNotice)
{
    Open(false);
    channel->RemoveListener(b);
    EXPECT_EQ(channel->GetListeners().size(), 1u);
    EXPECT_EQ(processor.GetChannelCount(), 1u);
    channel.reset();
    // The processor does not keep the channel alive; it drops its entry on the next Process after
    // the last owner lets go.
    processor.Process();
    EXPECT_EQ(processor.GetChannelCount(), 0u);
    // The list still holds the inner channel, so it can raise an event after its reconnectable
    // channel is destroyed; that event must end nowhere.
    made[0]->Connect();
    EXPECT_TRUE(log->empty());
}

} // namespace
} // namespace nolva::client::core::connection::test
