// The outcome of one connect over real channels against the development server: what the connect's
// caller receives (ready, or a failure with its code and category) for each way the connect can go, that
// it receives it exactly once, and that every later close of the channel reaches only the connection.
#include "client/ingame/network/ConnectionMessageChannelListener.h"

#include "support/ChannelTestSupport.h"
#include "support/LogCapture.h"
#include "support/ServerConnectionTestSupport.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/ingame/auth/ApplicationIdAuthContext.h"
#include "devserver/DevServer.h"
#include "net/logging/LogManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolva::client::ingame::test
{
namespace
{

using core::error::ErrorCategory;
using Failure = ConnectOutcome::Failure;

// The server in SetUp is configured with this id alone, so a context carrying another string is
// refused because of the mismatch.
const std::string kApplicationId = "connect-outcome-application-id";

// Every setup except kNoContext hands the connect an ApplicationIdAuthContext, so the kNoServer
// and kReleasedBeforeConnect rows fail although a login was waiting to run.
enum class Setup
{
    kNoContext,
    kLogin,
    kWrongApplicationId,
    // The server closes the connection when the login arrives, leaving it unanswered.
    kCloseOnLogin,
    // Nothing listens on the port.
    kNoServer,
    // The caller lets the connection go before its channel has connected.
    kReleasedBeforeConnect,
};

// The rows use `ready` and `failure` as alternatives: a ready row carries nullopt, any other row
// the one expected failure. `connectedAfter` is independent of both, since a refused login fails
// the caller yet leaves the connection connected.
struct Case
{
    const char* name;
    std::int32_t protocol;
    Setup setup;
    bool ready;
    // A kNoServer row must hold a value here, because the test also dereferences it for the error
    // code that the connection itself should have received.
    std::optional<Failure> failure;
    // The connection is left connected, so a later close can be made.
    bool connectedAfter;
};

class ConnectOutcomeTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        core::RegisterCoreClasses();
        devserver::DevServerConfig config;
        config.m_applicationIds = {kApplicationId};
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the body can rely on
        // m_server being set. TearDown still runs in that case and calls Stop.
        ASSERT_TRUE(m_pair.Start(std::move(config)));
        m_server = &m_pair.Server();
    }
    void TearDown() override { m_pair.Stop(); }

    bool PumpUntil(const std::function<bool()>& done) { return m_pair.PumpUntil(done); }
    void PumpFor(int passes) { m_pair.PumpFor(passes); }

    ServerAndConnector m_pair;
    // Bound to a part of m_pair during construction, so m_pair has to stay declared above it.
    TestConnector& m_connector = m_pair.Connector();
    devserver::DevServer* m_server = nullptr;
};

// Each row arranges its setup, connects, and pumps until the outcome settles. It then pumps on, so
// that a second report would show up in the counts. Rows that stay connected go through a
// server-side drop as well, after which the outcome is compared again.
TEST_P(ConnectOutcomeTest, TheCallerHearsOneOutcomeAndLaterClosesReachOnlyTheConnection)
{
    const Case& c = GetParam();
    std::shared_ptr<auth::AuthContext> context;
    if (c.setup != Setup::kNoContext)
    {
        context = std::make_shared<auth::ApplicationIdAuthContext>(
            c.setup == Setup::kWrongApplicationId ? "not-the-application-id" : kApplicationId);
    }
    if (c.setup == Setup::kCloseOnLogin)
    {
        // Set before Connect, so the fault is already in place when the login arrives.
        m_server->GetFaults().SetCloseAfter(1);
    }
    // Declared at test scope so that the ClosedPort object lives through all the pumping below,
    // not just through the block that creates it.
    std::optional<net::test::ClosedPort> closed;
    std::uint16_t port = m_server->GetRoomPort(c.protocol);
    if (c.setup == Setup::kNoServer)
    {
        closed.emplace();
        port = closed->Port();
    }
    nolva::test::LogCapture log;
    // Lowered to debug so that the logger's level cannot filter out the line counted further down.
    net::logging::LogManager::GetInstance()
        .GetLogger("nolva.client.ingame.network")
        ->SetLevel(net::logging::kDebug);

    auto connection = std::make_shared<RecordingConnection>();
    TestServerConnection made = m_connector.Connect(connection, port, c.protocol, context);
    // The result carries its own strong reference. Unless it is dropped, resetting `connection`
    // below would not release the object.
    made.connection.reset();
    const std::weak_ptr<network::ServerConnection> weak = connection;
    if (c.setup == Setup::kReleasedBeforeConnect)
    {
        connection.reset();
        // An expired pointer proves that neither the listener nor the connecting channel owns the
        // connection.
        EXPECT_EQ(weak.lock(), nullptr);
    }
    ASSERT_TRUE(PumpUntil([&] { return made.outcome->Settled(); }));
    // Whatever is still to come (answers, closes, the channel's end) changes nothing for the caller.
    PumpFor(100);

    // `connected` is a counter and `failures` a list, so a repeated report gives 2 or a second
    // entry and fails these checks.
    EXPECT_EQ(made.outcome->connected, c.ready ? 1 : 0);
    EXPECT_EQ(made.outcome->failures, c.failure ? std::vector<Failure>{*c.failure} : std::vector<Failure>{});
    EXPECT_FALSE(made.listener->IsPending());
    EXPECT_EQ(log.Count("Channel connected, but the associated ServerConnection was deleted"),
              c.setup == Setup::kReleasedBeforeConnect ? 1U : 0U);
    if (connection == nullptr)
    {
        return;
    }
    EXPECT_EQ(connection->IsConnected(), c.connectedAfter);
    if (c.setup == Setup::kCloseOnLogin)
    {
        // The close that failed the caller with kClosed reached the connection too, once.
        EXPECT_EQ(connection->closes, 1);
    }
    if (c.setup == Setup::kNoServer)
    {
        // The connection hears the bare code, 1001 in this row, while the caller receives it
        // together with a category.
        EXPECT_EQ(connection->errors, std::vector<std::int32_t>{c.failure->code});
    }
    if (!c.connectedAfter)
    {
        return;
    }
    // A baseline is taken because only the difference matters. The wait ends at the first
    // additional close, and the further 50 passes give a duplicate time to appear before exactly
    // one more is required.
    const int closesBefore = connection->closes;
    m_server->DropConnections();
    ASSERT_TRUE(PumpUntil([&] { return connection->closes > closesBefore; }));
    PumpFor(50);
    EXPECT_EQ(connection->closes, closesBefore + 1);
    EXPECT_FALSE(connection->IsConnected());
    // Same expectation as before the drop: a ready connect must not gain a kClosed failure, and a
    // refused one must not gain a second failure.
    EXPECT_EQ(made.outcome->connected, c.ready ? 1 : 0);
    EXPECT_EQ(made.outcome->failures, c.failure ? std::vector<Failure>{*c.failure} : std::vector<Failure>{});
}

constexpr std::int32_t kTcp = net::message::kProtocolTcp;
constexpr std::int32_t kReliableUdp = net::message::kProtocolReliableUdp;
constexpr std::int32_t kMultiPort = net::message::kProtocolMultiPort;
constexpr Failure kRefused{core::auth::error::InvalidApplicationIdToken, ErrorCategory::Client};
constexpr Failure kClosed{network::ConnectionMessageChannelListener::kChannelClosed, ErrorCategory::Network};
constexpr Failure kConnectFailed{1001, ErrorCategory::Network};
constexpr Failure kGone{network::ConnectionMessageChannelListener::kConnectionGone, ErrorCategory::Network};

// The name of each row becomes part of the test name, so it has to be unique and made of
// characters GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ConnectOutcomeTest,
    ::testing::Values(
        Case{"LoginAcceptedTcp", kTcp, Setup::kLogin, true, std::nullopt, true},
        Case{"LoginAcceptedReliableUdp", kReliableUdp, Setup::kLogin, true, std::nullopt, true},
        Case{"LoginAcceptedMultiPort", kMultiPort, Setup::kLogin, true, std::nullopt, true},
        Case{"LoginRefusedTcp", kTcp, Setup::kWrongApplicationId, false, kRefused, true},
        Case{"LoginRefusedReliableUdp", kReliableUdp, Setup::kWrongApplicationId, false, kRefused, true},
        Case{"ClosedBeforeTheAnswerTcp", kTcp, Setup::kCloseOnLogin, false, kClosed, false},
        Case{"NeverConnectsTcp", kTcp, Setup::kNoServer, false, kConnectFailed, false},
        Case{"ReleasedBeforeConnectTcp", kTcp, Setup::kReleasedBeforeConnect, false, kGone, false},
        Case{"ReleasedBeforeConnectReliableUdp", kReliableUdp, Setup::kReleasedBeforeConnect, false, kGone,
             false},
        Case{"NoContextReadyAtConnectTcp", kTcp, Setup::kNoContext, true, std::nullopt, true},
        Case{"NoContextReadyAtConnectMultiPort", kMultiPort, Setup::kNoContext, true, std::nullopt, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace nolva::client::ingame::test
