// The libcurl HttpClient against a small HTTP server of the test's own on loopback (port from the
// kernel): the request as it arrives, the reply as it is handed back (once, inside Poll, never inside
// Send), the reply cap at its bound, the time-out, refused connections, TLS failures, no redirects, and
// the schemes it refuses to start.
#include "client/core/http/curl/CurlHttpClient.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nolva::client::core::http::curl
{
namespace
{

using Clock = std::chrono::steady_clock;
using nolva::test::LoopbackHttpServer;
using nolva::test::Reply;

// Builds the JSON POST that the tests below vary only by address and body. The body is assigned
// from an iterator range, so its exact bytes are copied and no terminating null is added.
StringHttpRequest Post(const std::string& url, const std::string& body)
{
    StringHttpRequest request;
    request.m_method = "POST";
    request.m_url = url;
    request.m_headers["Content-Type"] = "application/json";
    request.m_body.assign(body.begin(), body.end());
    return request;
}

// Sends, then polls until the one callback ran (bounded by `limit`); the number of calls is checked.
std::optional<StringHttpResponse> Exchange(CurlHttpClient& client, const StringHttpRequest& request,
                                           std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    // The callback fills these two locals by reference. Counting calls separately from storing the
    // reply lets a second call be noticed, where the optional alone would just be overwritten.
    int calls = 0;
    std::optional<StringHttpResponse> response;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
    // function has to return one. A refused Send therefore shows up as a failure here and as an
    // empty optional for the caller.
    EXPECT_TRUE(client.Send(request, [&](StringHttpResponse r) { ++calls, response = std::move(r); }));
    // This has to come before the first Poll, since it is the one moment at which a callback run
    // by Send itself can be told from one run by Poll.
    EXPECT_EQ(calls, 0) << "never inside Send";
    const auto deadline = Clock::now() + limit;
    while (calls == 0 && Clock::now() < deadline)
    {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop above stops at the first call, so it could not see a duplicate. These further polls
    // give a second callback the chance to run before the count is compared with 1.
    for (int i = 0; i < 5; ++i)
    {
        client.Poll();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(client.GetPendingCount(), 0u);
    return response;
}

TEST(CurlHttpClientTest, ThePostArrivesAndTheReplyComesBackOnceInsidePoll)
{
    // The third argument is raw header text, so each header in it brings its own line ending.
    LoopbackHttpServer server(Reply(201, R"({"nonce":"n"})", "X-Answer: forty two\r\n"));
    CurlHttpClient client;
    const auto response = Exchange(client, Post(server.Url(), R"({"access_token":"t"})"));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->m_statusCode, 201);
    EXPECT_EQ(response->m_body, R"({"nonce":"n"})");
    EXPECT_EQ(response->m_headers.at("X-Answer"), "forty two");
    const std::string received = server.Received();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the request line is the first thing that was sent.
    EXPECT_EQ(received.rfind("POST /session HTTP/1.1\r\n", 0), 0u) << received;
    EXPECT_NE(received.find("Content-Type: application/json\r\n"), std::string::npos);
    // The blank line and the body are searched as one string, which shows that nothing, such as a
    // chunk size, stands between the headers and the body.
    EXPECT_NE(received.find("\r\n\r\n{\"access_token\":\"t\"}"), std::string::npos);
}

TEST(CurlHttpClientTest, AReplyUpToTheCapArrivesAndOneByteMoreIsNoReply)
{
    // With the cap at 1024, a body of 1024 bytes arrives whole with status 200, while 1025 bytes
    // give status 0 and an empty body. A reply over the cap is dropped, not cut to the first 1024
    // bytes.
    const struct Case
    {
        const char* name;
        std::size_t bodyBytes;
        std::int32_t status;
    } cases[] = {
        {"at the cap", 1024, 200},
        {"one byte over", 1025, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(Reply(200, std::string(c.bodyBytes, 'x')));
        CurlHttpClientSettings settings;
        settings.m_maxReplyBytes = 1024;
        CurlHttpClient client(settings);
        const auto response = Exchange(client, Post(server.Url(), "{}"));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->m_statusCode, c.status);
        EXPECT_EQ(response->m_body.size(), c.status == 0 ? 0u : c.bodyBytes);
    }
    // The defaults are pinned here: 65536 bytes and ten seconds. Whoever changes them in the
    // settings has to change these lines too.
    EXPECT_EQ(CurlHttpClientSettings{}.m_maxReplyBytes, 64u * 1024u);
    EXPECT_EQ(CurlHttpClientSettings{}.m_totalTimeoutMs, 10000);
}

// In all three blocks Send accepts the request, which Exchange checks, so the failure is reported
// through the callback as status 0 and not by Send's return value.
TEST(CurlHttpClientTest, NoReplyInTimeARefusedConnectAndAFailedTlsHandshakeEndWithStatusZero)
{
    {
        SCOPED_TRACE("the server never answers");
        LoopbackHttpServer server("", true);
        CurlHttpClientSettings settings;
        // Far below the five seconds Exchange waits, so it is the client's own time-out that ends
        // the request. The bound of three seconds below leaves room for a slow machine.
        settings.m_totalTimeoutMs = 200;
        CurlHttpClient client(settings);
        const auto started = Clock::now();
        const auto response = Exchange(client, Post(server.Url(), "{}"));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->m_statusCode, 0);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    }
    {
        SCOPED_TRACE("nothing listens");
        std::uint16_t port = 0;
        {
            // Borrows a port the kernel has just handed out and gives it up again at the end of
            // this scope, which leaves a port number with no listener behind it.
            LoopbackHttpServer closed(Reply(200, ""));
            port = closed.Port();
            // A separate client makes this exchange, so the client under test starts without a
            // connection to the port that it might reuse.
            CurlHttpClient warmup;
            Exchange(warmup, Post(closed.Url(), "{}"));
        }
        CurlHttpClient client;
        const auto response = Exchange(client, Post("http://127.0.0.1:" + std::to_string(port) + "/", "{}"));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->m_statusCode, 0);
    }
    {
        SCOPED_TRACE("https to a server that speaks plain http");
        LoopbackHttpServer server(Reply(200, "{}"), false, true);
        CurlHttpClient client;
        const auto response =
            Exchange(client, Post("https://127.0.0.1:" + std::to_string(server.Port()) + "/", "{}"));
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->m_statusCode, 0);
    }
}

TEST(CurlHttpClientTest, ARedirectIsTheReplyAndIsNotFollowed)
{
    // The target is created first because its address goes into the other server's Location
    // header. Being a server of its own, it would record a request if the redirect were followed.
    LoopbackHttpServer target(Reply(200, "followed"));
    LoopbackHttpServer server(Reply(302, "", "Location: " + target.Url("/elsewhere") + "\r\n"));
    CurlHttpClient client;
    const auto response = Exchange(client, Post(server.Url(), "{}"));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->m_statusCode, 302);
    EXPECT_EQ(target.Received(), "") << "nothing reached the redirect's target";
}

TEST(CurlHttpClientTest, OtherSchemesAreNotStartedAndTheirCallbackNeverRuns)
{
    CurlHttpClient client;
    // The last two entries have no scheme at all. They are cases of their own because libcurl by
    // default guesses a protocol for such an address.
    for (const char* url :
         {"ftp://127.0.0.1/x", "file:///etc/hostname", "gopher://127.0.0.1/", "127.0.0.1/x", ""})
    {
        SCOPED_TRACE(url);
        bool called = false;
        EXPECT_FALSE(client.Send(Post(url, "{}"), [&](StringHttpResponse) { called = true; }));
        client.Poll();
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(client.GetPendingCount(), 0u);
}

TEST(CurlHttpClientTest, ACallbackMayReleaseTheClientAndPendingRequestsDieWithIt)
{
    LoopbackHttpServer server(Reply(200, "{}"));
    LoopbackHttpServer silent("", true);
    // Held by pointer so that the first callback can destroy the client while its Poll is still on
    // the stack. Poll must therefore not touch the client's members once such a callback has
    // returned.
    auto client = std::make_unique<CurlHttpClient>();
    int calls = 0;
    ASSERT_TRUE(client->Send(Post(server.Url(), "{}"),
                             [&](StringHttpResponse)
                             {
                                 ++calls;
                                 client.reset();
                             }));
    // Adds 100 instead of 1, so a stray call from this request gives a count that cannot be
    // mistaken for the first callback running twice.
    ASSERT_TRUE(client->Send(Post(silent.Url(), "{}"), [&](StringHttpResponse) { calls += 100; }));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // The pointer is tested before every Poll because the callback clears it during one of them.
    while (client != nullptr && Clock::now() < deadline)
    {
        client->Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(calls, 1) << "the released client's other request never calls back";
}

TEST(CurlHttpClientTest, ACallbackMaySendAgainAndTheNewRequestCompletesInALaterPoll)
{
    LoopbackHttpServer first(Reply(200, "one"));
    LoopbackHttpServer second(Reply(200, "two"));
    CurlHttpClient client;
    std::vector<std::string> bodies;
    ASSERT_TRUE(client.Send(Post(first.Url(), "{}"),
                            [&](StringHttpResponse r)
                            {
                                // The first body is stored before the second request is sent, so a
                                // size of 1 after that Send proves the nested callback has not run
                                // yet. The order in the vector is the order of the callbacks.
                                bodies.push_back(r.m_body);
                                EXPECT_TRUE(client.Send(Post(second.Url(), "{}"),
                                                        [&](StringHttpResponse again)
                                                        { bodies.push_back(again.m_body); }));
                                EXPECT_EQ(bodies.size(), 1u) << "not inside the Send of the callback";
                            }));
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (bodies.size() < 2 && Clock::now() < deadline)
    {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"one", "two"}));
}

} // namespace
} // namespace nolva::client::core::http::curl
