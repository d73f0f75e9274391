// The development server's HTTP session endpoint over a plain loopback socket: every status of its table
// (the order of its checks included), the body bound at exactly 16 KiB and one byte over, bodies that are
// no JSON or no object with a string token, a session that restores, tokens compared in constant time,
// refusals to start, and log lines that name method, path and status and never a secret.
#include "devserver/http/HttpAuthEndpoint.h"

#include "support/FailingRandomSource.h"

#include "devserver/DevServer.h"
#include "devserver/login/SessionService.h"
#include "devserver/login/SessionToken.h"
#include "net/util/ManualClock.h"
#include "support/LogCapture.h"
#include "support/RawHttpExchange.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

// Other tests pick these by position, and the status table also spells the first one out inside
// hand-written bodies, so changing "token-alpha-1" here means changing it there too.
const std::vector<std::string> kTokens = {"token-alpha-1", "token-beta-22", "token-gamma-333"};

// Builds a fresh config on each call, so a test may change one field without touching another
// test. No key or certificate is set, which makes the endpoint plain http and ties it to a
// loopback address.
HttpAuthEndpointConfig EndpointConfig()
{
    HttpAuthEndpointConfig config;
    config.m_enabled = true;
    config.m_accessTokens = kTokens;
    return config;
}

// An endpoint on loopback over a session service of its own.
struct Served
{
    // The result of Start is kept in a member, because a gtest ASSERT cannot return from a
    // constructor. Each test therefore asserts started before its first exchange. The 30000 is the
    // nonce lifetime in milliseconds on the manual clock, so no nonce runs out unless a test
    // advances that clock.
    explicit Served(HttpAuthEndpointConfig config = EndpointConfig(), bool sessionsOn = true,
                    std::size_t maxNonces = SessionService::kDefaultMaxOutstandingNonces)
        : sessions(clock.GetClock(), 30000, sessionsOn, maxNonces),
          endpoint(std::move(config), sessions, clock.GetClock())
    {
        // The address has to be numeric: "localhost" is refused, as is plain http on an address
        // that is not loopback.
        started = endpoint.Start("127.0.0.1");
    }
    nolva::test::RawHttpReply Exchange(const std::string& request)
    {
        // No thread of its own serves the endpoint here. The exchange is handed Process as its
        // callback, so the request is answered in passes made while the client side waits.
        return nolva::test::RawHttpExchange(endpoint.GetHttpPort(), request, [this] { endpoint.Process(); });
    }
    nolva::test::RawHttpReply Post(const std::string& body, const std::string& path = "/session",
                                   const std::string& method = "POST")
    {
        // The body comes first in Post but second in RawHttpPost. All three arguments are strings,
        // so a swapped pair would still compile.
        return Exchange(nolva::test::RawHttpPost(path, body, method));
    }

    // Members are built in the order declared: sessions takes its clock from the first member and
    // endpoint is built on sessions. Moving one above what it uses would hand it an unbuilt
    // object. Destruction runs the other way, so the endpoint goes before the service it uses.
    net::util::ManualClock clock;
    SessionService sessions;
    HttpAuthEndpoint endpoint;
    bool started = false;
};

// The token is pasted in without JSON escaping, so it must hold no quote or backslash. Bodies that
// need an escape are written out by hand.
std::string TokenBody(const std::string& token) { return "{\"access_token\":\"" + token + "\"}"; }

using nolva::test::FailingRandomSource;

// The rows fix the order of the checks by breaking two rules at once. GET on "/" is 404, so the
// path is judged before the method; GET on "/session" with an empty body is 405 and not 400, so
// the method is judged before the body. One endpoint serves all rows, so a refusal must also leave
// it able to answer the next request.
TEST(HttpAuthEndpointTest, EachStatusOfTheTableInTheOrderOfItsChecks)
{
    Served served;
    ASSERT_TRUE(served.started);
    const struct Case
    {
        const char* name;
        std::string method;
        std::string path;
        // The nested bodies are 16000 bytes (8000 + 8000, or 16000 opening brackets), just under
        // the bound of 16384. Longer ones would be refused as 413 and no longer test how nesting
        // is handled.
        std::string body;
        int status;
    } cases[] = {
        {"a known token", "POST", "/session", TokenBody(kTokens[1]), 200},
        {"the last known token", "POST", "/session", TokenBody(kTokens[2]), 200},
        {"another path, even with POST and a good token", "POST", "/sessions", TokenBody(kTokens[0]), 404},
        {"another path with another method", "GET", "/", "", 404},
        {"a path with a query still names the path", "POST", "/session?x=1", TokenBody(kTokens[0]), 200},
        {"GET", "GET", "/session", "", 405},
        {"PUT with a good token", "PUT", "/session", TokenBody(kTokens[0]), 405},
        {"an empty body", "POST", "/session", "", 400},
        {"no JSON", "POST", "/session", "access_token=token-alpha-1", 400},
        {"cut JSON", "POST", "/session", "{\"access_token\":\"token-alpha-1\"", 400},
        {"JSON after the object", "POST", "/session", TokenBody(kTokens[0]) + "{}", 400},
        {"an array", "POST", "/session", "[\"token-alpha-1\"]", 400},
        {"a string", "POST", "/session", "\"token-alpha-1\"", 400},
        {"an object without the token", "POST", "/session", "{\"token\":\"token-alpha-1\"}", 400},
        {"a number token", "POST", "/session", "{\"access_token\":12}", 400},
        {"a null token", "POST", "/session", "{\"access_token\":null}", 400},
        {"an object token", "POST", "/session", "{\"access_token\":{\"v\":\"token-alpha-1\"}}", 400},
        {"deep nesting", "POST", "/session", std::string(8000, '[') + std::string(8000, ']'), 400},
        {"deep nesting never closed", "POST", "/session", std::string(16000, '['), 400},
        {"an unknown token", "POST", "/session", TokenBody("token-delta-4444"), 401},
        {"a known token's prefix", "POST", "/session", TokenBody("token-alpha-"), 401},
        {"a known token with one more byte", "POST", "/session", TokenBody("token-alpha-1x"), 401},
        {"an empty token", "POST", "/session", TokenBody(""), 401},
        {"a token of another case", "POST", "/session", TokenBody("TOKEN-ALPHA-1"), 401},
        {"an escaped token equal to a known one", "POST", "/session",
         "{\"access_token\":\"token-\\u0061lpha-1\"}", 200},
        {"other members beside the token", "POST", "/session",
         "{\"user\":\"x\",\"access_token\":\"token-alpha-1\",\"n\":[1,2]}", 200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const nolva::test::RawHttpReply reply = served.Post(c.body, c.path, c.method);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(reply.head.find("Content-Type: application/json"), std::string::npos);
        // With exceptions turned off, a reply that is not JSON parses to a discarded value. That
        // value is no object, so the next assertion fails and prints the body instead of the parse
        // throwing.
        const nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << reply.body;
        if (c.status == 200)
        {
            // The exact count makes a fourth member fail the test, so nothing more can be handed
            // out unnoticed.
            EXPECT_EQ(body.size(), 3u);
            for (const char* member : {"nonce", "session_id", "session_password"})
            {
                // This must be an ASSERT: reading a missing member of a const json object is
                // undefined, and get on a value that is no string throws.
                ASSERT_TRUE(body.contains(member) && body[member].is_string()) << member;
                EXPECT_FALSE(body[member].get<std::string>().empty());
            }
        }
        else
        {
            EXPECT_TRUE(body.contains("error"));
        }
        if (c.status == 405)
        {
            EXPECT_NE(reply.head.find("Allow: POST"), std::string::npos);
        }
    }
}

// The bound is tried with a declared length and with chunks, because a chunked request states no
// total and its bytes can only be counted as they arrive.
TEST(HttpAuthEndpointTest, TheBodyIsReadUpToSixteenKibibytesExactlyAndRefusedOneByteOver)
{
    Served served;
    ASSERT_TRUE(served.started);
    const std::size_t bound = HttpAuthEndpointConfig::kMaxBodyBytes;
    // Pins the constant to 16384, since the rows below derive their sizes from it and would
    // otherwise follow a changed bound without failing.
    ASSERT_EQ(bound, 16u * 1024u);
    // A known token padded with white space to the size.
    const auto padded = [](std::size_t size)
    {
        std::string body = TokenBody(kTokens[0]);
        // JSON allows white space after the object, so the padded body stays valid and only its
        // size decides the status. The token body is 32 bytes, so reaching the bound adds 16352
        // spaces. A size under 32 would cut the JSON instead.
        body.resize(size, ' ');
        return body;
    };
    const auto chunked = [](const std::string& body)
    {
        std::string request = "POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Transfer-Encoding: chunked\r\n\r\n";
        // A body of 16384 bytes becomes sixteen chunks of 1000 and one of 384, so the bound is
        // reached partway through a request and not at its first chunk.
        for (std::size_t at = 0; at < body.size(); at += 1000)
        {
            const std::string part = body.substr(at, 1000);
            char size[16];
            // Chunk sizes are written in hexadecimal: 1000 goes out as "3e8" and 384 as "180".
            // With at most 1000 bytes in a chunk, the text fits the buffer easily.
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            request += size + part + "\r\n";
        }
        // The zero-sized chunk and the empty line after it end the body. Without them the endpoint
        // would go on waiting for more.
        return request + "0\r\n\r\n";
    };
    const struct Case
    {
        const char* name;
        std::string request;
        // A status of 0 stands for an exchange that ended without a reply. Four times the bound is
        // 65536 bytes, still under the 262144 that are read and dropped, so it gets its 413;
        // seventeen times is 278528 and passes that limit.
        int status;
    } cases[] = {
        {"exactly the bound", nolva::test::RawHttpPost("/session", padded(bound)), 200},
        {"one byte over", nolva::test::RawHttpPost("/session", padded(bound + 1)), 413},
        {"a length far over, with no body sent",
         "POST /session HTTP/1.1\r\nHost: h\r\nConnection: close\r\nContent-Length: 1000000000\r\n\r\n", 413},
        {"chunked, exactly the bound", chunked(padded(bound)), 200},
        {"chunked, one byte over", chunked(padded(bound + 1)), 413},
        {"chunked, four times the bound", chunked(padded(4 * bound)), 413},
        // Read and dropped up to 16 times the bound, then closed unanswered.
        {"chunked, past what is read and dropped", chunked(padded(17 * bound)), 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(served.Exchange(c.request).status, c.status);
    }
}

// Sessions are opened over HTTP but restored by calling the service directly, which shows that the
// two share one store and that the three values in the reply are all a client needs.
TEST(HttpAuthEndpointTest, WhatIsHandedOutRestoresASessionOfTheTokensUser)
{
    Served served;
    ASSERT_TRUE(served.started);
    const auto sessionOf = [&](const std::string& token)
    {
        // A reply that is no JSON object is turned into an empty one, so a failed POST shows up as
        // a missing nonce in the assertion below.
        const nlohmann::json body = nlohmann::json::parse(served.Post(TokenBody(token)).body, nullptr, false);
        return body.is_object() ? body : nlohmann::json::object();
    };
    const nlohmann::json first = sessionOf(kTokens[0]);
    const nlohmann::json again = sessionOf(kTokens[0]);
    const nlohmann::json other = sessionOf(kTokens[1]);
    ASSERT_TRUE(first.contains("nonce") && again.contains("nonce") && other.contains("nonce"));
    // Each POST is a new session and nonce.
    EXPECT_NE(first["session_id"], again["session_id"]);
    EXPECT_NE(first["nonce"], again["nonce"]);

    // Gives each restore a client nonce with its own last letter: "a", "b", then "c" for the three
    // calls. A repeated one would be refused for that reason alone and hide what is tested.
    int restores = 0;
    const auto restore = [&](const nlohmann::json& session, std::shared_ptr<client::core::UID>& uid)
    {
        // A client nonce is refused once used.
        const std::string clientNonce =
            "AAECAwQFBgcICQoLDA0OD" + std::string(1, static_cast<char>('a' + restores++));
        // The digest is computed from the session password and both nonces. The message carries
        // the digest and not the password, in the order session id, server nonce, client nonce,
        // digest, joined by "&".
        const std::optional<std::string> digest = ComputeSessionDigest(
            session["session_password"].get<std::string>(), session["nonce"].get<std::string>(), clientNonce);
        client::core::session::message::RestoreSessionMessage message;
        message.m_sessionToken = session["session_id"].get<std::string>() + "&" +
                                 session["nonce"].get<std::string>() + "&" + clientNonce + "&" +
                                 digest.value_or("");
        // A new connection for each restore starts without a user, so the user found afterwards
        // can only come from that restore.
        Connection connection(1, Transport::kRoomTcp, nullptr);
        const auto answer = served.sessions.Restore(message, connection);
        uid = connection.GetUid();
        // The restore is the login: nothing else is needed before requests that require one.
        EXPECT_EQ(connection.IsLoggedIn(), uid != nullptr);
        return answer->GetMetaClass()->GetDisplayName();
    };
    std::shared_ptr<client::core::UID> firstUid;
    std::shared_ptr<client::core::UID> againUid;
    std::shared_ptr<client::core::UID> otherUid;
    EXPECT_EQ(restore(first, firstUid), "RestoreSessionResponse");
    ASSERT_NE(firstUid, nullptr);
    ASSERT_NE(served.endpoint.GetTokens().Find(kTokens[0]), nullptr);
    // Compares the restored user with the one the endpoint's table holds for the token. Compare
    // looks at values and returns 0 for equal, so the two need not be the same object.
    EXPECT_EQ(firstUid->Compare(*served.endpoint.GetTokens().Find(kTokens[0])), 0);
    // The token is one user: a second session of it restores as the same user, another token as another.
    restore(again, againUid);
    restore(other, otherUid);
    ASSERT_NE(againUid, nullptr);
    ASSERT_NE(otherUid, nullptr);
    EXPECT_EQ(firstUid->Compare(*againUid), 0);
    EXPECT_NE(firstUid->Compare(*otherUid), 0);
}

// The unknown-token rows show where each check sits. With sessions off even an unknown token gets
// 503, so that check comes before the token, yet "[]" still gets 400, so it comes after the body.
// A lack of random bytes only matters once the token is known: an unknown one gets 401.
TEST(HttpAuthEndpointTest, WithoutSessionsOrRandomBytesAGoodTokenGets503)
{
    const struct Case
    {
        const char* name;
        bool sessionsOn;
        std::size_t maxNonces;
        bool randomFails;
        std::string body;
        int status;
    } cases[] = {
        {"sessions off", false, SessionService::kDefaultMaxOutstandingNonces, false, TokenBody(kTokens[0]),
         503},
        {"sessions off, an unknown token", false, SessionService::kDefaultMaxOutstandingNonces, false,
         TokenBody("nobody"), 503},
        {"sessions off, no object is still 400", false, SessionService::kDefaultMaxOutstandingNonces, false,
         "[]", 400},
        {"no nonce can be kept", true, 0, false, TokenBody(kTokens[0]), 503},
        {"no random bytes", true, SessionService::kDefaultMaxOutstandingNonces, true, TokenBody(kTokens[0]),
         503},
        {"no random bytes, an unknown token", true, SessionService::kDefaultMaxOutstandingNonces, true,
         TokenBody("nobody"), 401},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Served served(EndpointConfig(), c.sessionsOn, c.maxNonces);
        ASSERT_TRUE(served.started);
        // The failing source is set up only after Served is built, because the token table draws
        // its users from random bytes during construction. The optional limits it to rows that ask
        // for it and ends it with the row, before served is destroyed.
        std::optional<FailingRandomSource> failing;
        if (c.randomFails)
        {
            failing.emplace();
        }
        EXPECT_EQ(served.Post(c.body).status, c.status);
    }
}

TEST(HttpAuthEndpointTest, TokensAreComparedInConstantTimeOverEveryEntry)
{
    // Static, so the lambda below can count without capturing anything.
    static int calls = 0;
    const AccessTokenTable::Equals counting = [](std::string_view a, std::string_view b)
    {
        ++calls;
        return AccessTokenTable::DefaultEquals()(a, b);
    };
    // Five entries go in and three remain, so each lookup below must make exactly three
    // comparisons.
    const AccessTokenTable table({"first", "second", "first", "", "third"}, counting);
    EXPECT_EQ(table.GetCount(), 3u) << "the repeat and the empty token are left out";
    EXPECT_TRUE(table.IsComplete());
    const struct Case
    {
        const char* name;
        std::string token;
        bool found;
    } cases[] = {
        {"the first", "first", true}, {"the last", "third", true},       {"none", "fourth", false},
        {"a prefix", "firs", false},  {"a longer one", "firstx", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Reset for each row, so comparisons made while building the table or by earlier rows are
        // not counted.
        calls = 0;
        EXPECT_EQ(table.Find(c.token) != nullptr, c.found);
        // Stopping at the match would give 1 for "first" and 3 for "third", and the time taken
        // would then tell which entry matched.
        EXPECT_EQ(calls, 3) << "every entry is compared, whichever matches";
    }
    EXPECT_NE(table.Find("first"), table.Find("second"));
    EXPECT_EQ(table.Find("first"), table.Find("first"));
    // The default comparison is the constant-time one, whatever the inputs' contents.
    const AccessTokenTable::Equals equals = AccessTokenTable::DefaultEquals();
    EXPECT_TRUE(equals("abc", "abc"));
    EXPECT_FALSE(equals("abc", "abd"));
    EXPECT_FALSE(equals("abc", "ab"));
    // No token's user can be drawn without random bytes: the table says so rather than share one.
    FailingRandomSource failing;
    // Built while the failing source is in force, unlike the table above. Its tokens are valid,
    // yet Find gives null, so a token without a user of its own is treated as unknown.
    const AccessTokenTable unlucky({"a", "b"});
    EXPECT_FALSE(unlucky.IsComplete());
    EXPECT_EQ(unlucky.Find("a"), nullptr);
}

TEST(HttpAuthEndpointTest, OneInfoLineNamesMethodPathAndStatusAndNoSecret)
{
    Served served;
    ASSERT_TRUE(served.started);
    // Starts after the endpoint does, so the counts below cover the three requests and no start-up
    // lines.
    nolva::test::LogCapture log;
    const nolva::test::RawHttpReply good = served.Post(TokenBody(kTokens[0]));
    const nolva::test::RawHttpReply bad = served.Post(TokenBody("secret-guess-99"));
    // The hex escape ends at "p", which is no hex digit, so the path holds the single byte 1
    // before "path". The body "{}" plays no part, as the path is refused first.
    served.Post("{}", "/other\x01path", "POST");
    const nlohmann::json session = nlohmann::json::parse(good.body, nullptr, false);
    ASSERT_TRUE(session.is_object() && session.contains("session_password"));
    EXPECT_EQ(log.Count("http auth POST /session: 200"), 1u);
    EXPECT_EQ(log.Count("http auth POST /session: 401"), 1u);
    EXPECT_EQ(log.Count("http auth POST /other?path: 404"), 1u) << "an unprintable byte is shown as '?'";
    // The refused token is checked as well as the accepted one, since a wrong guess may be a real
    // secret mistyped.
    std::vector<std::string> secrets = {kTokens[0], "secret-guess-99"};
    for (const char* member : {"nonce", "session_id", "session_password"})
    {
        secrets.push_back(session[member].get<std::string>());
    }
    // Goes through every captured line, not only the three counted above, so a secret logged
    // elsewhere during the requests also fails the test.
    for (const std::string& line : log.Lines())
    {
        for (const std::string& secret : secrets)
        {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

// Each row breaks one rule and keeps the others, so the expected log line can only come from that
// rule. The constructor accepts all these configs; the refusal comes from Start.
TEST(HttpAuthEndpointTest, ItRefusesToStartWhereItWouldServeBadly)
{
    const auto https = []
    {
        HttpAuthEndpointConfig config = EndpointConfig();
        // Only the key is set and the certificate stays empty. The row uses a loopback address, so
        // the incomplete pair is the one thing left to refuse.
        config.m_keyPem = "key";
        return config;
    };
    const auto withPort = [](std::int32_t port)
    {
        HttpAuthEndpointConfig config = EndpointConfig();
        // The port is held in 32 bits, so 65536 and -1 reach the range check as they are. Cut to
        // 16 bits they would become 0 and 65535, both of which are in range.
        config.m_port = port;
        return config;
    };
    const struct Case
    {
        const char* name;
        HttpAuthEndpointConfig config;
        std::string host;
        const char* line;
    } cases[] = {
        {"plain http on an address that is not loopback", EndpointConfig(), "10.1.2.3",
         "serves plain http on a loopback address only"},
        {"plain http on every address", EndpointConfig(), "0.0.0.0",
         "serves plain http on a loopback address only"},
        {"a key without a certificate", https(), "127.0.0.1", "needs both a key and a certificate"},
        {"a host name", EndpointConfig(), "localhost", "needs a numeric address"},
        {"a port over 65535", withPort(65536), "127.0.0.1", "is not from 0 to 65535"},
        {"a negative port", withPort(-1), "127.0.0.1", "is not from 0 to 65535"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::test::LogCapture log;
        net::util::ManualClock clock;
        SessionService sessions(clock.GetClock(), 30000, true);
        HttpAuthEndpoint endpoint(c.config, sessions, clock.GetClock());
        EXPECT_FALSE(endpoint.Start(c.host));
        EXPECT_FALSE(endpoint.IsRunning());
        // After a refused start the getters must give the empty answers, port 0 and no URL, so a
        // caller cannot pass on an address that nobody serves.
        EXPECT_EQ(endpoint.GetHttpPort(), 0);
        EXPECT_EQ(endpoint.GetUrl(c.host), "");
        EXPECT_EQ(log.Count(c.line), 1u);
    }
    Served served;
    ASSERT_TRUE(served.started);
    EXPECT_EQ(served.endpoint.GetUrl("127.0.0.1"),
              "http://127.0.0.1:" + std::to_string(served.endpoint.GetHttpPort()) + "/session");
    // The second call returns false but must not disturb the endpoint already listening, which the
    // next line checks.
    EXPECT_FALSE(served.endpoint.Start("127.0.0.1")) << "started once only";
    EXPECT_TRUE(served.endpoint.IsRunning());
    served.endpoint.Stop();
    EXPECT_FALSE(served.endpoint.IsRunning());
    // A stopped endpoint reports -1, which is no valid handle, so a loop that polls it has nothing
    // left to wait on.
    EXPECT_EQ(served.endpoint.GetPollHandle(), -1);
}

// Covers the four combinations of a running endpoint and a configured authUrl, each on a whole
// server. The configured value wins when both are there, and with neither the nodes carry no
// authUrl at all.
TEST(HttpAuthEndpointTest, TheServersNodesNameTheRunningEndpointUnlessAnAuthUrlIsConfigured)
{
    const struct Case
    {
        const char* name;
        bool endpoint;
        std::string configured;
        bool expectEndpointUrl;
    } cases[] = {
        {"the endpoint runs", true, "", true},
        {"the endpoint runs, an explicit authUrl wins", true, "https://auth.example/session", false},
        {"no endpoint, no authUrl", false, "", false},
        {"no endpoint, an explicit authUrl", false, "https://auth.example/session", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DevServerConfig config;
        config.m_httpAuth = EndpointConfig();
        config.m_httpAuth.m_enabled = c.endpoint;
        config.m_directory.m_authUrl = c.configured;
        const auto server = DevServer::Create(config);
        ASSERT_TRUE(server->Start());
        EXPECT_EQ(server->GetHttpPort() != 0, c.endpoint);
        // Holds in the rows with the endpoint disabled too: the tokens are removed from the config
        // whether or not anything serves them.
        EXPECT_TRUE(server->GetConfig().m_httpAuth.m_accessTokens.empty()) << "secrets leave the config";
        for (const Transport transport :
             {Transport::kRoomTcp, Transport::kRoomReliableUdp, Transport::kRoomMultiPort})
        {
            const auto node = server->GetDirectory().GetOwnNode(transport);
            ASSERT_NE(node, nullptr);
            const auto found = node->m_properties.find("authUrl");
            // The pointer stays null both when the property is missing and when it is not a string
            // object, so the checks below need only this one value.
            const auto* url = found != node->m_properties.end()
                                  ? dynamic_cast<const net::object::StringObject*>(found->second.get())
                                  : nullptr;
            // The endpoint's URL is asked of the running server, because it holds the port in use,
            // which the config need not name.
            const std::string expected = c.expectEndpointUrl ? server->GetHttpAuthUrl() : c.configured;
            if (expected.empty())
            {
                EXPECT_EQ(url, nullptr);
            }
            else
            {
                ASSERT_NE(url, nullptr);
                EXPECT_EQ(url->m_value, expected);
            }
        }
        if (c.endpoint)
        {
            // Served by the server's own passes.
            const nolva::test::RawHttpReply reply = nolva::test::RawHttpExchange(
                server->GetHttpPort(), nolva::test::RawHttpPost("/session", TokenBody(kTokens[0])),
                [&] { server->Process(); });
            EXPECT_EQ(reply.status, 503) << "sessions are off by default";
        }
        // Stopping the server must also take down its HTTP endpoint, which the port going back to
        // 0 shows.
        server->Stop();
        EXPECT_EQ(server->GetHttpPort(), 0);
    }
}

} // namespace
} // namespace nolva::devserver::test
