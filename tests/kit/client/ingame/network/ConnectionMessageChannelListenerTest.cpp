// The connection listener over an in-memory channel, for the orders that real sockets cannot make happen:
// a login result after the outcome or after the listener is gone, callbacks that report again from inside
// the outcome, and the master-server mode whose login runs as the channel's handshake.
#include "client/ingame/network/ConnectionMessageChannelListener.h"

#include "support/ClientTestSupport.h"
#include "support/ServerConnectionTestSupport.h"

#include "client/ingame/network/ServerConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolva::client::ingame::test
{
namespace
{

using core::error::ErrorCategory;
using Failure = ConnectOutcome::Failure;

// Keeps the callbacks of every login it is asked to run, so that the test decides when they answer.
class HeldAuthContext : public auth::AuthContext
{
public:
    // Call n fills index n of all three vectors, so a test can pair a connection with its
    // callbacks. Nothing is answered here. The stored connection is a strong reference, which
    // keeps that connection alive as long as this context lives.
    void Authenticate(const std::shared_ptr<network::ServerConnection>& connection, SuccessCallback onSuccess,
                      FailureCallback onFailure) override
    {
        connections.push_back(connection);
        successes.push_back(std::move(onSuccess));
        failures.push_back(std::move(onFailure));
    }
    bool IsAuthenticationMessage(const std::shared_ptr<network::ServerConnection>&,
                                 const std::shared_ptr<net::object::Object>&) const override
    {
        return false;
    }

    std::vector<std::shared_ptr<network::ServerConnection>> connections;
    std::vector<SuccessCallback> successes;
    std::vector<FailureCallback> failures;
};

// Joins a listener, a recording connection and a fake channel. Members are initialised in the
// order they are declared, whatever the constructor's list says, and MakeListener uses
// `connection` and `outcome`, so `listener` has to remain the last member.
struct Wiring
{
    explicit Wiring(std::shared_ptr<auth::AuthContext> context, bool authenticateOnConnect = true)
        : listener(
              TestConnector::MakeListener(connection, std::move(context), outcome, authenticateOnConnect))
    {
        connection->SetChannel(fake, 0);
        fake->AddListener(listener);
    }
    // Connect and Close call the listener directly and not through the fake channel, so the test
    // alone decides when an event happens and may repeat it.
    void Connect() { listener->OnConnect({channel}); }
    void Close() { listener->OnClose({channel}); }

    core::test::TestConnection wire;
    std::shared_ptr<core::test::FakeMessageChannel> fake = wire.channel;
    // The same object as `fake`, typed as the base class that the event arguments are built with.
    std::shared_ptr<net::message::MessageChannel> channel = fake;
    std::shared_ptr<RecordingConnection> connection = std::make_shared<RecordingConnection>();
    std::shared_ptr<ConnectOutcome> outcome = std::make_shared<ConnectOutcome>();
    std::shared_ptr<network::ConnectionMessageChannelListener> listener;
};

// For each row the login is answered twice, in opposite ways, and only the first answer may reach
// the outcome. In the second row failure(1007, External) comes first and is recorded as {1007,
// Client}; the success after it leaves `connected` at 0.
TEST(ConnectionMessageChannelListenerTest, TheLoginRunsOnceOnConnectAndOnlyItsFirstResultCounts)
{
    struct Case
    {
        const char* name;
        // Selects which of the two answers is given first; the other one always follows.
        bool succeed;
        std::vector<Failure> failures;
    };
    const Case cases[] = {
        {"success, then a failure", true, {}},
        // The category of the context is not passed on: a login failure is the client's.
        {"failure, then a success", false, {{1007, ErrorCategory::Client}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto context = std::make_shared<HeldAuthContext>();
        Wiring wiring(context);
        wiring.Connect();
        ASSERT_EQ(context->connections.size(), 1U);
        EXPECT_EQ(context->connections[0], wiring.connection);
        // Settled, the listener has let the context go.
        const auto failure = context->failures[0];
        const auto success = context->successes[0];
        if (c.succeed)
        {
            success();
            failure(1007, ErrorCategory::External);
        }
        else
        {
            failure(1007, ErrorCategory::External);
            success();
        }
        // Only the local variable still owns the context, so the listener dropped its reference on
        // settling, and the two copied callbacks hold none.
        EXPECT_EQ(context.use_count(), 1);
        // A second connect event must not start another login, and the close must reach the
        // connection without adding a failure to the settled outcome.
        wiring.Connect();
        wiring.Close();
        EXPECT_EQ(context->connections.size(), 1U);
        EXPECT_EQ(wiring.outcome->connected, c.succeed ? 1 : 0);
        EXPECT_EQ(wiring.outcome->failures, c.failures);
        EXPECT_EQ(wiring.connection->closes, 1);

        // A result that comes after the listener is gone is dropped.
        Wiring later(context);
        later.Connect();
        const std::weak_ptr<ConnectOutcome> outcome = later.outcome;
        // The fake channel and the wiring each own the listener, so both references must go before
        // it can be destroyed.
        later.fake->RemoveListener(later.listener);
        later.listener.reset();
        later.outcome.reset();
        // Shows that the login callbacks still stored in the context do not keep the outcome
        // alive.
        EXPECT_EQ(outcome.lock(), nullptr);
        // With the outcome gone there is nothing left to compare. The check is that both calls
        // return without touching destroyed objects.
        context->successes.back()();
        context->failures.back()(1, ErrorCategory::Client);
    }
}

// A context combined with a cleared flag leaves the outcome open at connect, until ReportConnected
// is called. Without a context the flag makes no difference and connecting is already the success.
TEST(ConnectionMessageChannelListenerTest, AMasterListenerWaitsForItsHandshakeAndNoContextMeansReadyAtConnect)
{
    struct Case
    {
        const char* name;
        bool withContext;
        bool authenticateOnConnect;
        int readyAfterConnect;
    };
    const Case cases[] = {
        {"master: the handshake settles it", true, false, 0},
        {"no context, flag set", false, true, 1},
        {"no context, flag cleared", false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Created even for the rows that do not pass it on, so that the check for zero logins can
        // be the same in each row.
        auto context = std::make_shared<HeldAuthContext>();
        Wiring wiring(c.withContext ? context : nullptr, c.authenticateOnConnect);
        wiring.Connect();
        // The repeated connect shows that a row ready at connect stays at 1 and that the master
        // row stays at 0.
        wiring.Connect();
        EXPECT_TRUE(context->connections.empty());
        EXPECT_EQ(wiring.outcome->connected, c.readyAfterConnect);
        // Takes the master row from 0 to 1. In the other rows the outcome is already settled, so
        // the count stays at 1. The failure on the next line comes too late in all three.
        wiring.listener->ReportConnected();
        wiring.listener->ReportFailure(1007, ErrorCategory::Client);
        EXPECT_EQ(wiring.outcome->connected, 1);
        EXPECT_TRUE(wiring.outcome->failures.empty());
    }
}

TEST(ConnectionMessageChannelListenerTest, ACallbackThatReportsAgainOrClosesFindsTheListenerSettled)
{
    Wiring wiring(nullptr);
    int connected = 0;
    int failed = 0;
    // Both failure callbacks raise the same counter, so a failure by either route would be
    // noticed.
    wiring.listener->SetFailedCallback([&](std::int32_t) { ++failed; });
    wiring.listener->SetChannelFailedCallback([&](std::int32_t) { ++failed; });
    // The listener has to be settled before it calls back. Otherwise ReportConnected would enter
    // this lambda again, and the failure, error or close after it could be reported to the caller
    // as a second outcome.
    wiring.listener->SetConnectedCallback(
        [&]
        {
            ++connected;
            wiring.listener->ReportConnected();
            wiring.listener->ReportFailure(3, ErrorCategory::Client);
            wiring.listener->OnError({wiring.channel, 1006});
            wiring.Close();
        });
    wiring.Connect();
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(wiring.listener->IsPending());
    // Closes and errors still reach the connection.
    EXPECT_EQ(wiring.connection->closes, 1);
    EXPECT_EQ(wiring.connection->errors, std::vector<std::int32_t>{1006});
    // A detach settles a listener that is still pending, as the next test shows; here it must add
    // nothing.
    wiring.listener->OnDetach();
    EXPECT_EQ(failed, 0);
}

// Connect is never called, so the held context stores no reference that could keep the connection
// alive after the reset. The error and the close then have no connection to reach and leave the
// listener pending. The detach settles it with 1004, not with the 1006 seen earlier.
TEST(ConnectionMessageChannelListenerTest, WithTheConnectionGoneOnlyTheChannelsEndSettlesIt)
{
    Wiring wiring(std::make_shared<HeldAuthContext>());
    wiring.connection.reset();
    wiring.listener->OnError({wiring.channel, 1006});
    wiring.Close();
    EXPECT_TRUE(wiring.listener->IsPending());
    wiring.listener->OnDetach();
    EXPECT_EQ(wiring.outcome->failures, (std::vector<Failure>{{1004, ErrorCategory::Network}}));
}

} // namespace
} // namespace nolva::client::ingame::test
