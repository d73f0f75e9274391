// The session restore handler: the client nonce and token texts (golden values, alphabet, lengths), the
// session-token layout, what a restore sends on a server connection, how the answers come back, and the
// local failures (random source, HMAC) that send nothing.
#include "client/ingame/auth/DefaultSessionRestoreHandler.h"

#include "support/ClientTestSupport.h"

#include "client/core/UserUID.h"
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/ingame/network/ServerConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::ingame::auth::test
{
namespace
{

using core::session::message::RestoreSessionMessage;
using core::test::TestConnection;

// Draws 00, 01, ... and can fail its random source or its HMAC on demand.
class SeamedHandler : public DefaultSessionRestoreHandler
{
public:
    // Both switches stay set until changed, so a test that uses them sets both for every row.
    bool failRandom = false;
    bool failHmac = false;

protected:
    // Fills the buffer even when it reports failure, so a caller that ignored the result would go
    // on with plausible bytes and the test would notice.
    bool DrawRandomBytes(std::uint8_t* out, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            out[i] = static_cast<std::uint8_t>(i);
        }
        return !failRandom;
    }
    // With failHmac set the real function is not called and the output stays unwritten; otherwise
    // the genuine HMAC runs, which the golden tokens rely on.
    bool ComputeHmac(const std::string& key, const std::uint8_t* data, std::size_t length,
                     std::uint8_t* out) override
    {
        return !failHmac && DefaultSessionRestoreHandler::ComputeHmac(key, data, length, out);
    }
};

// Rejects '+', '/' and the padding '='. An empty text passes, so callers check the length first.
// The cast is needed because std::isalnum is undefined for negative char values.
bool IsBase64UrlWithoutPadding(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c)
                       { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

struct Outcome
{
    int successes = 0;
    // Codes alone, with -1 for a failure that came without a message.
    std::vector<std::int32_t> failures;
};

class SessionRestoreHandlerTest : public testing::Test
{
protected:
    // Takes info by value and moves that copy on, so a row of a test table keeps its fields for
    // the checks that follow.
    void Restore(SessionRestoreHandler& h, SessionRestoreInfo info)
    {
        // A failure may arrive with a null message; recording -1 keeps it apart from the codes the
        // tests expect.
        h.Restore(
            std::move(info), wire.connection->GetSessionClient(), wire.connection->GetAuthClient(),
            [this](auto) { ++outcome.successes; },
            [this](core::request::FailureResult r)
            { outcome.failures.push_back(r.message != nullptr ? r.message->GetErrorCode() : -1); });
    }
    std::string SentToken() const
    {
        const auto sent = std::dynamic_pointer_cast<RestoreSessionMessage>(wire.channel->DecodeLastSent());
        // The placeholder makes a missing restore show up as a readable mismatch instead of a null
        // dereference.
        return sent != nullptr ? sent->m_sessionToken : "<none>";
    }

    TestConnection wire;
    SeamedHandler handler;
    Outcome outcome;
};

// The seamed random source makes the nonce predictable, and the token depends on nothing but its
// three arguments, so both can be compared with fixed texts.
TEST_F(SessionRestoreHandlerTest, NonceAndTokenMatchTheirGoldenValues)
{
    // The bytes 00 to 0f in base64url: 16 bytes would take 24 characters, of which the two padding
    // signs are dropped, leaving 22.
    EXPECT_EQ(handler.GenerateNonce(), "AARBQzMONluMUJxQMD0THd");
    const struct Case
    {
        const char* name;
        std::string password, serverNonce, clientNonce, token;
    } cases[] = {
        {"the reference pair", "secret", "srvnonce", "AARBQzMONluMUJxQMD0THd",
         "J7ZAYbuzKw6Z3f9cP_eMnLoOceZkhTqAj7Gt7R98xsI"},
        {"empty password and empty server nonce still hash", "", "", "AARBQzMONluMUJxQMD0THd",
         "uPnkHcbAZBcA2u2gH4QtVQpyHTPz4R40I1SQ9hyA-QE"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(handler.ComputeSessionToken(c.password, c.serverNonce, c.clientNonce), c.token);
    }
    // Keyed with the 16 raw bytes instead of their text, the outer HMAC would give another token.
    std::string raw(16, '\0');
    for (int i = 0; i < 16; ++i)
    {
        raw[static_cast<std::size_t>(i)] = static_cast<char>(i);
    }
    // The key begins with a zero byte, so this also depends on the string's length being used and
    // not a terminator.
    EXPECT_EQ(handler.ComputeSessionToken("secret", "srvnonce", raw),
              "j0IcAr4HMiMaFUaHQt8t7SQ0tTiaEjd_LbDfrI9Y_S0");
}

// Uses the real handler, since the seamed one would return the same nonce each time.
TEST_F(SessionRestoreHandlerTest, RealNoncesAndTokensAreFreshBase64UrlOfTheirLengths)
{
    DefaultSessionRestoreHandler real;
    std::vector<std::string> nonces;
    for (int i = 0; i < 50; ++i)
    {
        const std::string nonce = real.GenerateNonce();
        const std::string token = real.ComputeSessionToken("pw", "sn", nonce);
        // 22 characters hold the 128 bits of 16 bytes at 6 bits each, rounded up; the 43 of the
        // token hold 32 bytes in the same way.
        ASSERT_EQ(nonce.size(), 22u);
        ASSERT_EQ(token.size(), 43u);
        ASSERT_TRUE(IsBase64UrlWithoutPadding(nonce)) << nonce;
        ASSERT_TRUE(IsBase64UrlWithoutPadding(token)) << token;
        nonces.push_back(nonce);
    }
    // Sorting puts equal nonces next to each other, which adjacent_find needs to find a repeat
    // among all 50.
    std::sort(nonces.begin(), nonces.end());
    EXPECT_EQ(std::adjacent_find(nonces.begin(), nonces.end()), nonces.end()) << "every nonce is new";
}

// Checks both halves of a restore: the text that goes out, then what the server's success leaves
// behind in the auth client.
TEST_F(SessionRestoreHandlerTest, ARestoreSendsIdNoncesAndTokenAndASuccessRecordsTheUid)
{
    const struct Case
    {
        const char* name;
        SessionRestoreInfo info;
        std::string token;
    } cases[] = {
        {"plain",
         {"S1", "secret", "srvnonce"},
         "S1&srvnonce&AARBQzMONluMUJxQMD0THd&J7ZAYbuzKw6Z3f9cP_eMnLoOceZkhTqAj7Gt7R98xsI"},
        {"a session id with '&' is sent as it is",
         {"a&b", "secret", "srvnonce"},
         "a&b&srvnonce&AARBQzMONluMUJxQMD0THd&J7ZAYbuzKw6Z3f9cP_eMnLoOceZkhTqAj7Gt7R98xsI"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        outcome = {};
        Restore(handler, c.info);
        EXPECT_EQ(SentToken(), c.token);
        // 68 is three '&' signs, 22 characters of client nonce and 43 of token. For "S1" and
        // "srvnonce" the total is 2 + 8 + 68 = 78.
        EXPECT_EQ(SentToken().size(), c.info.m_sessionId.size() + c.info.m_nonce.size() + 68);
        EXPECT_EQ(SentToken().find("secret"), std::string::npos) << "the password never travels";

        auto response = std::make_shared<core::session::message::RestoreSessionResponse>();
        response->m_requestId = wire.LastRequestId();
        response->m_uid = std::make_shared<core::UserUID>(std::vector<std::uint8_t>{1, 2, 3});
        wire.channel->Deliver(response);
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_TRUE(outcome.failures.empty());
        // The handler stores the uid in the auth client it was given, which is the connection's
        // own. The assertion protects the dereference below.
        ASSERT_NE(wire.connection->GetAuthClient()->GetUid(), nullptr);
        // Compares by value, so it does not matter whether the stored uid is the same object.
        EXPECT_EQ(wire.connection->GetAuthClient()->GetUid()->Compare(*response->m_uid), 0);
    }
}

// A refusal must pass the server's code on unchanged and leave the auth client without a uid.
TEST_F(SessionRestoreHandlerTest, ARefusalReachesTheFailureCallbackWithTheServersCode)
{
    Restore(handler, {"S", "p", "n"});
    auto refusal = std::make_shared<core::session::message::RestoreSessionFailedResponse>();
    refusal->m_requestId = wire.LastRequestId();
    refusal->m_errorCode = 2001;
    wire.channel->Deliver(refusal);
    EXPECT_EQ(outcome.successes, 0);
    EXPECT_EQ(outcome.failures, (std::vector<std::int32_t>{2001}));
    EXPECT_EQ(wire.connection->GetAuthClient()->GetUid(), nullptr);
}

// The pending restore must not keep the auth client alive or depend on it: with no place left to
// record a uid, the success is still reported.
TEST_F(SessionRestoreHandlerTest, ASuccessAfterTheAuthClientIsGoneStillCallsBack)
{
    auto session = wire.connection->GetSessionClient();
    // Separate from the connection's auth client, so the reset below releases the last reference
    // the test holds.
    auto auth = std::make_shared<core::auth::AuthClient>();
    handler.Restore(
        {"S", "p", "n"}, session, auth, [this](auto) { ++outcome.successes; }, nullptr);
    auth.reset();
    auto response = std::make_shared<core::session::message::RestoreSessionResponse>();
    response->m_requestId = wire.LastRequestId();
    wire.channel->Deliver(response);
    EXPECT_EQ(outcome.successes, 1);
}

// The two faults strike at different steps, first drawing the nonce and then computing the token,
// and each has its own code.
TEST_F(SessionRestoreHandlerTest, LocalFailuresSendNothingAndReportTheirCodeBeforeReturning)
{
    const struct Case
    {
        const char* name;
        bool failRandom, failHmac;
        std::int32_t code;
    } cases[] = {
        {"the random source fails", true, false, core::auth::error::NonceGenerationFailed},
        {"the HMAC fails", false, true, core::auth::error::CouldNotCalculateHash},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        outcome = {};
        // Both flags are assigned in every row, so the random failure does not carry over into the
        // HMAC row and mask it.
        handler.failRandom = c.failRandom;
        handler.failHmac = c.failHmac;
        const std::size_t sentBefore = wire.channel->GetSent().size();
        Restore(handler, {"S", "secret", "srvnonce"});
        EXPECT_EQ(wire.channel->GetSent().size(), sentBefore) << "nothing is sent";
        // A local failure has to come with a message that holds the code, as a null message would
        // be recorded as -1.
        EXPECT_EQ(outcome.failures, (std::vector<std::int32_t>{c.code}));
        EXPECT_EQ(outcome.successes, 0);
        // Empty callbacks are allowed.
        handler.Restore({"S", "secret", "srvnonce"}, wire.connection->GetSessionClient(), nullptr, nullptr,
                        nullptr);
    }
}

} // namespace
} // namespace nolva::client::ingame::auth::test
