// The client facade's processors and poll order, with processor makers that record: one processor per
// protocol number made on first use, the master's made once, and one Poll processing the master first,
// then the room processors by ascending protocol (7 being a TCP processor of its own), then each live
// connection's Update. The same order holds for every caller of the one connector: the facade, which
// tracks a connection once it is ready, and the test support, which tracks it from its connect.
#include "client/ingame/network/NolvaClient.h"

#include "support/FakeMessageChannel.h"
#include "support/ServerConnectionTestSupport.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/request/RequestTimeout.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "net/message/ProcessorFactory.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{
namespace
{

// A channel a RecordingProcessor made, with its first listener, so that a test can connect it.
struct OpenedChannel
{
    std::shared_ptr<net::message::MessageChannel> channel;
    std::shared_ptr<net::message::MessageChannelListener> listener;

    void Connect() const { listener->OnConnect({channel}); }
};

// A processor whose channels connect only when a test says so; it records each Process under its name.
class RecordingProcessor final : public net::message::MessageChannelProcessor
{
public:
    RecordingProcessor(std::string name, std::vector<std::string>& log,
                       std::vector<OpenedChannel>* opened = nullptr)
        : m_name(std::move(name)), m_log(log), m_opened(opened)
    {
    }

    std::shared_ptr<net::message::MessageChannel>
    CreateChannel(const net::message::MessageChannelConfig&,
                  const std::shared_ptr<net::message::MessageChannelListener>& listener) override
    {
        auto channel = std::make_shared<core::test::FakeMessageChannel>();
        channel->AddListener(listener);
        if (m_opened != nullptr)
        {
            m_opened->push_back({channel, listener});
        }
        return channel;
    }
    std::shared_ptr<net::message::ServerMessageChannel>
    CreateServerChannel(const net::message::ServerMessageChannelConfig&,
                        const std::shared_ptr<net::message::ServerMessageChannelListener>&) override
    {
        return nullptr;
    }
    void Process() override { m_log.push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    std::vector<OpenedChannel>* m_opened;
};

// What the processor makers of every caller record: the processors made, each Process, each channel.
struct ProcessorLog
{
    std::vector<std::string> made;
    std::vector<std::string> processed;
    std::vector<OpenedChannel> opened;

    std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor> MakeMaster()
    {
        made.push_back("master");
        return std::make_unique<core::connection::ReconnectableMessageChannelProcessor>(
            std::make_unique<RecordingProcessor>("master", processed, &opened));
    }
    std::unique_ptr<net::message::MessageChannelProcessor> MakeRoom(int protocol)
    {
        made.push_back(std::to_string(protocol));
        return std::make_unique<RecordingProcessor>(std::to_string(protocol), processed, &opened);
    }
};

class RecordingClient final : public NolvaClient
{
public:
    explicit RecordingClient(net::util::Clock clock = {}) : NolvaClient(std::move(clock)) {}

    ProcessorLog log;
    std::vector<std::string>& made = log.made;
    std::vector<std::string>& processed = log.processed;

protected:
    std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor> CreateMasterProcessor() override
    {
        return log.MakeMaster();
    }
    std::unique_ptr<net::message::MessageChannelProcessor> CreateRoomProcessor(int protocol) override
    {
        return log.MakeRoom(protocol);
    }
};

TEST(NolvaClientTest, ProcessorsAreMadeOnFirstUseAndPolledMasterFirstThenByProtocol)
{
    auto client = std::make_shared<RecordingClient>();
    client->Poll();
    EXPECT_TRUE(client->processed.empty());

    // Without a connected callback nothing keeps the connections; the processors stay all the same.
    for (const int protocol : {2, 0, 1, 7, 0})
    {
        client->ConnectRoomServer("127.0.0.1", 1, protocol, nullptr, nullptr);
    }
    client->ConnectMasterServer("127.0.0.1", 1, nullptr, nullptr);
    client->ConnectMasterServer("127.0.0.1", 1, nullptr, nullptr);
    EXPECT_EQ(client->made, (std::vector<std::string>{"2", "0", "1", "7", "master"}));

    client->Poll();
    EXPECT_EQ(client->processed, (std::vector<std::string>{"master", "0", "1", "2", "7"}));
    // Nothing is ready yet: the client holds no connection.
    EXPECT_EQ(client->GetServerConnectionCount(), 0u);
    std::weak_ptr<NolvaClient> weak = client;
    client.reset();
    EXPECT_TRUE(weak.expired());
}

// One caller of the connector, driven alike: connects (-1 for the master), its poll, and what it tracks.
struct Caller
{
    std::function<void(int protocol, std::shared_ptr<ServerConnection>& kept)> connect;
    std::function<void()> poll;
    std::function<std::size_t()> tracked;
    ProcessorLog* log;
};

Caller TheFacade(const net::util::Clock& clock, std::shared_ptr<RecordingClient>& client)
{
    client = std::make_shared<RecordingClient>(clock);
    const std::weak_ptr<RecordingClient> weak = client;
    return {[weak](int protocol, std::shared_ptr<ServerConnection>& kept)
            {
                if (protocol < 0)
                {
                    weak.lock()->ConnectMasterServer(
                        "127.0.0.1", 1, [&kept](MasterServerConnectEventArgs a) { kept = a.m_connection; },
                        nullptr);
                    return;
                }
                weak.lock()->ConnectRoomServer(
                    "127.0.0.1", 1, protocol,
                    [&kept](RoomServerConnectEventArgs a) { kept = a.m_connection; }, nullptr);
            },
            [weak] { weak.lock()->Poll(); }, [weak] { return weak.lock()->GetServerConnectionCount(); },
            &client->log};
}

Caller TheTestSupport(const net::util::Clock& clock, std::unique_ptr<ingame::test::TestConnector>& connector,
                      ProcessorLog& log)
{
    connector = std::make_unique<ingame::test::TestConnector>(
        clock, [&log](int protocol) { return log.MakeRoom(protocol); }, [&log] { return log.MakeMaster(); });
    ingame::test::TestConnector* raw = connector.get();
    return {[raw, clock](int protocol, std::shared_ptr<ServerConnection>& kept)
            {
                kept =
                    protocol < 0
                        ? raw->ConnectMaster(std::make_shared<ServerConnection>(clock), 1, nullptr).connection
                        : raw->Connect(1, protocol).connection;
            },
            [raw] { raw->Poll(); }, [raw] { return raw->GetConnectionCount(); }, &log};
}

TEST(NolvaClientTest, EveryCallerPollsTheMasterThenTheRoomsByProtocolThenItsConnectionsInTrackOrder)
{
    struct Case
    {
        const char* name;
        bool facade;
        // Connect indices in the order their Update runs.
        std::vector<int> updates;
    };
    const int protocols[] = {2, 0, 1, -1, 7, 0, -1};
    // Ready in an order of their own; the facade tracks in this one.
    const int readyOrder[] = {4, 3, 1, 6, 0, 2, 5};
    const Case cases[] = {
        {"the facade: in the order they became ready", true, {4, 3, 1, 6, 0, 2, 5}},
        {"the test support: in the order they connected", false, {0, 1, 2, 3, 4, 5, 6}},
    };
    core::RegisterCoreClasses();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        net::util::ManualClock clock;
        // Outlives the connector whose processors write into it.
        ProcessorLog supportLog;
        std::shared_ptr<RecordingClient> client;
        std::unique_ptr<ingame::test::TestConnector> connector;
        const Caller caller = c.facade ? TheFacade(clock.GetClock(), client)
                                       : TheTestSupport(clock.GetClock(), connector, supportLog);
        ProcessorLog& log = *caller.log;
        std::vector<std::shared_ptr<ServerConnection>> kept(std::size(protocols));
        for (std::size_t i = 0; i < kept.size(); ++i)
        {
            caller.connect(protocols[i], kept[i]);
        }
        EXPECT_EQ(log.made, (std::vector<std::string>{"2", "0", "1", "master", "7"}));
        ASSERT_EQ(log.opened.size(), kept.size());
        for (const int i : readyOrder)
        {
            log.opened[static_cast<std::size_t>(i)].Connect();
        }
        ASSERT_EQ(caller.tracked(), kept.size());

        // Each connection's Update fails its overdue request, whose callback writes "update i" beside the
        // processors' entries: one list tells the whole order.
        const auto pollWithOneOverdueRequestEach = [&]
        {
            log.processed.clear();
            for (std::size_t i = 0; i < kept.size(); ++i)
            {
                if (kept[i] != nullptr)
                {
                    kept[i]->GetRequestDispatcher()->Send(
                        kept[i]->GetChannel(), true, std::make_shared<core::time::message::SyncTimeMessage>(),
                        nullptr,
                        [&log, i](core::request::FailureResult)
                        { log.processed.push_back("update " + std::to_string(i)); },
                        core::request::MakeTimeout(1));
                }
            }
            clock.AdvanceMilliseconds(2);
            caller.poll();
            return log.processed;
        };
        const auto expectedWithout = [&](std::initializer_list<int> released)
        {
            std::vector<std::string> expected{"master", "0", "1", "2", "7"};
            for (const int i : c.updates)
            {
                if (std::find(released.begin(), released.end(), i) == released.end())
                {
                    expected.push_back("update " + std::to_string(i));
                }
            }
            return expected;
        };
        EXPECT_EQ(pollWithOneOverdueRequestEach(), expectedWithout({}));

        // Released connections leave the list at the next poll, the others keep their places.
        kept[1].reset();
        kept[3].reset();
        EXPECT_EQ(pollWithOneOverdueRequestEach(), expectedWithout({1, 3}));
        EXPECT_EQ(caller.tracked(), kept.size() - 2);
    }
}

TEST(NolvaClientTest, TheFactoriesSetTheirLoginsAndTheDefaultProcessorsFollowTheProtocolNumber)
{
    auto plain = NolvaClient::Create("app");
    EXPECT_EQ(plain->GetNodeAuthContextFactory(), nullptr);
    auto session = NolvaClient::CreateWithHttpSession("app", "token", nullptr);
    EXPECT_NE(session->GetNodeAuthContextFactory(), nullptr);
    // Not owned by a shared pointer: a connect cannot hand out weak references.
    NolvaClient unowned;
    EXPECT_THROW(unowned.ConnectRoomServer("127.0.0.1", 1, 0, nullptr, nullptr), std::bad_weak_ptr);
}

TEST(NolvaClientTest, ANodeIsConnectedOverTheProtocolItsTextNamesExactly)
{
    struct Case
    {
        const char* text;
        const char* processor;
    };
    const Case cases[] = {{"TCP", "0"},   {"UDP", "1"},        {"MULTIPORT", "2"}, {"udp", "0"},
                          {"MULTI", "0"}, {"MULTIPORTS", "0"}, {"", "0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto client = std::make_shared<RecordingClient>();
        auto master = std::make_shared<MasterServerConnection>(client);
        auto node = std::make_shared<match::node::model::CustomizableMatchServerNode>();
        node->m_host = "127.0.0.1";
        node->m_port = 1;
        node->m_protocol = c.text;
        master->ConnectToNode(node, nullptr, [](ServerConnectFailedEventArgs) { FAIL(); });
        EXPECT_EQ(client->made, (std::vector<std::string>{c.processor}));
    }
}

TEST(NolvaClientTest, AConnectToNoNodeOrWithoutTheClientFailsOnceWithItsCode)
{
    struct Case
    {
        const char* name;
        bool withNode;
        bool withClient;
        std::int32_t code;
    };
    const Case cases[] = {
        {"no node", false, true, MasterServerConnection::kNoNodesAvailable},
        {"client gone", true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto client = std::make_shared<RecordingClient>();
        auto master = std::make_shared<MasterServerConnection>(client);
        if (!c.withClient)
        {
            client.reset();
        }
        auto node =
            c.withNode ? std::make_shared<match::node::model::CustomizableMatchServerNode>() : nullptr;
        std::vector<ServerConnectFailedEventArgs> failures;
        master->ConnectToNode(node, nullptr, [&](ServerConnectFailedEventArgs f) { failures.push_back(f); });
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].m_errorCode, c.code);
        EXPECT_EQ(failures[0].m_category, core::error::ErrorCategory::Client);
    }
}

} // namespace
} // namespace nolva::client::ingame::network
