// What a connection's tally shows a test, over every protocol: the requests it sent, in all and by class,
// whatever the server made of them (the clock sync among them; refused, faulted and unknown requests too,
// other messages not), apart from every other connection's; and whether each frame came reliably, as the
// message observer reads it while the frame is handled.
#include "devserver/DevServer.h"

#include "client/core/UserUID.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"
#include "support/E2eSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using client::core::auth::message::LoginMessage;
using client::core::time::message::SyncTimeMessage;
using client::core::time::message::SyncTimeResponse;
using e2e::test::ClientConnection;
using net::object::MetaClassT;

class ConnectionTallyTest : public e2e::test::E2eTest,
                            public ::testing::WithParamInterface<e2e::test::ProtocolCase>
{
protected:
    // The server's connection of each client, in connect order.
    std::shared_ptr<Connection> ServerSide(std::size_t index) const
    {
        const auto connections = m_server->GetConnections();
        return index < connections.size() ? connections[index] : nullptr;
    }
};

TEST_P(ConnectionTallyTest, RequestsAreCountedPerConnectionAndClassWhateverTheirAnswer)
{
    StartServer();
    ClientConnection& first = ConnectRoom(GetParam().protocol);
    ClientConnection& second = ConnectRoom(GetParam().protocol);
    // Before the login: open (the clock sync) and refused (a get) alike.
    EXPECT_NE(Request<SyncTimeResponse>(first, std::make_shared<SyncTimeMessage>()).response, nullptr);
    EXPECT_EQ(Request<client::core::message::GetResponse>(
                  first, std::make_shared<client::core::message::GetMessage_>(
                             MetaClassT<client::core::UserUID>::GetInstance()))
                  .code,
              client::core::error::PermissionDenied);
    ASSERT_NE(Login(first, e2e::test::MakeLogin(e2e::test::kApplicationId)).response, nullptr);
    // A request the fault plan swallows, and a message that is no request.
    m_server->GetFaults().Set(MetaClassT<SyncTimeMessage>::GetInstance(), Fault::NeverAnswer());
    first.channel->Send(std::make_shared<SyncTimeMessage>(), true);
    first.channel->Send(std::make_shared<client::core::auth::message::LoginResponse>(), true);
    m_server->GetFaults().ClearAll();
    EXPECT_NE(Request<SyncTimeResponse>(first, std::make_shared<SyncTimeMessage>()).response, nullptr);
    EXPECT_NE(Request<SyncTimeResponse>(second, std::make_shared<SyncTimeMessage>()).response, nullptr);

    const std::shared_ptr<Connection> a = ServerSide(0);
    const std::shared_ptr<Connection> b = ServerSide(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetTally().GetRequestCount<SyncTimeMessage>(), 3);
    EXPECT_EQ(a->GetTally().GetRequestCount<LoginMessage>(), 1);
    EXPECT_EQ(a->GetTally().GetRequestCount<client::core::message::GetMessage_>(), 1);
    EXPECT_EQ(a->GetTally().GetRequestCount(), 5);
    // Six frames: the response sent to the server is one, but no request.
    EXPECT_EQ(a->GetTally().GetReliableFrameCount() + a->GetTally().GetUnreliableFrameCount(), 6);
    EXPECT_EQ(b->GetTally().GetRequestCount<SyncTimeMessage>(), 1);
    EXPECT_EQ(b->GetTally().GetRequestCount<LoginMessage>(), 0);
    EXPECT_EQ(b->GetTally().GetRequestCount(), 1);
}

TEST_P(ConnectionTallyTest, EachFrameIsSeenAsItCameReliablyOrNot)
{
    StartServer();
    ClientConnection& client = ConnectRoom(GetParam().protocol);
    // A first exchange, so that the reliable-UDP layer takes plain datagrams from this peer.
    ASSERT_NE(Request<SyncTimeResponse>(client, std::make_shared<SyncTimeMessage>()).response, nullptr);
    std::vector<bool> seen;
    m_server->SetMessageObserver(
        [&](const Connection& connection, const std::shared_ptr<net::object::Object>&)
        { seen.push_back(connection.IsLastFrameReliable()); });
    const bool sent[] = {false, true, false, false, true};
    for (const bool reliable : sent)
    {
        const std::size_t before = seen.size();
        client.channel->Send(std::make_shared<SyncTimeMessage>(), reliable);
        ASSERT_TRUE(PumpUntil([&] { return seen.size() > before; }));
    }
    m_server->SetMessageObserver(nullptr);
    // Over TCP every frame is reliable, whatever the sender asked.
    const bool stream = GetParam().protocol == net::message::kProtocolTcp;
    std::vector<bool> expected;
    for (const bool reliable : sent)
    {
        expected.push_back(stream || reliable);
    }
    EXPECT_EQ(seen, expected);
    const std::shared_ptr<Connection> server = ServerSide(0);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetTally().GetUnreliableFrameCount(), stream ? 0 : 3);
    EXPECT_EQ(server->GetTally().GetReliableFrameCount(), stream ? 6 : 3);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ConnectionTallyTest, ::testing::ValuesIn(e2e::test::kProtocols),
                         e2e::test::ProtocolName);

} // namespace
} // namespace nolva::devserver::test
