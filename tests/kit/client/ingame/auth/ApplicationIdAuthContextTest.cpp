// The application-id login over a server connection on an in-memory channel: what goes on the wire (fresh
// client id and token per login, the token as the digest of the id and the client id, the credentials'
// own class), how the answers come back, and the local failures that send nothing.
#include "client/ingame/auth/ApplicationIdAuthContext.h"

#include "support/ClientTestSupport.h"

#include "client/core/ServerUID.h"
#include "client/core/auth/ApplicationIdCredentials.h"
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/auth/message/LoginFailedResponse.h"
#include "client/core/auth/message/LoginMessage.h"
#include "client/core/auth/message/LoginResponse.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/ingame/network/ServerConnection.h"

#include "support/FailingRandomSource.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nolva::client::ingame::auth::test
{
namespace
{

using core::auth::ApplicationIdCredentials;
using core::auth::message::LoginMessage;
using core::error::ErrorCategory;
using core::test::TestConnection;

// Runs application-id logins against a TestConnection whose channel records what is sent and lets
// a test push back an answer. The fixture's Authenticate starts a login with callbacks that write
// into result, SentCredentials decodes the last message on the channel, and a delivered response
// finds its login by request id. The connection and result live for a whole test, so tables that
// look at callbacks per row clear result first. A context built from just an id draws its own
// client id; one built with a maker takes the credentials from it, which gives fixed bytes or
// broken credentials on demand.
struct Result
{
    // A count and not a flag, so a callback that runs twice shows as 2.
    int successes = 0;
    // Code first, category second, in order of arrival; an empty list means the failure callback
    // did not run.
    std::vector<std::pair<std::int32_t, ErrorCategory>> failures;
};

// Works out the expected token straight from OpenSSL, so the tests do not compare the credentials'
// digest with itself.
std::vector<std::uint8_t> Sha512(const std::vector<std::uint8_t>& input)
{
    // SHA512 writes through a raw pointer and cannot grow the vector, so it must have its full
    // size before the call.
    std::vector<std::uint8_t> digest(SHA512_DIGEST_LENGTH);
    SHA512(input.data(), input.size(), digest.data());
    return digest;
}

class ApplicationIdAuthContextTest : public ::testing::Test
{
protected:
    // Adds to result without clearing it, so several logins in one test accumulate. The callbacks
    // capture the fixture, which has to outlive a pending request.
    void Authenticate(AuthContext& context, const std::shared_ptr<network::ServerConnection>& connection)
    {
        context.Authenticate(
            connection, [this] { ++result.successes; },
            [this](std::int32_t code, ErrorCategory category)
            { result.failures.emplace_back(code, category); });
    }

    // The credentials of the last login as the server reads them.
    std::shared_ptr<ApplicationIdCredentials> SentCredentials() const
    {
        // Both casts give null on a type mismatch, so another kind of message, or a login with
        // other credentials, ends as nullptr. Callers assert on that before they dereference.
        const auto login = std::dynamic_pointer_cast<LoginMessage>(wire.channel->DecodeLastSent());
        return login != nullptr ? std::dynamic_pointer_cast<ApplicationIdCredentials>(login->m_credentials)
                                : nullptr;
    }

    // Shared by every row of a table, so its list of sent messages carries over from one row to
    // the next.
    TestConnection wire;
    Result result;
};

// Logs in twice with the same context, which would expose a client id or token kept from the first
// login. No answer is delivered, so both callbacks must stay silent.
TEST_F(ApplicationIdAuthContextTest, EachLoginSendsAFreshClientIdAndTheDigestOfTheIdAndThatClientId)
{
    struct Case
    {
        const char* name;
        std::string applicationId;
    };
    // An empty id is a valid input here: the login still goes out, and its token is the digest of
    // the client id alone.
    const Case cases[] = {{"configured id", "app-7f3c"}, {"empty id", ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ApplicationIdAuthContext context(c.applicationId);
        // Keeps the credentials of both logins so they can be compared with each other after the
        // sending loop.
        std::vector<std::shared_ptr<ApplicationIdCredentials>> sent;
        for (int i = 0; i < 2; ++i)
        {
            Authenticate(context, wire.connection);
            sent.push_back(SentCredentials());
            // Stops the test before the loop below would dereference a null pointer.
            ASSERT_NE(sent.back(), nullptr);
            // The login has to be sent with the reliable flag set.
            EXPECT_TRUE(wire.channel->GetSent().back().reliable);
        }
        for (const auto& credentials : sent)
        {
            EXPECT_EQ(credentials->m_clientId.size(), ApplicationIdCredentials::kClientIdSize);
            EXPECT_EQ(credentials->m_version, 2002000);
            // The order matters, since a digest of the client id followed by the id would differ.
            // For "app-7f3c" the input is its 8 bytes and then the client id as it was sent.
            std::vector<std::uint8_t> input(c.applicationId.begin(), c.applicationId.end());
            input.insert(input.end(), credentials->m_clientId.begin(), credentials->m_clientId.end());
            EXPECT_EQ(credentials->m_token, Sha512(input));
        }
        // With the same id in both logins, the client id is what makes the two tokens differ.
        EXPECT_NE(sent[0]->m_clientId, sent[1]->m_clientId);
        EXPECT_NE(sent[0]->m_token, sent[1]->m_token);
    }
    // Covers all four logins, because result is not cleared between the two rows.
    EXPECT_EQ(result.successes, 0);
    EXPECT_TRUE(result.failures.empty());
}

// Looks at the raw bytes as well as the decoded object, since a decoded object alone would not
// show whether the plain id was sent along.
TEST_F(ApplicationIdAuthContextTest, TheCredentialsTravelUnderTheirOwnClassAndTheIdNeverTravels)
{
    const std::string applicationId = "secret-application-id";
    // The context is a temporary that is gone after this statement; the login is already on the
    // channel by then. The empty callbacks are accepted.
    ApplicationIdAuthContext(applicationId).Authenticate(wire.connection, {}, {});
    ASSERT_EQ(wire.channel->GetSent().size(), 1U);
    const std::string hex = nolva::test::ToHex(wire.channel->GetSent().back().bytes);
    // A nested object is a fixext 4 (d6), its type tag and its class id.
    const std::string ownClass = nolva::test::IdHexOf<ApplicationIdCredentials>();
    // Finding this id on the wire would mean the credentials were written as their base class, and
    // the reader could not tell which kind they are.
    const std::string baseClass = nolva::test::IdHexOf<core::auth::Credentials>();
    EXPECT_NE(hex.find(ownClass), std::string::npos) << hex;
    EXPECT_EQ(hex.find(baseClass), std::string::npos) << hex;
    const auto& bytes = wire.channel->GetSent().back().bytes;
    // std::search returns the end iterator when nothing matches, so equality means the id's text
    // appears nowhere in the message.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), applicationId.begin(), applicationId.end()),
              bytes.end());
    const auto credentials = SentCredentials();
    ASSERT_NE(credentials, nullptr);
    // The class of the decoded object shows that the reader rebuilt the derived type, not just
    // that its id was in the bytes.
    EXPECT_EQ(credentials->GetMetaClass(), net::object::MetaClassT<ApplicationIdCredentials>::GetInstance());
}

// Answers each login by hand and checks both sides of the result, so a callback of the wrong kind,
// or one too many, fails the row.
TEST_F(ApplicationIdAuthContextTest, TheAnswerReachesOneCallbackAndAFailureKeepsItsCodeWithTheClientCategory)
{
    struct Case
    {
        const char* name;
        // Chooses the answer: a value sends a LoginFailedResponse with that code, nullopt sends a
        // LoginResponse.
        std::optional<std::int32_t> failureCode;
        int successes;
        std::vector<std::pair<std::int32_t, ErrorCategory>> failures;
    };
    const Case cases[] = {
        {"accepted", std::nullopt, 1, {}},
        {"refused 1007",
         core::auth::error::InvalidApplicationIdToken,
         0,
         {{core::auth::error::InvalidApplicationIdToken, ErrorCategory::Client}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the refused row would still see the success counted by the accepted one.
        result = {};
        ApplicationIdAuthContext context("app");
        Authenticate(context, wire.connection);
        // Read after the login is sent, because the answer must carry the id of that request to
        // reach its callbacks.
        const std::int32_t requestId = wire.LastRequestId();
        ASSERT_NE(requestId, 0);
        if (c.failureCode)
        {
            auto failure = std::make_shared<core::auth::message::LoginFailedResponse>();
            failure->m_requestId = requestId;
            failure->m_errorCode = *c.failureCode;
            wire.channel->Deliver(failure);
        }
        else
        {
            auto response = std::make_shared<core::auth::message::LoginResponse>();
            response->m_requestId = requestId;
            response->m_uid = std::make_shared<core::ServerUID>(7);
            wire.channel->Deliver(response);
        }
        EXPECT_EQ(result.successes, c.successes);
        EXPECT_EQ(result.failures, c.failures);
        // An answered request must leave the dispatcher after a refusal as well as after a
        // success.
        EXPECT_EQ(wire.requestDispatcher->GetPendingCount(), 0U);
    }
}

using nolva::test::FailingRandomSource;

// No answer is delivered in this test, so whatever result holds was reported before Authenticate
// returned.
TEST_F(ApplicationIdAuthContextTest, WhatFailsBeforeTheLoginIsSentIsReportedAtOnce)
{
    struct Case
    {
        const char* name;
        // Each row sets one of the three flags, so a row has a single cause of failure.
        bool emptyConnection;
        bool connectionWithoutChannel;
        bool randomFails;
        std::int32_t code;
    };
    const Case cases[] = {
        {"empty connection", true, false, false, core::auth::error::CouldNotCalculateHash},
        {"random source fails", false, false, true, core::auth::error::CouldNotCalculateHash},
        {"connection without a channel", false, true, false, core::error::ConnectionError},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        result = {};
        // Compared as a difference and not with zero: the closing call of the random-source row
        // runs after the failing source is gone, so it can put a login on this shared channel
        // before the next row starts.
        const std::size_t sentBefore = wire.channel->GetSent().size();
        std::shared_ptr<network::ServerConnection> connection = wire.connection;
        if (c.emptyConnection)
        {
            connection = nullptr;
        }
        if (c.connectionWithoutChannel)
        {
            // This pointer is not null, so the row gets past the check for an empty connection and
            // ends with ConnectionError instead of CouldNotCalculateHash.
            connection = std::make_shared<network::ServerConnection>();
        }
        ApplicationIdAuthContext context("app");
        {
            // The optional creates the failing source just for the row that asks for it, and the
            // block ends its life right after Authenticate, before the checks and the second call.
            std::optional<FailingRandomSource> failing;
            if (c.randomFails)
            {
                failing.emplace();
            }
            Authenticate(context, connection);
        }
        EXPECT_EQ(result.successes, 0);
        EXPECT_EQ(result.failures,
                  (std::vector<std::pair<std::int32_t, ErrorCategory>>{{c.code, ErrorCategory::Client}}));
        EXPECT_EQ(wire.channel->GetSent().size(), sentBefore);
        // Empty callbacks: nothing is reported and nothing breaks.
        context.Authenticate(connection, {}, {});
    }
}

// "myapp" with the client id 00..3f, worked out with Python's hashlib and a SuperFastHash written apart
// from the kit: LoginMessage 41f74697 and ApplicationIdCredentials 99005358 as class ids, and the token
// sha512(b"myapp" + bytes(range(64))).
const char* const kGoldenLogin =
    "d6 0f 41 f7 46 97 92 01 "
    "d6 0f 99 00 53 58 93 "
    "c4 40 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f "
    "20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f "
    "c4 40 0a 67 5b 9e 52 37 24 30 27 3e ff 1f 96 4c e4 6f e7 8b d6 79 30 73 60 b3 70 8e b9 ac f8 0b 58 a7 "
    "fe 06 54 51 8c d1 2c 58 14 89 d6 3a 98 9f 24 a8 57 b8 f7 9a fc 52 bd d8 e2 34 64 88 16 85 b4 16 "
    "ce 00 1e 8c 50";

// Replaces the random client id with a counting one, which makes the whole message reproducible
// and lets it be compared byte for byte.
TEST_F(ApplicationIdAuthContextTest, WithAFixedClientIdTheLoginGoesOutAsItsGoldenBytes)
{
    // The maker receives the context's id and builds the credentials from it, so the token is
    // still computed by the real constructor.
    ApplicationIdAuthContext context(
        "myapp", [](const std::string& applicationId)
        { return std::make_shared<ApplicationIdCredentials>(applicationId, nolva::test::Counting(64)); });
    Authenticate(context, wire.connection);
    ASSERT_EQ(wire.channel->GetSent().size(), 1U);
    // NormalHex brings the spaced literal into the same form as ToHex, so the spacing of the
    // golden text does not count.
    EXPECT_EQ(nolva::test::ToHex(wire.channel->GetSent().back().bytes), nolva::test::NormalHex(kGoldenLogin));
    EXPECT_TRUE(result.failures.empty());
}

// The context has to inspect what its maker returns: missing credentials, an empty token and a
// token one byte short must all end alike, before anything is sent.
TEST_F(ApplicationIdAuthContextTest, CredentialsThatCannotBeMadeWholeSendNothingAndFailWith1001)
{
    struct Case
    {
        const char* name;
        ApplicationIdAuthContext::CredentialsMaker make;
    };
    const Case cases[] = {
        {"no credentials", [](const std::string&) { return nullptr; }},
        // What the credentials hold when their digest failed: no token at all.
        {"the digest failed",
         [](const std::string& applicationId)
         {
             auto credentials =
                 std::make_shared<ApplicationIdCredentials>(applicationId, nolva::test::Counting(64));
             // The constructor has already filled in the token, so the failed digest is imitated
             // by removing it afterwards.
             credentials->m_token.clear();
             return credentials;
         }},
        {"a token cut short",
         [](const std::string& applicationId)
         {
             auto credentials =
                 std::make_shared<ApplicationIdCredentials>(applicationId, nolva::test::Counting(64));
             // One byte below the full size is the boundary; a check that the token is merely
             // non-empty would let it through.
             credentials->m_token.resize(ApplicationIdCredentials::kTokenSize - 1);
             return credentials;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        result = {};
        ApplicationIdAuthContext context("myapp", c.make);
        Authenticate(context, wire.connection);
        // Zero is the right count for all rows, since none of them may send on the shared channel.
        EXPECT_TRUE(wire.channel->GetSent().empty()) << "nothing is sent";
        // A request left here would wait for an answer to a message that was not sent.
        EXPECT_EQ(wire.requestDispatcher->GetPendingCount(), 0U);
        EXPECT_EQ(result.successes, 0);
        EXPECT_EQ(result.failures, (std::vector<std::pair<std::int32_t, ErrorCategory>>{
                                       {core::auth::error::CouldNotCalculateHash, ErrorCategory::Client}}));
    }
}

// The type of the message decides the result. Each row is asked with a live connection and with a
// null one, and the answer must be the same.
TEST_F(ApplicationIdAuthContextTest, OnlyTheLoginMessageIsTheAuthenticationMessage)
{
    struct Case
    {
        const char* name;
        // Held as the base type so that one table can mix message classes and a null message.
        std::shared_ptr<net::object::Object> message;
        bool expected;
    };
    const Case cases[] = {
        {"nil", nullptr, false},
        {"restore session", std::make_shared<core::session::message::RestoreSessionMessage>("token"), false},
        {"login", std::make_shared<LoginMessage>(), true},
    };
    const ApplicationIdAuthContext context("app");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(context.IsAuthenticationMessage(wire.connection, c.message), c.expected);
        EXPECT_EQ(context.IsAuthenticationMessage(nullptr, c.message), c.expected);
    }
}

} // namespace
} // namespace nolva::client::ingame::auth::test
