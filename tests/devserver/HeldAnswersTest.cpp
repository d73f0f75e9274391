// The hold fault, seen from clients over every protocol: logins handled at once but answered only when the
// test releases them, the oldest first and several in one call; an answer whose connection ended is
// dropped; and past the bound of kept answers a held request is answered at once.
#include "devserver/DevServer.h"

#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginResponse.h"
#include "support/E2eSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using client::core::auth::message::LoginMessage;
using client::core::auth::message::LoginResponse;
using e2e::test::ClientConnection;
using e2e::test::Outcome;
using net::object::MetaClassT;

class HeldAnswersTest : public e2e::test::E2eTest,
                        public ::testing::WithParamInterface<e2e::test::ProtocolCase>
{
protected:
    void Start(std::size_t maxHeld = DevServerConfig::kDefaultMaxHeldAnswers)
    {
        auto config = DefaultConfig();
        config.m_maxHeldAnswers = maxHeld;
        StartServer(config);
        m_server->GetFaults().Set(MetaClassT<LoginMessage>::GetInstance(), Fault::Hold());
    }

    // Sends a login and pumps until the server has handled it.
    std::shared_ptr<Outcome<LoginResponse>> SendLogin(ClientConnection& client)
    {
        auto outcome = std::make_shared<Outcome<LoginResponse>>();
        const std::size_t before = m_loggedIn();
        client.auth->Login(e2e::test::MakeLogin(e2e::test::kApplicationId), outcome->OnSuccess(),
                           outcome->OnFailure(), {});
        EXPECT_TRUE(PumpUntil([&] { return m_loggedIn() > before; }));
        return outcome;
    }

    std::function<std::size_t()> m_loggedIn = [this]
    {
        std::size_t count = 0;
        for (const auto& connection : m_server->GetConnections())
        {
            count += connection->IsLoggedIn() ? 1 : 0;
        }
        return count;
    };
};

TEST_P(HeldAnswersTest, HeldAnswersLeaveOnlyWhenReleasedOldestFirstAndSeveralTogether)
{
    Start();
    ClientConnection& first = ConnectRoom(GetParam().protocol);
    ClientConnection& second = ConnectRoom(GetParam().protocol);
    ClientConnection& third = ConnectRoom(GetParam().protocol);
    const auto a = SendLogin(first);
    const auto b = SendLogin(second);
    const auto c = SendLogin(third);
    EXPECT_EQ(m_server->GetHeldAnswerCount(), 3U);
    // Handled, not answered: however long the clients wait.
    PumpFor(200);
    EXPECT_FALSE(a->done || b->done || c->done);

    EXPECT_EQ(m_server->ReleaseHeldAnswers(2), 2U);
    EXPECT_EQ(m_server->GetHeldAnswerCount(), 1U);
    ASSERT_TRUE(PumpUntil([&] { return a->done && b->done; }));
    EXPECT_NE(a->response, nullptr);
    EXPECT_NE(b->response, nullptr);
    PumpFor(50);
    EXPECT_FALSE(c->done);
    EXPECT_EQ(m_server->ReleaseHeldAnswers(), 1U);
    ASSERT_TRUE(PumpUntil([&] { return c->done; }));
    EXPECT_NE(c->response, nullptr);
    EXPECT_EQ(m_server->ReleaseHeldAnswers(), 0U);
}

TEST_P(HeldAnswersTest, AHeldAnswerToAConnectionThatEndedIsDropped)
{
    Start();
    ClientConnection& gone = ConnectRoom(GetParam().protocol);
    ClientConnection& stays = ConnectRoom(GetParam().protocol);
    SendLogin(gone);
    const auto kept = SendLogin(stays);
    gone.channel->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 1; }));
    EXPECT_EQ(m_server->ReleaseHeldAnswers(), 1U);
    ASSERT_TRUE(PumpUntil([&] { return kept->done; }));
    EXPECT_NE(kept->response, nullptr);
    EXPECT_EQ(m_server->GetHeldAnswerCount(), 0U);
}

TEST_P(HeldAnswersTest, PastTheBoundAHeldRequestIsAnsweredAtOnce)
{
    nolva::test::LogCapture log;
    Start(2);
    ClientConnection& first = ConnectRoom(GetParam().protocol);
    ClientConnection& second = ConnectRoom(GetParam().protocol);
    ClientConnection& third = ConnectRoom(GetParam().protocol);
    const auto a = SendLogin(first);
    const auto b = SendLogin(second);
    EXPECT_EQ(m_server->GetHeldAnswerCount(), 2U);
    EXPECT_FALSE(log.Contains("goes at once"));
    const auto c = SendLogin(third);
    ASSERT_TRUE(PumpUntil([&] { return c->done; }));
    EXPECT_NE(c->response, nullptr);
    EXPECT_TRUE(log.Contains("2 answers held already, this one goes at once (fault)"));
    EXPECT_FALSE(a->done || b->done);
    EXPECT_EQ(m_server->ReleaseHeldAnswers(), 2U);
}

INSTANTIATE_TEST_SUITE_P(Protocols, HeldAnswersTest, ::testing::ValuesIn(e2e::test::kProtocols),
                         e2e::test::ProtocolName);

} // namespace
} // namespace nolva::devserver::test
