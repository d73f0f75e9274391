// The master-server connection's login as its channel's handshake, through the client facade against the
// development server: what is sent while a login is unanswered leaves after it, in order; a reconnection
// whose first login fails (refused, or the connection closed on it) logs in on the next attempt and sends
// what waited; and once every login is refused the channel gives up with 1010 once, failing each waiting
// search once, while the connect callbacks stay silent.
#include "support/ClientPollSupport.h"
#include "support/E2eSupport.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/ingame/network/MasterServerConnection.h"
#include "client/ingame/network/NolvaClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::core::auth::message::LoginMessage;
using client::ingame::network::ContextualFailureEventArgs;
using client::ingame::network::MasterServerConnectEventArgs;
using client::ingame::network::MasterServerConnection;
using client::ingame::network::NodeSearchEventArgs;
using client::ingame::network::NolvaClient;
using client::ingame::network::ServerConnectFailedEventArgs;

class MasterHandshakeTest : public E2eTest
{
protected:
    void SetUp() override
    {
        StartServer();
        m_server->SetMessageObserver(
            [this](const devserver::Connection& connection,
                   const std::shared_ptr<net::object::Object>& message)
            {
                const std::string name = message->GetMetaClass()->GetDisplayName();
                m_seen.push_back(std::to_string(connection.GetId()) + " " + name);
                if (name == "LoginMessage" && m_onLogin)
                {
                    m_onLogin(++m_logins);
                }
            });
        m_client = NolvaClient::Create(kApplicationId, m_clock.GetClock());
        m_extraProcess.push_back(PollWhileKept(m_client));
        m_client->ConnectMasterServer(
            "127.0.0.1", m_server->GetMasterPort(),
            [this](MasterServerConnectEventArgs a)
            {
                ++m_connected;
                m_master = a.m_connection;
            },
            [this](ServerConnectFailedEventArgs f) { m_connectFailures.push_back(f.m_errorCode); });
        ASSERT_TRUE(PumpUntil([this] { return m_master != nullptr; }));
        m_errors = std::make_shared<ConnectionState>();
        m_master->GetChannel()->AddListener(m_errors);
        m_seen.clear();
    }
    void TearDown() override
    {
        m_master.reset();
        E2eTest::TearDown();
        m_client.reset();
    }

    void Search(int index)
    {
        m_master->SearchNode(
            10, 0, [this, index](NodeSearchEventArgs) { m_answers.push_back(index); },
            [this](ContextualFailureEventArgs<MasterServerConnection> f)
            { m_failures.push_back(f.m_errorCode); },
            nullptr);
    }
    void Drop()
    {
        m_server->DropConnections();
        ASSERT_TRUE(PumpUntil([this] { return !m_master->IsConnected(); }));
    }
    std::size_t Seen(const std::string& entry) const
    {
        return static_cast<std::size_t>(std::count(m_seen.begin(), m_seen.end(), entry));
    }
    // The connect was ready once and nothing after it reached its callbacks.
    void ExpectConnectSilent() const
    {
        EXPECT_EQ(m_connected, 1);
        EXPECT_TRUE(m_connectFailures.empty());
    }

    std::shared_ptr<NolvaClient> m_client;
    std::shared_ptr<MasterServerConnection> m_master;
    std::shared_ptr<ConnectionState> m_errors;
    int m_connected = 0;
    std::vector<std::int32_t> m_connectFailures;
    std::vector<std::string> m_seen;
    int m_logins = 0;
    // Runs as the server receives each login, before its faults apply; the count starts at 1 after SetUp.
    std::function<void(int)> m_onLogin;
    std::vector<int> m_answers;
    std::vector<std::int32_t> m_failures;
};

TEST_F(MasterHandshakeTest, WhatIsSentWhileTheLoginIsUnansweredLeavesAfterItInOrder)
{
    m_server->GetFaults().Set(net::object::MetaClassT<LoginMessage>::GetInstance(),
                              devserver::Fault::Late(50));
    Drop();
    // Sending on the closed channel starts the reconnection.
    Search(0);
    ASSERT_TRUE(PumpUntil([this] { return !m_seen.empty(); }));
    ASSERT_TRUE(m_master->IsConnected()) << "connected again, its login unanswered";
    Search(1);
    Search(2);
    PumpFor(20);
    EXPECT_EQ(m_seen, (std::vector<std::string>{"2 LoginMessage"})) << "nothing passes the unanswered login";
    EXPECT_TRUE(m_answers.empty());

    ASSERT_TRUE(PumpUntil([this] { return m_answers.size() == 3; }));
    EXPECT_EQ(m_answers, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_seen, (std::vector<std::string>{"2 LoginMessage", "2 SearchMessage", "2 SearchMessage",
                                                "2 SearchMessage"}));
    EXPECT_TRUE(m_failures.empty());
    ExpectConnectSilent();
}

TEST_F(MasterHandshakeTest, AReconnectionWhoseFirstLoginFailsLogsInOnTheNextAndSendsWhatWaited)
{
    struct Case
    {
        const char* name;
        // Makes the reconnection's first login fail; undone at the next login.
        std::function<void(devserver::FaultPlan&)> fail;
    };
    const Case cases[] = {
        {"refused",
         [](devserver::FaultPlan& faults)
         {
             faults.Set(net::object::MetaClassT<LoginMessage>::GetInstance(),
                        devserver::Fault::ErrorCode(client::core::auth::error::InvalidApplicationIdToken));
         }},
        {"the connection closed on it", [](devserver::FaultPlan& faults) { faults.SetCloseAfter(1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_seen.clear();
        m_answers.clear();
        m_logins = 0;
        m_onLogin = [this, &c](int login)
        {
            if (login == 1)
            {
                c.fail(m_server->GetFaults());
            }
            else
            {
                m_server->GetFaults().ClearAll();
                m_server->GetFaults().SetCloseAfter(0);
            }
        };
        Drop();
        Search(0);
        Search(1);
        ASSERT_TRUE(PumpUntil([this] { return m_answers.size() == 2 || !m_failures.empty(); }));
        PumpFor(20);
        EXPECT_EQ(m_logins, 2);
        EXPECT_EQ(m_answers, (std::vector<int>{0, 1}));
        EXPECT_TRUE(m_failures.empty());
        EXPECT_TRUE(m_errors->errors.empty()) << "the channel did not give up";
        const std::vector<std::string> after(m_seen.end() - 3, m_seen.end());
        EXPECT_EQ(after.front().substr(after.front().find(' ')), " LoginMessage");
        EXPECT_EQ(after.back().substr(after.back().find(' ')), " SearchMessage");
        ExpectConnectSilent();
        m_onLogin = nullptr;
    }
}

TEST_F(MasterHandshakeTest, WhenEveryLoginIsRefusedTheChannelGivesUpOnceAndEachWaitingSearchFailsOnce)
{
    int closedEvents = 0;
    m_master->AddClosedListener([&](auto) { ++closedEvents; });
    m_server->GetFaults().Set(
        net::object::MetaClassT<LoginMessage>::GetInstance(),
        devserver::Fault::ErrorCode(client::core::auth::error::InvalidApplicationIdToken));
    Drop();
    for (int i = 0; i < 3; ++i)
    {
        Search(i);
    }
    ASSERT_TRUE(PumpUntil([this] { return m_failures.size() == 3; }));
    PumpFor(200);
    const std::int32_t gaveUp = 1010;
    EXPECT_EQ(m_failures, (std::vector<std::int32_t>{gaveUp, gaveUp, gaveUp}));
    EXPECT_TRUE(m_answers.empty());
    EXPECT_EQ(m_errors->errors, (std::vector<std::int32_t>{gaveUp})) << "reported once";
    // One for each refused login, whose channel the handshake closes, and one as it gives up.
    EXPECT_EQ(closedEvents, 3);
    // Two attempts after the drop, each refused; the third gives up.
    EXPECT_EQ(Seen("2 LoginMessage") + Seen("3 LoginMessage"), 2U);
    EXPECT_EQ(Seen("4 LoginMessage"), 0U);
    EXPECT_FALSE(m_master->IsConnected());
    ExpectConnectSilent();
}

} // namespace
} // namespace nolva::e2e::test
