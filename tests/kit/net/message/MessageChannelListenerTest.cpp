// Listener lists of message channels: order, snapshots taken when an event starts, duplicates, and the
// listeners an accepted channel gets from the server's listeners.
#include "net/message/MessageChannelListener.h"

#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

namespace nolva::net::message::test
{
namespace
{

// Most tests here give several listeners one shared log, which makes the order of calls across
// listeners visible and not just the calls each of them got.
class MessageChannelListenerTest : public MessageHarness
{
};

// An event goes to the list as it stood when the event began. Message 1 runs over first and
// removed, while the list itself already changes to first and added; message 2 uses that new list.
TEST_F(MessageChannelListenerTest, ListenersAddedOrRemovedDuringAnEventCountFromTheNextEvent)
{
    StartServer();
    auto shared = std::make_shared<Events>();
    auto first = std::make_shared<RecordingListener>("first", shared);
    auto added = std::make_shared<RecordingListener>("added", shared);
    auto removed = std::make_shared<RecordingListener>("removed", shared);
    auto channel = Connect(first);
    channel->AddListener(removed);
    first->m_onMessage = [&](const MessageChannelMessageEvent& event)
    {
        // The message counter already includes the current message, so this is true during the
        // first event only. Without the check, message 2 would add the listener a second time.
        if (event.length > 0 && first->Messages() == 1)
        {
            event.channel->AddListener(added);
            event.channel->RemoveListener(removed);
        }
    };
    shared->clear();
    auto& server = m_serverRecorder->Accepted()[0];
    ASSERT_TRUE(server->Send(MakePing(1)));
    ASSERT_TRUE(server->Send(MakePing(2)));
    ASSERT_TRUE(PumpUntil([&] { return first->Messages() == 2; }));
    // `removed` still hears the event during which it was removed; `added` first hears the next one.
    EXPECT_EQ(*shared,
              (Events{"first message 1", "removed message 1", "first message 2", "added message 2"}));
    // The two left are `first` and `added`.
    EXPECT_EQ(channel->GetListeners().size(), 2u);
}

// The list is not a set. After the second add it reads twice, other, twice, and one message calls
// it in just that order.
TEST_F(MessageChannelListenerTest, ListenerAddedTwiceIsCalledTwiceAndRemovedOnce)
{
    StartServer();
    auto shared = std::make_shared<Events>();
    auto twice = std::make_shared<RecordingListener>("twice", shared);
    auto other = std::make_shared<RecordingListener>("other", shared);
    auto channel = Connect(twice);
    channel->AddListener(other);
    channel->AddListener(twice);
    shared->clear();
    auto& server = m_serverRecorder->Accepted()[0];
    ASSERT_TRUE(server->Send(MakePing(1)));
    // Both calls come from one message. The second is the last in the list, so `other` has been
    // called by then.
    ASSERT_TRUE(PumpUntil([&] { return twice->Messages() == 2; }));
    EXPECT_EQ(*shared, (Events{"twice message 1", "other message 1", "twice message 1"}));

    // One call takes out both entries, not just the first one found.
    channel->RemoveListener(twice);
    EXPECT_EQ(channel->GetListeners(), (MessageChannelListenerList{other}));
    shared->clear();
    ASSERT_TRUE(server->Send(MakePing(2)));
    // The counter still includes message 1, so 2 here means one new message.
    ASSERT_TRUE(PumpUntil([&] { return other->Messages() == 2; }));
    EXPECT_EQ(*shared, (Events{"other message 2"}));
}

// Makes no listener for accepted channels.
class SilentServerListener : public ServerRecorder
{
public:
    using ServerRecorder::ServerRecorder;
    // A null result adds no entry to the accepted channel's list. The server listener itself still
    // hears the accept.
    std::shared_ptr<MessageChannelListener> CreateChannelListener() override { return nullptr; }
};

// All server listeners hear the accept before any channel listener hears the connect, so a server
// listener can set up the channel before its first event.
TEST_F(MessageChannelListenerTest, AcceptedChannelsTakeTheServerListenersInOrderAndAcceptComesFirst)
{
    auto shared = std::make_shared<Events>();
    // Replaced before StartServer, so that the server starts out with this recorder as its first
    // listener.
    m_serverRecorder = std::make_shared<ServerRecorder>("a", shared);
    auto second = std::make_shared<ServerRecorder>("b", shared);
    auto silent = std::make_shared<SilentServerListener>("c", shared);
    StartServer();
    // Added as a, c, b, so the expected log shows the order of adding and could not come from
    // sorting by name.
    m_server->AddListener(silent);
    m_server->AddListener(second);
    shared->clear();

    auto client = std::make_shared<RecordingListener>();
    auto channel = Connect(client);
    ASSERT_TRUE(PumpUntil([&] { return second->Accepted().size() == 1; }));
    EXPECT_EQ(*shared,
              (Events{"a accept", "c accept", "b accept", "a channel connect", "b channel connect"}));
    const auto accepted = m_serverRecorder->Accepted()[0];
    // Three server listeners but only two entries, as the silent one made none.
    EXPECT_EQ(accepted->GetListeners().size(), 2u);
    EXPECT_EQ(accepted->GetServerChannel(), m_server);
    // Only accepted channels know a server channel; one created as a client returns null.
    EXPECT_EQ(channel->GetServerChannel(), nullptr);
}

// The server channel ends like a message channel: close, then detach, then an empty listener list.
TEST_F(MessageChannelListenerTest, ServerListenersHearListenCloseAndDetach)
{
    StartServer();
    EXPECT_EQ(m_serverRecorder->Log(), (Events{"server listen"}));
    m_server->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_serverRecorder->Has("server detach"); }));
    EXPECT_EQ(m_serverRecorder->Log(), (Events{"server listen", "server close", "server detach"}));
    EXPECT_TRUE(m_server->GetListeners().empty());
    EXPECT_FALSE(m_server->IsConnected());
    m_server.reset();
}

// Another socket already listens on the port. Creating the channel still returns normally, and the
// failure reaches the listener as an event.
TEST_F(MessageChannelListenerTest, ServerThatCannotListenReportsNotResolved)
{
    net::test::RawSocket taken = net::test::RawSocket::Listen();
    ServerMessageChannelConfig config;
    config.m_host = "127.0.0.1";
    config.m_port = taken.Port();
    m_server = m_processor->CreateServerChannel(config, m_serverRecorder);
    Process();
    // The log has neither a listen nor a close, because the channel never got as far as listening.
    EXPECT_EQ(m_serverRecorder->Log(), (Events{"server error 1000"}));
}

} // namespace
} // namespace nolva::net::message::test
