// The bound on what the devserver queues for one connection, end to end over each room protocol: a member
// whose client is no longer pumped (it neither reads nor acknowledges) is closed once its queue passes the
// bound, with an INFO line naming it and the bytes held, while the sender and a member that reads get every
// relay, before the close and after it.
#include "support/E2eSupport.h"

#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nolva::e2e::test
{
namespace
{

namespace room_message = client::room::message;
using client::match::CustomizableMatchRoomClient;

constexpr std::size_t kBound = 256 * 1024;
constexpr std::size_t kPayloadBytes = 32 * 1024;
// Far more than the bound and what the kernel's buffers take on loopback: without a bound every one of
// them would be held for the stalled member.
constexpr int kMaxRelays = 1000;
constexpr int kRelaysAfterClose = 3;

// Counts what a member's channel receives.
class Inbox : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        if (std::dynamic_pointer_cast<room_message::RoomRelayNotification>(event.message) != nullptr)
        {
            ++relays;
        }
        else if (event.message != nullptr &&
                 event.message->GetMetaClass()->GetDisplayName() == "RoomLeaveNotification")
        {
            ++leaves;
        }
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override { ++closes; }
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    int relays = 0;
    int leaves = 0;
    int closes = 0;
};

struct Member
{
    ClientConnection* client = nullptr;
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    std::shared_ptr<CustomizableMatchRoomClient> rooms = std::make_shared<CustomizableMatchRoomClient>();
};

class OutgoingQueueBoundTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    void SetUp() override
    {
        devserver::DevServerConfig config = DefaultConfig();
        config.m_maxQueuedSendBytes = kBound;
        StartServer(config);
        // The stalled member's client runs on processors of its own, pumped until the test stops them.
        m_extraProcess.push_back(
            [this]
            {
                if (!m_stalled)
                {
                    m_stalledConnector.Poll();
                }
            });
        Join(m_sender, ConnectRoom(GetParam().protocol), true);
        Join(m_reader, ConnectRoom(GetParam().protocol), false);
        const std::size_t before = m_server->GetConnectionCount();
        const std::int32_t protocol = GetParam().protocol;
        m_clients.push_back(std::make_unique<ClientConnection>(m_stalledConnector, protocol,
                                                               m_server->GetRoomPort(protocol)));
        ClientConnection& stalled = *m_clients.back();
        ASSERT_TRUE(PumpUntil(
            [&] { return stalled.channel->IsConnected() && m_server->GetConnectionCount() > before; }));
        m_stalledId = m_server->GetConnections().back()->GetId();
        Join(m_stalledMember, stalled, false);
        PumpFor(50);
    }
    void TearDown() override
    {
        m_stalled = false;
        E2eTest::TearDown();
    }

    void Join(Member& member, ClientConnection& client, bool creates)
    {
        member.client = &client;
        client.channel->AddListener(member.inbox);
        const auto login = Login(client, MakeLogin(kApplicationId));
        ASSERT_NE(login.response, nullptr);
        member.rooms->Initialize(client.channel, client.requests);
        if (creates)
        {
            auto created = std::make_shared<Outcome<client::core::message::CreateResponse>>();
            member.rooms->CreateRoom({}, "sender", created->OnSuccess(), created->OnFailure(), {});
            ASSERT_TRUE(PumpUntil([&] { return created->done; }));
            ASSERT_NE(created->response, nullptr);
            const auto* room = dynamic_cast<const client::match::room::model::CustomizableMatchRoom*>(
                created->response->m_model.get());
            ASSERT_NE(room, nullptr);
            m_roomId = room->m_primaryKey;
            return;
        }
        auto joined = std::make_shared<Outcome<room_message::RoomJoinResponse>>();
        member.rooms->JoinRoom(m_roomId, "member", joined->OnSuccess(), joined->OnFailure(), {});
        ASSERT_TRUE(PumpUntil([&] { return joined->done; }));
        ASSERT_NE(joined->response, nullptr) << "code " << joined->code;
    }

    // One relay from the sender, pumped until its answer and the reader's notification are in.
    bool Relay(int sent)
    {
        auto answer = std::make_shared<Outcome<room_message::RoomRelayResponse>>();
        m_sender.rooms->SendRoomRelay(
            true, std::make_shared<net::object::StringObject>(std::string(kPayloadBytes, 'q')),
            answer->OnSuccess(), answer->OnFailure(), {});
        return PumpUntil([&] { return answer->done && m_reader.inbox->relays == sent; }) &&
               answer->response != nullptr;
    }

    bool StalledIsOpen() const
    {
        for (const auto& connection : m_server->GetConnections())
        {
            if (connection->GetId() == m_stalledId)
            {
                return true;
            }
        }
        return false;
    }

    client::ingame::test::TestConnector m_stalledConnector{m_clock.GetClock()};
    bool m_stalled = false;
    Member m_sender;
    Member m_reader;
    Member m_stalledMember;
    std::uint64_t m_stalledId = 0;
    long long m_roomId = -1;
};

TEST_P(OutgoingQueueBoundTest, AMemberThatStopsReadingIsClosedAtTheBoundAndTheOthersGetEveryRelay)
{
    nolva::test::LogCapture capture;
    const std::string closedLine = "connection " + std::to_string(m_stalledId) + " closed: ";
    m_stalled = true;
    int sent = 0;
    while (sent < kMaxRelays && capture.Count(closedLine) == 0)
    {
        ASSERT_TRUE(Relay(++sent)) << "relay " << sent;
    }
    ASSERT_EQ(capture.Count(closedLine), 1u) << "still open after " << sent << " relays";
    ASSERT_TRUE(PumpUntil([&] { return !StalledIsOpen(); }));
    EXPECT_EQ(capture.Count(closedLine), 1u);

    // The line names the bytes held: past the bound, by no more than one relay notification (over reliable
    // UDP each of its packets counts as a whole buffer).
    std::size_t held = 0;
    for (const std::string& line : capture.Lines())
    {
        if (const std::size_t at = line.find(closedLine); at != std::string::npos)
        {
            held = std::stoull(line.substr(at + closedLine.size()));
            EXPECT_NE(line.find("more than the bound of " + std::to_string(kBound)), std::string::npos)
                << line;
        }
    }
    EXPECT_GT(held, kBound);
    EXPECT_LE(held, kBound + 2 * kPayloadBytes);

    // The others lose nothing: the leave reaches them, and so does every relay after it.
    EXPECT_TRUE(PumpUntil([&] { return m_reader.inbox->leaves == 1 && m_sender.inbox->leaves == 1; }));
    for (int i = 0; i < kRelaysAfterClose; ++i)
    {
        ASSERT_TRUE(Relay(++sent));
    }
    EXPECT_EQ(m_reader.inbox->relays, sent);
    EXPECT_EQ(m_server->GetConnectionCount(), 2u);
    EXPECT_TRUE(m_sender.client->channel->IsConnected());
    EXPECT_TRUE(m_reader.client->channel->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Protocols, OutgoingQueueBoundTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test
