// Reading the session-restore token from the right, whatever a peer puts in it (odd lengths, "&" anywhere),
// and the digest the server expects.
#include "devserver/login/SessionToken.h"

#include "support/E2eSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace nolva::devserver::test
{
namespace
{

// Both lengths are the exact widths the parser takes: the table below refuses a client nonce of 21
// characters and a digest of 44.
const std::string kClientNonce(22, 'C');
const std::string kDigest(43, 'D');

struct ParseCase
{
    const char* name;
    std::string token;
    bool ok;
    std::string sessionId;
    std::string serverNonce;
};

TEST(SessionTokenTest, ParsesFromTheRight)
{
    // The fixed tail is 1 + 22 + 1 + 43 = 67 characters, so the shortest token that can pass is
    // "s&n" plus the tail, 70 characters. The case one short of it has 69. The 70 ampersands do
    // reach that length, but hold "&" where base64url characters must stand.
    const std::string tail = "&" + kClientNonce + "&" + kDigest;
    const ParseCase cases[] = {
        {"plain", "session&nonce" + tail, true, "session", "nonce"},
        {"ampersand in the session id", "se&ss&ion&nonce" + tail, true, "se&ss&ion", "nonce"},
        {"one character each", "s&n" + tail, true, "s", "n"},
        {"base64url characters in the parts",
         "s&n&" + std::string(21, 'x') + "-" + "&" + std::string(42, 'y') + "_", true, "s", "n"},
        {"empty", "", false, "", ""},
        {"no server nonce", "session" + tail, false, "", ""},
        {"empty server nonce", "session&" + tail, false, "", ""},
        {"empty session id", "&nonce" + tail, false, "", ""},
        {"client nonce too short", "session&nonce&" + kClientNonce.substr(1) + "&" + kDigest, false, "", ""},
        {"digest too long", "session&nonce&" + kClientNonce + "&" + kDigest + "D", false, "", ""},
        {"no separator before the digest", "session&nonce&" + kClientNonce + "#" + kDigest, false, "", ""},
        {"client nonce with a non-base64url character",
         "session&nonce&" + std::string(21, 'C') + "=&" + kDigest, false, "", ""},
        {"digest with a '+'", "session&nonce&" + kClientNonce + "&" + std::string(42, 'D') + "+", false, "",
         ""},
        {"one character short of the shortest", "s&" + tail, false, "", ""},
        {"only ampersands", std::string(70, '&'), false, "", ""},
        {"ampersands through the session id", "&&&s&&n" + tail, true, "&&&s&", "n"},
        {"a megabyte of session id", std::string(1 << 20, '&') + "s&n" + tail, true,
         std::string(1 << 20, '&') + "s", "n"},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<SessionTokenParts> parts = ParseSessionToken(c.token);
        // An ASSERT returns from the test body, so the first wrong verdict ends the table, while a
        // failed EXPECT below lets the remaining cases run.
        ASSERT_EQ(parts.has_value(), c.ok);
        if (parts)
        {
            EXPECT_EQ(parts->sessionId, c.sessionId);
            EXPECT_EQ(parts->serverNonce, c.serverNonce);
            // Only the widths are compared here, because one passing case carries a nonce and a
            // digest other than the constants above.
            EXPECT_EQ(parts->clientNonce.size(), 22U);
            EXPECT_EQ(parts->digest.size(), 43U);
        }
    }
}

TEST(SessionTokenTest, TheDigestIsKeyedWithTheServerNonceThenTheClientNonceText)
{
    // Recomputed from the kit's HMAC, as a client does: HMAC(key = C, HMAC(key = N, password)).
    const std::string password = "password";
    const std::string serverNonce = "server-nonce";
    // Has the 22 characters the parser demands of a client nonce.
    const std::string clientNonce = "client-nonce-22-chars_";
    const std::string expected = e2e::test::SessionDigest(password, serverNonce, clientNonce);

    EXPECT_EQ(ComputeSessionDigest(password, serverNonce, clientNonce), expected);
    // With the two nonces exchanged the result must differ, which pins down which nonce keys the
    // inner HMAC and which the outer.
    EXPECT_NE(ComputeSessionDigest(password, clientNonce, serverNonce), expected);
    // An empty password is no error: the result still holds a digest of 43 characters.
    EXPECT_EQ(ComputeSessionDigest("", serverNonce, clientNonce)->size(), 43U);
}

} // namespace
} // namespace nolva::devserver::test
