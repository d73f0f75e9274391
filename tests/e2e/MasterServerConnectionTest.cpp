// The master-server connection against the development server's master listener over TCP: it connects
// and logs in by application id, a search gets exactly one answer, and when the server drops the
// connection the closed event is raised once while a pending search waits for its time-out (code 9).
#include "client/ingame/network/MasterServerConnection.h"

#include "support/LogCapture.h"
#include "support/ServerConnectionTestSupport.h"

#include "client/core/request/RequestTimeout.h"
#include "client/ingame/auth/ApplicationIdAuthContext.h"
#include "client/match/RegisterMatchClasses.h"
#include "net/message/ProcessorFactory.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::core::error::ErrorCategory;
using client::ingame::network::ContextualFailureEventArgs;
using client::ingame::network::MasterServerConnection;
using client::ingame::network::MasterServerConnectionClosedEventArgs;
using client::ingame::network::NodeSearchEventArgs;

const std::string kApplicationId = "master-connection-application-id";

class MasterServerConnectionE2eTest : public testing::Test
{
protected:
    void SetUp() override
    {
        client::match::RegisterMatchClasses();
        devserver::DevServerConfig config;
        config.m_applicationIds = {kApplicationId};
        ASSERT_TRUE(m_pair.Start(std::move(config)));
        m_master = std::make_shared<MasterServerConnection>(
            std::weak_ptr<client::ingame::network::NolvaClient>(), m_clock.GetClock());
        m_made = m_pair.Connector().Connect(
            m_master, m_pair.Server().GetMasterPort(), net::message::kProtocolTcp,
            std::make_shared<client::ingame::auth::ApplicationIdAuthContext>(kApplicationId));
        ASSERT_TRUE(m_pair.PumpUntil([this] { return m_made.outcome->Settled(); }));
        ASSERT_EQ(m_made.outcome->connected, 1) << "logged in on the master listener";
    }
    void TearDown() override
    {
        m_master.reset();
        m_pair.Stop();
    }

    net::util::ManualClock m_clock;
    client::ingame::test::ServerAndConnector m_pair{&m_clock};
    std::shared_ptr<MasterServerConnection> m_master;
    client::ingame::test::TestServerConnection m_made;
};

TEST_F(MasterServerConnectionE2eTest, ASearchOnTheMasterGetsExactlyOneAnswer)
{
    int answers = 0;
    m_master->SearchNode(
        10, 0, [&](NodeSearchEventArgs) { ++answers; },
        [&](ContextualFailureEventArgs<MasterServerConnection> f)
        {
            ++answers;
            EXPECT_EQ(f.m_category, ErrorCategory::Client);
            EXPECT_EQ(f.m_context.lock(), m_master);
        },
        client::core::request::MakeTimeout(5000));
    ASSERT_TRUE(m_pair.PumpUntil([&] { return answers > 0; }));
    m_pair.PumpFor(20);
    EXPECT_EQ(answers, 1);
}

TEST_F(MasterServerConnectionE2eTest, ADroppedConnectionRaisesClosedOnceAndAPendingSearchTimesOut)
{
    int closes = 0;
    m_master->AddClosedListener(
        [&](MasterServerConnectionClosedEventArgs a)
        {
            ++closes;
            EXPECT_EQ(a.m_connection.lock(), m_master);
        });
    std::vector<std::int32_t> failures;
    int successes = 0;
    // Sent, then the server drops every connection before it reads the request.
    m_master->SearchNode(
        10, 0, [&](NodeSearchEventArgs) { ++successes; },
        [&](ContextualFailureEventArgs<MasterServerConnection> f) { failures.push_back(f.m_errorCode); },
        client::core::request::MakeTimeout(3000));
    m_pair.Server().DropConnections();
    ASSERT_TRUE(m_pair.PumpUntil([&] { return closes > 0; }));
    m_pair.PumpFor(50);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(failures.empty()) << "a close leaves pending requests pending";

    m_clock.AdvanceMilliseconds(3000);
    m_pair.PumpFor(5);
    EXPECT_EQ(failures, (std::vector<std::int32_t>{9}));
    EXPECT_EQ(successes, 0);
}

} // namespace
} // namespace nolva::e2e::test
