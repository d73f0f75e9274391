// What one peer can make the development server's HTTP endpoint hold, at each bound: connections open at
// once, memory for a request's head, and idle time; and https with the self-signed pair, which a client
// that names the certificate as its CA accepts and one that does not refuses.
#include "devserver/http/HttpAuthEndpoint.h"

#include "client/core/http/curl/CurlHttpClient.h"
#include "devserver/http/SelfSignedCertificate.h"
#include "devserver/login/SessionService.h"
#include "net/util/ManualClock.h"
#include "support/ChannelTestSupport.h"
#include "support/LogCapture.h"
#include "support/RawHttpExchange.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

using Clock = std::chrono::steady_clock;

const std::string kToken = "bounds-token-1";
const std::string kGoodBody = "{\"access_token\":\"" + kToken + "\"}";

struct Served
{
    explicit Served(HttpAuthEndpointConfig config)
        : sessions(clock.GetClock(), 30000, true),
          endpoint(WithToken(std::move(config)), sessions, clock.GetClock())
    {
        started = endpoint.Start("127.0.0.1");
    }
    static HttpAuthEndpointConfig WithToken(HttpAuthEndpointConfig config)
    {
        config.m_enabled = true;
        config.m_accessTokens = {kToken};
        return config;
    }
    std::function<void()> Pump()
    {
        return [this] { endpoint.Process(); };
    }
    int PostStatus(const std::string& head = "")
    {
        const std::string request = "POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                    head + "Content-Length: " + std::to_string(kGoodBody.size()) +
                                    "\r\n\r\n" + kGoodBody;
        return nolva::test::RawHttpExchange(endpoint.GetHttpPort(), request, Pump()).status;
    }

    net::util::ManualClock clock;
    SessionService sessions;
    HttpAuthEndpoint endpoint;
    bool started = false;
};

TEST(HttpAuthEndpointBoundsTest, AConnectionPastTheBoundWaitsUnservedUntilOneLeaves)
{
    HttpAuthEndpointConfig config;
    config.m_maxConnections = 2;
    Served served(config);
    ASSERT_TRUE(served.started);
    std::vector<nolva::test::RawSocket> held;
    for (int i = 0; i < 2; ++i)
    {
        held.push_back(nolva::test::ConnectLoopback(served.endpoint.GetHttpPort()));
        ASSERT_TRUE(held.back().IsOpen());
    }
    net::test::PumpFor(served.Pump(), 50);
    // One past the bound waits unaccepted (in the kernel's backlog, nothing held here) until one leaves.
    const nolva::test::RawSocket third = nolva::test::ConnectLoopback(served.endpoint.GetHttpPort());
    ASSERT_TRUE(third.IsOpen());
    ASSERT_TRUE(nolva::test::SendAll(third, nolva::test::RawHttpPost("/session", kGoodBody), served.Pump()));
    std::string received;
    EXPECT_FALSE(
        nolva::test::ReadUntilClosed(third, received, served.Pump(), std::chrono::milliseconds(300)));
    EXPECT_EQ(received, "") << "not served past the bound";

    held.front().Close();
    EXPECT_TRUE(nolva::test::ReadUntilClosed(third, received, served.Pump(), std::chrono::seconds(3)));
    EXPECT_EQ(nolva::test::ParseRawHttpReply(received).status, 200) << "served once one left";
}

TEST(HttpAuthEndpointBoundsTest, AHeadOverTheMemoryBoundIsRefusedWhileTheBodyBoundStands)
{
    HttpAuthEndpointConfig config;
    config.m_connectionMemoryBytes = 8 * 1024;
    Served served(config);
    ASSERT_TRUE(served.started);
    nolva::test::LogCapture log;
    const struct Case
    {
        const char* name;
        std::size_t headerBytes;
        bool refused;
    } cases[] = {
        {"a head well within", 100, false},
        {"a head past the bound", 12 * 1024, true},
        {"a head far past the bound", 64 * 1024, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        const int status = served.PostStatus("X-Filler: " + std::string(c.headerBytes, 'f') + "\r\n");
        if (c.refused)
        {
            EXPECT_GE(status, 400);
            EXPECT_LT(status, 500);
            EXPECT_EQ(log.Count("http auth POST"), 0u) << "refused by the library before any handler";
        }
        else
        {
            EXPECT_EQ(status, 200);
            EXPECT_EQ(log.Count("http auth POST /session: 200"), 1u);
        }
    }
    // The body is held apart from the connection's memory: the full body bound still fits.
    std::string body = kGoodBody;
    body.resize(HttpAuthEndpointConfig::kMaxBodyBytes, ' ');
    EXPECT_EQ(nolva::test::RawHttpExchange(served.endpoint.GetHttpPort(),
                                           nolva::test::RawHttpPost("/session", body), served.Pump())
                  .status,
              200);
}

TEST(HttpAuthEndpointBoundsTest, AnIdleConnectionIsClosedAfterTheIdleTime)
{
    HttpAuthEndpointConfig config;
    config.m_idleTimeoutSeconds = 1;
    Served served(config);
    ASSERT_TRUE(served.started);
    const struct Case
    {
        const char* name;
        std::string sent;
    } cases[] = {
        {"nothing sent", ""},
        {"half a head sent", "POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const nolva::test::RawSocket socket = nolva::test::ConnectLoopback(served.endpoint.GetHttpPort());
        ASSERT_TRUE(socket.IsOpen());
        ASSERT_TRUE(nolva::test::SendAll(socket, c.sent, served.Pump()));
        const auto start = Clock::now();
        std::string received;
        EXPECT_TRUE(nolva::test::ReadUntilClosed(socket, received, served.Pump(), std::chrono::seconds(4)));
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(700)) << "not before the idle time";
        EXPECT_LE(waited, std::chrono::milliseconds(3000));
    }
}

// Whether the server has closed the socket after a fixed number of passes (what arrived is read and
// dropped); a close at a deadline or at accept is sent within the first of them.
bool ClosedAfterPasses(const nolva::test::RawSocket& socket, const std::function<void()>& pump)
{
    net::test::PumpFor(pump, 50);
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
        if (n <= 0)
        {
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
}

// Peers that fill every connection and trickle their request in, one piece every 2 s of the server's
// clock: never silent long enough for the idle time-out, they are closed at the deadline to the
// millisecond, and a good POST that waited behind them is answered.
TEST(HttpAuthEndpointBoundsTest, ATricklingRequestIsClosedAtItsDeadlineAndAGoodPostGetsThrough)
{
    const std::string keptAlive =
        "POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(kGoodBody.size()) +
        "\r\n\r\n" + kGoodBody;
    const struct Case
    {
        const char* name;
        std::string opening;
        std::string trickle;
        std::string line;
    } cases[] = {
        {"a head a line at a time", "POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n",
         "closed: a request head stayed incomplete for more than 10000 ms"},
        {"the next head on a kept-alive connection, timed from the end of the first request",
         keptAlive + "POST /session HTTP/1.1\r\n", "X-Slow: 1\r\n",
         "closed: a request head stayed incomplete for more than 10000 ms"},
        {"a body a byte at a time",
         "POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n", " ",
         "closed: its body stayed incomplete for more than 10000 ms (5 bytes received)"},
    };
    constexpr int kAttackers = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HttpAuthEndpointConfig config;
        config.m_maxConnections = kAttackers;
        Served served(config);
        ASSERT_TRUE(served.started);
        nolva::test::LogCapture log;
        std::vector<nolva::test::RawSocket> attackers;
        for (int i = 0; i < kAttackers; ++i)
        {
            attackers.push_back(nolva::test::ConnectLoopback(served.endpoint.GetHttpPort()));
            ASSERT_TRUE(nolva::test::SendAll(attackers.back(), c.opening, served.Pump()));
        }
        net::test::PumpFor(served.Pump(), 50);
        // Past the connection bound: it waits in the kernel's backlog behind the attackers.
        const nolva::test::RawSocket good = nolva::test::ConnectLoopback(served.endpoint.GetHttpPort());
        ASSERT_TRUE(
            nolva::test::SendAll(good, nolva::test::RawHttpPost("/session", kGoodBody), served.Pump()));

        const auto trickle = [&](std::int64_t advanceMs)
        {
            served.clock.AdvanceMilliseconds(advanceMs);
            for (const nolva::test::RawSocket& attacker : attackers)
            {
                ASSERT_TRUE(nolva::test::SendAll(attacker, c.trickle, served.Pump()));
            }
        };
        for (int step = 0; step < 4; ++step)
        {
            trickle(2000);
        }
        trickle(2000 - 1);
        for (const nolva::test::RawSocket& attacker : attackers)
        {
            EXPECT_FALSE(ClosedAfterPasses(attacker, served.Pump())) << "open until the deadline";
        }
        EXPECT_FALSE(ClosedAfterPasses(good, served.Pump())) << "the good POST still waits";
        EXPECT_EQ(log.Count(c.line), 0u);

        served.clock.AdvanceMilliseconds(1);
        for (const nolva::test::RawSocket& attacker : attackers)
        {
            EXPECT_TRUE(ClosedAfterPasses(attacker, served.Pump())) << "closed at the deadline";
        }
        EXPECT_EQ(log.Count(c.line), static_cast<std::size_t>(kAttackers));
        std::string received;
        EXPECT_TRUE(nolva::test::ReadUntilClosed(good, received, served.Pump()));
        EXPECT_EQ(nolva::test::ParseRawHttpReply(received).status, 200);
    }
}

// One address holds at most its cap of the connections: past it a connection is closed as it is accepted,
// and a peer from another address is served while the address's first ones stay open and idle.
TEST(HttpAuthEndpointBoundsTest, OneAddressHoldsNoMoreThanItsCapAndAnotherAddressIsServed)
{
    HttpAuthEndpointConfig config;
    config.m_maxConnections = 4;
    config.m_maxConnectionsPerAddress = 2;
    Served served(config);
    ASSERT_TRUE(served.started);
    std::vector<nolva::test::RawSocket> attackers;
    for (int i = 0; i < 6; ++i)
    {
        attackers.push_back(nolva::test::ConnectLoopback(served.endpoint.GetHttpPort(), "127.0.0.2"));
        ASSERT_TRUE(attackers.back().IsOpen());
    }
    std::size_t closed = 0;
    for (const nolva::test::RawSocket& attacker : attackers)
    {
        closed += ClosedAfterPasses(attacker, served.Pump()) ? 1 : 0;
    }
    EXPECT_EQ(closed, 4u) << "all but the cap closed at accept";
    EXPECT_EQ(served.PostStatus(), 200) << "served from 127.0.0.1 beside the idle ones";

    // The cap is counted for each address apart: a second address is not refused for the first one's.
    const nolva::test::RawSocket other =
        nolva::test::ConnectLoopback(served.endpoint.GetHttpPort(), "127.0.0.3");
    EXPECT_FALSE(ClosedAfterPasses(other, served.Pump()));
}

TEST(HttpAuthEndpointBoundsTest, HttpsWithTheSelfSignedPairIsTrustedOnlyByAClientThatNamesIt)
{
    const std::optional<PemKeyAndCertificate> pair = MakeSelfSignedCertificate();
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->key.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    EXPECT_EQ(pair->certificate.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    const std::string caFile = (std::filesystem::temp_directory_path() /
                                ("nolva-http-auth-ca-" + std::to_string(::getpid()) + ".pem"))
                                   .string();
    ASSERT_TRUE(WritePemFile(caFile, pair->certificate));
    EXPECT_EQ(std::filesystem::status(caFile).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);

    HttpAuthEndpointConfig config;
    config.m_keyPem = pair->key;
    config.m_certificatePem = pair->certificate;
    Served served(config);
    ASSERT_TRUE(served.started);
    ASSERT_TRUE(served.endpoint.IsHttps());
    const std::string url = served.endpoint.GetUrl("127.0.0.1");
    EXPECT_EQ(url.rfind("https://127.0.0.1:", 0), 0u);

    const struct Case
    {
        const char* name;
        std::string caFile;
        std::string url;
        int status;
    } cases[] = {
        {"the certificate as CA", caFile, url, 200},
        {"the system's CAs", "", url, 0},
        {"plain http to the https port", caFile,
         "http://127.0.0.1:" + std::to_string(served.endpoint.GetHttpPort()) + "/session", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        client::core::http::curl::CurlHttpClientSettings settings;
        settings.m_caFile = c.caFile;
        settings.m_totalTimeoutMs = 3000;
        client::core::http::curl::CurlHttpClient http(settings);
        client::core::http::StringHttpRequest request;
        request.m_method = "POST";
        request.m_url = c.url;
        request.m_headers["Content-Type"] = "application/json";
        request.m_body.assign(kGoodBody.begin(), kGoodBody.end());
        std::optional<client::core::http::StringHttpResponse> reply;
        ASSERT_TRUE(
            http.Send(request, [&](client::core::http::StringHttpResponse r) { reply = std::move(r); }));
        EXPECT_TRUE(net::test::PumpUntil(
            [&]
            {
                served.endpoint.Process();
                http.Poll();
            },
            [&] { return reply.has_value(); }));
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->m_statusCode, c.status);
        if (c.status == 200)
        {
            const nlohmann::json body = nlohmann::json::parse(reply->m_body, nullptr, false);
            EXPECT_TRUE(body.is_object() && body.contains("session_id") && body.contains("nonce"));
        }
    }
    std::filesystem::remove(caFile);
}

TEST(HttpAuthEndpointBoundsTest, TheSelfSignedHelperRefusesWhatItCannotMake)
{
    EXPECT_FALSE(MakeSelfSignedCertificate("not a subject alt name").has_value());
    EXPECT_FALSE(MakeSelfSignedCertificate(kLoopbackSubjectAltName, 0).has_value());
    EXPECT_TRUE(MakeSelfSignedCertificate("DNS:localhost", 60).has_value());
    EXPECT_FALSE(WritePemFile("/nonexistent-folder/x.pem", "text"));
}

} // namespace
} // namespace nolva::devserver::test
