// What one Poll of the client facade does for a room context against the development server: its clock
// request, once due, leaves before the replica sets of that context's owned objects; and a failure
// callback run by the poll's time-outs may let go of the client and the connection.
#include "support/ClientPollSupport.h"
#include "support/E2eSupport.h"
#include "support/NetworkObjectTestSupport.h"

#include "client/core/message/SearchMessage.h"
#include "client/core/request/RequestTimeout.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/object/NetworkObjectManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::ingame::network::NolvaClient;
using client::ingame::network::RoomContext;
using client::ingame::network::RoomServerConnectEventArgs;
using client::ingame::network::RoomServerConnection;

class PollOrderTest : public E2eTest
{
protected:
    void SetUp() override
    {
        StartServer();
        m_client = NolvaClient::Create(kApplicationId, m_clock.GetClock());
        m_extraProcess.push_back(PollWhileKept(m_client, &m_polling));
        m_client->ConnectRoomServer(
            "127.0.0.1", m_server->GetRoomPort(net::message::kProtocolTcp), net::message::kProtocolTcp,
            [this](RoomServerConnectEventArgs a) { m_connection = a.m_connection; }, nullptr);
        ASSERT_TRUE(PumpUntil([this] { return m_connection != nullptr; }));
        m_connection->CreateRoom(
            {}, {}, false, [this](std::shared_ptr<RoomContext> c) { m_room = std::move(c); }, nullptr,
            nullptr);
        ASSERT_TRUE(PumpUntil([this] { return m_room != nullptr; }));
    }
    void TearDown() override
    {
        m_room.reset();
        m_connection.reset();
        E2eTest::TearDown();
        m_client.reset();
    }

    std::shared_ptr<NolvaClient> m_client;
    std::shared_ptr<RoomServerConnection> m_connection;
    std::shared_ptr<RoomContext> m_room;
    // While false the pump leaves the client alone, so that a test runs one Poll itself.
    bool m_polling = true;
};

TEST_F(PollOrderTest, ADueClockRequestLeavesBeforeTheContextsReplicaSets)
{
    std::vector<std::string> log;
    auto object = std::make_shared<client::ingame::test::TestNetworkObject>(5, log);
    auto group = std::make_shared<client::ingame::sync::ManualSyncGroup>();
    auto property =
        std::make_shared<client::ingame::test::TestSyncProperty>("hp", client::ingame::test::Int(1));
    group->AddProperty(property);
    object->AddSyncGroup(group);
    m_room->GetNetworkObjectManager()->CreateNetworkObject(object);
    ASSERT_TRUE(PumpUntil([&] { return object->GetReplica() != nullptr; }));
    PumpFor(20);

    std::vector<std::string> seen;
    m_server->SetMessageObserver(
        [&](const devserver::Connection&, const std::shared_ptr<net::object::Object>& message)
        {
            const std::string name = message->GetMetaClass()->GetDisplayName();
            if (name == "SyncTimeMessage" || name == "ReplicaSetMessage")
            {
                seen.push_back(name);
            }
        });
    // Both due in the same Poll: the clock past its interval since the context was made, the set marked.
    m_polling = false;
    m_clock.AdvanceMilliseconds(10001);
    property->value = client::ingame::test::Int(2);
    group->m_dirty = true;
    m_client->Poll();
    // Nothing more can be due for ten seconds, so what arrives now left in that one Poll.
    group->m_dirty = false;
    m_polling = true;
    ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
    PumpFor(20);
    EXPECT_EQ(seen, (std::vector<std::string>{"SyncTimeMessage", "ReplicaSetMessage"}));
}

TEST_F(PollOrderTest, ATimeOutCallbackThatLetsGoOfTheClientAndTheConnectionIsSafe)
{
    m_server->GetFaults().Set(net::object::MetaClassT<client::core::message::SearchMessage>::GetInstance(),
                              devserver::Fault::NeverAnswer());
    const std::weak_ptr<NolvaClient> weakClient = m_client;
    const std::weak_ptr<RoomServerConnection> weakConnection = m_connection;
    std::vector<std::int32_t> failures;
    m_connection->SearchRoom(
        10, 0, nullptr,
        [&](auto f)
        {
            failures.push_back(f.m_errorCode);
            m_room.reset();
            m_connection.reset();
            m_client.reset();
        },
        client::core::request::MakeTimeout(5));
    ASSERT_TRUE(PumpUntil([&] { return !failures.empty(); }));
    PumpFor(20);
    EXPECT_EQ(failures, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(weakClient.lock(), nullptr);
    EXPECT_EQ(weakConnection.lock(), nullptr);
}

} // namespace
} // namespace nolva::e2e::test
