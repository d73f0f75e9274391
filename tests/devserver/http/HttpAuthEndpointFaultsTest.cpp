// The HTTP faults of the development server's fault plan at its HTTP endpoint: a session answer under
// another status, with an unquoted member or an escaped quote before the session members (valid JSON
// either way), held for ever, or sent late on the server's clock; refusals stay as they are.
#include "devserver/http/HttpAuthEndpoint.h"

#include "devserver/Faults.h"
#include "devserver/login/SessionService.h"
#include "net/util/ManualClock.h"
#include "support/ChannelTestSupport.h"
#include "support/LogCapture.h"
#include "support/RawHttpExchange.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

namespace nolva::devserver::test
{
namespace
{

const std::string kToken = "fault-token-1";
const std::string kGoodRequest =
    nolva::test::RawHttpPost("/session", "{\"access_token\":\"" + kToken + "\"}");

struct Served
{
    Served()
        : sessions(clock.GetClock(), 30000, true), endpoint(Config(), sessions, clock.GetClock(), &faults)
    {
        started = endpoint.Start("127.0.0.1");
    }
    static HttpAuthEndpointConfig Config()
    {
        HttpAuthEndpointConfig config;
        config.m_enabled = true;
        config.m_accessTokens = {kToken};
        return config;
    }
    std::function<void()> Pump()
    {
        return [this] { endpoint.Process(); };
    }

    net::util::ManualClock clock;
    SessionService sessions;
    FaultPlan faults;
    HttpAuthEndpoint endpoint;
    bool started = false;
};

TEST(HttpAuthEndpointFaultsTest, AnsweredFaultsChangeOnlyTheSessionAnswer)
{
    Served served;
    ASSERT_TRUE(served.started);
    const struct Case
    {
        const char* name;
        HttpFault fault;
        std::string token;
        int status;
        const char* bodyStart;
    } cases[] = {
        {"no fault", {}, kToken, 200, "{\"nonce\":\""},
        {"status 500", HttpFault::Status(500), kToken, 500, "{\"nonce\":\""},
        {"status 299", HttpFault::Status(299), kToken, 299, "{\"nonce\":\""},
        {"status 300", HttpFault::Status(300), kToken, 300, "{\"nonce\":\""},
        {"an unquoted member first", HttpFault::UnquotedMemberFirst(), kToken, 200,
         "{\"expires_in\":300,\"nonce\":\""},
        {"an escaped quote", HttpFault::EscapedQuote(), kToken, 200,
         "{\"note\":\"say \\\"hi\\\"\",\"nonce\":\""},
        {"a refusal is left alone", HttpFault::Status(500), "other-token", 401, "{\"error\":"},
        {"a refusal is never held", HttpFault::NeverAnswer(), "other-token", 401, "{\"error\":"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        served.faults.SetHttpFault(c.fault);
        const nolva::test::RawHttpReply reply = nolva::test::RawHttpExchange(
            served.endpoint.GetHttpPort(),
            nolva::test::RawHttpPost("/session", "{\"access_token\":\"" + c.token + "\"}"), served.Pump());
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.rfind(c.bodyStart, 0), 0u) << reply.body;
        const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << "valid JSON: " << reply.body;
        if (c.status != 401)
        {
            for (const char* member : {"nonce", "session_id", "session_password"})
            {
                EXPECT_TRUE(body.contains(member) && body[member].is_string()) << member;
            }
        }
    }
    served.faults.ClearAll();
    EXPECT_EQ(served.faults.GetHttpFault().kind, HttpFault::Kind::kNone);
}

TEST(HttpAuthEndpointFaultsTest, ALateAnswerLeavesOnlyOnceTheServersClockReachesItsTime)
{
    Served served;
    ASSERT_TRUE(served.started);
    served.faults.SetHttpFault(HttpFault::Late(500));
    nolva::test::LogCapture log;
    const nolva::test::RawSocket socket = nolva::test::ConnectLoopback(served.endpoint.GetHttpPort());
    ASSERT_TRUE(nolva::test::SendAll(socket, kGoodRequest, served.Pump()));
    std::string received;
    // Read and held at this time.
    EXPECT_FALSE(
        nolva::test::ReadUntilClosed(socket, received, served.Pump(), std::chrono::milliseconds(100)));
    served.clock.AdvanceMilliseconds(499);
    EXPECT_FALSE(
        nolva::test::ReadUntilClosed(socket, received, served.Pump(), std::chrono::milliseconds(200)));
    EXPECT_EQ(received, "") << "not before its time";
    EXPECT_EQ(log.Count("http auth POST"), 0u);
    served.clock.AdvanceMilliseconds(1);
    EXPECT_TRUE(nolva::test::ReadUntilClosed(socket, received, served.Pump()));
    EXPECT_EQ(nolva::test::ParseRawHttpReply(received).status, 200);
    EXPECT_EQ(log.Count("http auth POST /session: 200"), 1u);
}

TEST(HttpAuthEndpointFaultsTest, AHeldRequestIsNeverAnsweredAndClosedWhenTheEndpointStops)
{
    Served served;
    ASSERT_TRUE(served.started);
    served.faults.SetHttpFault(HttpFault::NeverAnswer());
    nolva::test::LogCapture log;
    const nolva::test::RawSocket socket = nolva::test::ConnectLoopback(served.endpoint.GetHttpPort());
    ASSERT_TRUE(nolva::test::SendAll(socket, kGoodRequest, served.Pump()));
    std::string received;
    served.clock.AdvanceMilliseconds(60'000);
    EXPECT_FALSE(
        nolva::test::ReadUntilClosed(socket, received, served.Pump(), std::chrono::milliseconds(300)));
    EXPECT_EQ(received, "");
    EXPECT_EQ(log.Count("http auth POST /session: held unanswered (fault)"), 1u);
    // Held, not spinning: other requests are served meanwhile.
    served.faults.ClearAll();
    EXPECT_EQ(nolva::test::RawHttpExchange(served.endpoint.GetHttpPort(), kGoodRequest, served.Pump()).status,
              200);
    served.endpoint.Stop();
    EXPECT_TRUE(nolva::test::ReadUntilClosed(
        socket, received, [] {}, std::chrono::seconds(2)));
    EXPECT_EQ(received, "") << "closed unanswered";
}

// A request that ends inside Stop's last pass meets a holding fault there: the library must not be left
// with a connection held as it stops (it aborts the process), so the request is closed unanswered.
TEST(HttpAuthEndpointFaultsTest, ARequestEndingAsTheEndpointStopsIsClosedNotHeld)
{
    for (const HttpFault fault : {HttpFault::NeverAnswer(), HttpFault::Late(500)})
    {
        SCOPED_TRACE(static_cast<int>(fault.kind));
        Served served;
        ASSERT_TRUE(served.started);
        served.faults.SetHttpFault(fault);
        nolva::test::LogCapture log;
        const nolva::test::RawSocket socket = nolva::test::ConnectLoopback(served.endpoint.GetHttpPort());
        // All but the last byte, read by the endpoint; the last arrives just before Stop.
        ASSERT_TRUE(
            nolva::test::SendAll(socket, kGoodRequest.substr(0, kGoodRequest.size() - 1), served.Pump()));
        std::string received;
        EXPECT_FALSE(
            nolva::test::ReadUntilClosed(socket, received, served.Pump(), std::chrono::milliseconds(100)));
        ASSERT_TRUE(nolva::test::SendAll(socket, kGoodRequest.substr(kGoodRequest.size() - 1), [] {}));
        served.endpoint.Stop();
        EXPECT_FALSE(served.endpoint.IsRunning());
        EXPECT_TRUE(nolva::test::ReadUntilClosed(
            socket, received, [] {}, std::chrono::seconds(2)));
        EXPECT_EQ(received, "") << "closed unanswered";
        EXPECT_EQ(log.Count("http auth POST /session"), 0u);
    }
}

// The server's clock may read anything: a late answer whose time would pass the clock's end is held, not
// overflowed into the past.
TEST(HttpAuthEndpointFaultsTest, ALateAnswerPastTheClocksEndIsHeld)
{
    Served served;
    ASSERT_TRUE(served.started);
    served.clock.AdvanceNanoseconds(std::numeric_limits<std::int64_t>::max() - 1'000'000'000'000 -
                                    served.clock.Nanoseconds());
    served.faults.SetHttpFault(HttpFault::Late(std::numeric_limits<std::int32_t>::max()));
    const nolva::test::RawSocket socket = nolva::test::ConnectLoopback(served.endpoint.GetHttpPort());
    ASSERT_TRUE(nolva::test::SendAll(socket, kGoodRequest, served.Pump()));
    std::string received;
    EXPECT_FALSE(
        nolva::test::ReadUntilClosed(socket, received, served.Pump(), std::chrono::milliseconds(100)));
    EXPECT_EQ(received, "");
}

} // namespace
} // namespace nolva::devserver::test
