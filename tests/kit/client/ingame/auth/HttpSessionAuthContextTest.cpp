// The HTTP session login over a fake HTTP client and an in-memory server connection: the request it
// posts (escaping the token), the reply statuses that go on or fail, the reply scanner's rules, the
// restore that follows, and the endings when the connection goes, there is no client or it refuses.
#include "client/ingame/auth/HttpSessionAuthContext.h"

#include "support/ClientTestSupport.h"
#include "support/FakeHttpClient.h"
#include "support/LogCapture.h"

#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/ingame/auth/DefaultSessionRestoreHandler.h"
#include "client/ingame/network/ServerConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nolva::client::ingame::auth::test
{
namespace
{

using core::error::ErrorCategory;
using core::http::test::FakeHttpClient;
using core::session::message::RestoreSessionMessage;
using core::test::TestConnection;

// Takes a login through its two stages: a POST held by a fake HTTP client until the test completes
// it, then a session restore sent on an in-memory server connection. Authenticate queues the POST,
// http->Complete supplies status and body, a good reply makes the context send a
// RestoreSessionMessage, and a response delivered on the wire ends the login. The callbacks record
// into outcome, while the log capture shows what was written along the way. Building the request
// body and scanning the reply are static functions, tested without the fixture.
const std::string kValidBody = R"({"nonce":"n1","session_id":"s1","session_password":"p1"})";

struct Outcome
{
    // Counted, so a second call of the success callback would be noticed.
    int successes = 0;
    // Holds the code with its category, because the category separates a failed HTTP exchange from
    // a failure on the client or server connection side.
    std::vector<std::pair<std::int32_t, ErrorCategory>> failures;
};

class HttpSessionAuthContextTest : public testing::Test
{
public:
    // Gives the context a complete setup with the real restore handler, so a good reply leads to
    // an actual message on the wire. Tests change just the part they need.
    HttpSessionAuthContextTest()
    {
        context->SetAuthUrl("https://auth.example/session");
        context->SetAccessToken("zq7-secret");
        context->SetSessionRestoreHandler(std::make_shared<DefaultSessionRestoreHandler>());
    }
    // Records into outcome without clearing it; the tables that log in repeatedly reset it
    // themselves.
    void Authenticate(const std::shared_ptr<network::ServerConnection>& connection)
    {
        context->Authenticate(
            connection, [this] { ++outcome.successes; },
            [this](std::int32_t code, ErrorCategory category)
            { outcome.failures.emplace_back(code, category); });
    }
    // Null when the last message on the channel is not a restore.
    std::shared_ptr<RestoreSessionMessage> SentRestore() const
    {
        return std::dynamic_pointer_cast<RestoreSessionMessage>(wire.channel->DecodeLastSent());
    }

    // Declared first, so it is in place before the connection and the context are built and
    // outlives both.
    nolva::test::LogCapture capture;
    TestConnection wire;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    // Must stay below http, since members are initialised in declaration order and this one reads
    // it. The client is shared, which lets a test steer it after the context has it.
    std::shared_ptr<HttpSessionAuthContext> context = std::make_shared<HttpSessionAuthContext>(http);
    Outcome outcome;
};

// The request is left pending so that it can be inspected as the client received it.
TEST_F(HttpSessionAuthContextTest, PostsTheTokenAsJsonToTheUrlWithOneHeader)
{
    Authenticate(wire.connection);
    ASSERT_EQ(http->pending.size(), 1u);
    const core::http::StringHttpRequest& request = http->pending[0].request;
    EXPECT_EQ(request.m_method, "POST");
    EXPECT_EQ(request.m_url, "https://auth.example/session");
    // Compares the whole map, so an additional header would fail too.
    EXPECT_EQ(request.m_headers, (std::map<std::string, std::string>{{"Content-Type", "application/json"}}));
    EXPECT_EQ(std::string(request.m_body.begin(), request.m_body.end()), R"({"access_token":"zq7-secret"})");
    // Neither term can be negative here, so a sum of zero means that no callback has run.
    EXPECT_EQ(outcome.successes + outcome.failures.size(), 0u) << "nothing before the reply";
}

TEST(HttpSessionRequestBodyTest, TheTokenIsEscapedAsAJsonStringAndOrdinaryTokensAreUnchanged)
{
    const struct Case
    {
        const char* name;
        std::string token;
        std::string body;
    } cases[] = {
        {"ordinary", "abc-DEF_123.~+/=", R"({"access_token":"abc-DEF_123.~+/="})"},
        {"empty", "", R"({"access_token":""})"},
        {"a quote", "a\"b", R"({"access_token":"a\"b"})"},
        {"a backslash", "a\\b", R"({"access_token":"a\\b"})"},
        {"control bytes", std::string("a\nb\x01\x1f", 5), R"({"access_token":"a\u000Ab\u0001\u001F"})"},
        {"bytes above 0x7f pass", "\xc3\xa9", "{\"access_token\":\"\xc3\xa9\"}"},
        {"a closing sequence stays inside the string", "\"}", R"({"access_token":"\"}"})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HttpSessionAuthContext::BuildRequestBody(c.token), c.body);
    }
    // 19 is the length of the fixed text {"access_token":""}: 12 letters and underscore of the key
    // plus 7 quotes, braces and colon. "tok" therefore gives 22.
    EXPECT_EQ(HttpSessionAuthContext::BuildRequestBody("tok").size(), std::string("tok").size() + 19);
}

// The scanner is no JSON parser: it takes quoted strings two at a time as key and value and
// ignores what lies between them. The table fixes what follows from that, including results a real
// parser would not give.
TEST(HttpSessionParseTest, TheScannerPairsQuotedStringsInOrder)
{
    // In the "expires" row the number has no quotes, so the pairs become expires/session_id,
    // s/session_password and p/nonce, and no known key stands in key position. In the backslash
    // row the value ends at the escaped quote as a\, and from there on the scanner reads the
    // separators as strings.
    const struct Case
    {
        const char* name;
        std::string body;
        // True once three pairs with a known key were counted, even if they are not three
        // different keys: session_id twice and nonce once is enough and leaves the password empty.
        bool ok;
        // In the order session id, password, nonce. Failing rows fill it as well, because values
        // found before the scan gave up stay in the output.
        SessionRestoreInfo info;
    } cases[] = {
        {"any order, no white space",
         R"({"session_password":"p","nonce":"n","session_id":"s"})",
         true,
         {"s", "p", "n"}},
        {"with white space",
         "{ \"session_id\" : \"s\" ,\n \"session_password\": \"p\", \"nonce\": \"n\" }",
         true,
         {"s", "p", "n"}},
        {"empty values count", R"({"session_id":"","session_password":"","nonce":""})", true, {"", "", ""}},
        {"keys are exact", R"({"Session_id":"s","session_password":"p","nonce":"n"})", false, {"", "p", "n"}},
        {"an unquoted member first shifts the pairing",
         R"({"expires":3600,"session_id":"s","session_password":"p","nonce":"n"})",
         false,
         {"", "", ""}},
        {"unknown string members are skipped with their value",
         R"({"kind":"x","session_id":"s","session_password":"p","nonce":"n"})",
         true,
         {"s", "p", "n"}},
        {"a repeated key counts again",
         R"({"session_id":"a","session_id":"b","nonce":"n"})",
         true,
         {"b", "", "n"}},
        {"a backslash escapes nothing",
         R"({"session_id":"a\"b","session_password":"p","nonce":"n","x":"y"})",
         false,
         {"a\\", "", ""}},
        {"scanning stops at the third pair",
         R"({"session_id":"s","session_password":"p","nonce":"n","tail":)",
         true,
         {"s", "p", "n"}},
        {"two pairs only", R"({"session_id":"s","nonce":"n"})", false, {"s", "", "n"}},
        {"an unterminated string",
         R"({"session_id":"s","session_password":"p","nonce":"n)",
         false,
         {"s", "p", ""}},
        {"a quote as the last byte",
         R"({"session_id":"s","session_password":"p","nonce":")",
         false,
         {"s", "p", ""}},
        {"empty", "", false, {"", "", ""}},
        {"not JSON at all", "<html>502</html>", false, {"", "", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh for each row: the scanner leaves fields it does not find untouched, so old values
        // would show through.
        SessionRestoreInfo info;
        EXPECT_EQ(HttpSessionAuthContext::ParseSessionResponse(c.body, info), c.ok);
        EXPECT_EQ(info.m_sessionId, c.info.m_sessionId);
        EXPECT_EQ(info.m_sessionPassword, c.info.m_sessionPassword);
        EXPECT_EQ(info.m_nonce, c.info.m_nonce);
    }
}

// The rows at 199, 200, 299 and 300 share one valid body, so the status alone decides between
// them. A good status with an unusable body fails differently, with a client code in place of the
// status.
TEST_F(HttpSessionAuthContextTest, StatusesOutside200To299FailWithTheStatusAndAGoodReplyRestores)
{
    const struct Case
    {
        const char* name;
        std::int32_t status;
        std::string body;
        bool restores;
        // HTTP failures carry the status itself as the code, even 0 when there was no reply.
        std::vector<std::pair<std::int32_t, ErrorCategory>> failures;
    } cases[] = {
        {"199 fails even with a valid body", 199, kValidBody, false, {{199, ErrorCategory::External}}},
        {"200 goes on", 200, kValidBody, true, {}},
        {"299 goes on", 299, kValidBody, true, {}},
        {"300 fails", 300, kValidBody, false, {{300, ErrorCategory::External}}},
        {"0: no reply at all", 0, "", false, {{0, ErrorCategory::External}}},
        {"401 refused", 401, "{}", false, {{401, ErrorCategory::External}}},
        {"a body without the pairs",
         200,
         R"({"error":"x"})",
         false,
         {{core::error::IncorrectMessageType, ErrorCategory::Client}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        outcome = {};
        // The rows for 200 and 299 add a restore each to the shared channel, so the check counts
        // from here.
        const std::size_t sentBefore = wire.channel->GetSent().size();
        Authenticate(wire.connection);
        http->Complete(c.status, c.body);
        EXPECT_EQ(outcome.failures, c.failures);
        EXPECT_EQ(wire.channel->GetSent().size(), sentBefore + (c.restores ? 1 : 0));
        if (c.restores)
        {
            ASSERT_NE(SentRestore(), nullptr);
            // rfind from position 0 tests for a prefix. Session id and server nonce are known from
            // the body; what follows depends on a random client nonce and cannot be fixed here.
            EXPECT_EQ(SentRestore()->m_sessionToken.rfind("s1&n1&", 0), 0u);
            auto response = std::make_shared<core::session::message::RestoreSessionResponse>();
            // Taken after the HTTP reply, since the restore request does not exist before it.
            response->m_requestId = wire.LastRequestId();
            wire.channel->Deliver(response);
            // The HTTP reply is not yet a success; that comes with the server's answer to the
            // restore.
            EXPECT_EQ(outcome.successes, 1);
        }
        else
        {
            EXPECT_EQ(outcome.successes, 0);
        }
    }
    // The capture has run since the fixture was built, so this covers the logs of all rows,
    // failures included.
    EXPECT_EQ(capture.Count("zq7-secret"), 0u) << "the token is never logged";
    // A session token would begin with this text, so it must not appear in a log either.
    EXPECT_EQ(capture.Count("s1&"), 0u);
}

// Follows the login past a good HTTP reply, so the failure comes from the server connection and is
// Client, unlike a bad HTTP status, which is External.
TEST_F(HttpSessionAuthContextTest, ARefusedRestoreFailsWithTheServersCodeAndTheClientCategory)
{
    Authenticate(wire.connection);
    http->Complete(200, kValidBody);
    auto refusal = std::make_shared<core::session::message::RestoreSessionFailedResponse>();
    refusal->m_requestId = wire.LastRequestId();
    refusal->SetErrorCode(1011);
    wire.channel->Deliver(refusal);
    EXPECT_EQ(outcome.failures,
              (std::vector<std::pair<std::int32_t, ErrorCategory>>{{1011, ErrorCategory::Client}}));
    EXPECT_EQ(outcome.successes, 0);
}

// None of the rows completes a request, so the one expected failure must come from Authenticate
// itself.
TEST_F(HttpSessionAuthContextTest, EveryLoginEndsWhenThereIsNoClientOrItRefusesOrNoConnection)
{
    const struct Case
    {
        const char* name;
        // Takes the fixture as a reference to its base class. The fixture's members have to be
        // public for that, because a test body, being a derived class, may not reach protected
        // members through such a reference.
        std::function<void(HttpSessionAuthContextTest&)> arrange;
        bool nullConnection;
        std::pair<std::int32_t, ErrorCategory> failure;
    } cases[] = {
        {"no HTTP client",
         [](HttpSessionAuthContextTest& t) { t.context->SetHttpClient(nullptr); },
         false,
         {0, ErrorCategory::External}},
        {"the client does not start the request",
         [](HttpSessionAuthContextTest& t) { t.http->accept = false; },
         false,
         {0, ErrorCategory::External}},
        {"no connection",
         [](HttpSessionAuthContextTest&) {},
         true,
         {core::auth::error::CouldNotCalculateHash, ErrorCategory::Client}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        outcome = {};
        // Undoes the row before: a removed client or a refusing one would otherwise stay in place
        // and hide the next cause.
        context->SetHttpClient(http);
        http->accept = true;
        c.arrange(*this);
        Authenticate(c.nullConnection ? nullptr : wire.connection);
        EXPECT_EQ(outcome.failures, (std::vector<std::pair<std::int32_t, ErrorCategory>>{c.failure}))
            << "reported before Authenticate returns";
        // For the null connection this also shows that the failure comes before a request is
        // handed to the client.
        EXPECT_TRUE(http->pending.empty());
    }
}

// While the POST is under way neither the connection nor the context may be kept alive by it, and
// a late reply must cope with both being gone.
TEST_F(HttpSessionAuthContextTest, AConnectionReleasedBeforeTheReplyEndsTheLoginSilently)
{
    // A connection of its own, because wire holds another reference to its connection and the
    // reset below would not destroy that one.
    auto connection = std::make_shared<network::ServerConnection>();
    Authenticate(connection);
    connection.reset();
    context.reset(); // the request does not hold the context either
    // The reply is a good one, so the missing connection is the one thing that stops the restore.
    http->Complete(200, kValidBody);
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_TRUE(outcome.failures.empty());
    // With both callbacks silent, this log line is how such an ending can be seen.
    EXPECT_EQ(capture.Count("Http authentication was successful, but ServerConnection was deleted"), 1u);
}

// The opposite choice to the application-id context, which accepts a LoginMessage and rejects a
// restore. The connection plays no part, so null will do.
TEST_F(HttpSessionAuthContextTest, OnlyARestoreMessageIsTheAuthenticationMessage)
{
    EXPECT_TRUE(context->IsAuthenticationMessage(nullptr, std::make_shared<RestoreSessionMessage>()));
    EXPECT_FALSE(
        context->IsAuthenticationMessage(nullptr, std::make_shared<core::auth::message::LoginMessage>()));
    EXPECT_FALSE(context->IsAuthenticationMessage(nullptr, nullptr));
}

} // namespace
} // namespace nolva::client::ingame::auth::test
