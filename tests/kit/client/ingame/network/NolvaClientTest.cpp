// The client facade's processors and poll order, with processor makers that record: one processor per
// protocol number made on first use, the master's made once, and one Poll processing the master first,
// then the room processors by ascending protocol (7 being a TCP processor of its own).
#include "client/ingame/network/NolvaClient.h"

#include "support/FakeMessageChannel.h"

#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "net/message/ProcessorFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::network
{
namespace
{

// A processor whose channels never connect; it records each Process under its name.
class RecordingProcessor final : public net::message::MessageChannelProcessor
{
public:
    RecordingProcessor(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log)
    {
    }

    std::shared_ptr<net::message::MessageChannel>
    CreateChannel(const net::message::MessageChannelConfig&,
                  const std::shared_ptr<net::message::MessageChannelListener>& listener) override
    {
        auto channel = std::make_shared<core::test::FakeMessageChannel>();
        channel->AddListener(listener);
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
};

class RecordingClient final : public NolvaClient
{
public:
    std::vector<std::string> made;
    std::vector<std::string> processed;

protected:
    std::unique_ptr<core::connection::ReconnectableMessageChannelProcessor> CreateMasterProcessor() override
    {
        made.push_back("master");
        return std::make_unique<core::connection::ReconnectableMessageChannelProcessor>(
            std::make_unique<RecordingProcessor>("master", processed));
    }
    std::unique_ptr<net::message::MessageChannelProcessor> CreateRoomProcessor(int protocol) override
    {
        made.push_back(std::to_string(protocol));
        return std::make_unique<RecordingProcessor>(std::to_string(protocol), processed);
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
