// The session service driven directly on a manual clock: whatever nonce lifetime a caller configures, a
// nonce is good until it ends and refused after, with no overflow in the nanoseconds behind it.
#include "devserver/login/SessionService.h"

#include "client/core/UserUID.h"
#include "client/core/auth/error/AuthErrorCode.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/session/error/SessionErrorCode.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "devserver/login/SessionToken.h"
#include "net/util/ManualClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace nolva::devserver::test
{
namespace
{

using client::core::session::message::RestoreSessionMessage;
namespace auth_error = client::core::auth::error;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kDayMs = 86'400'000;
const std::string kClientNonce = "client-nonce-22-chars_";

// 0 for a restore that logged the connection in, else the failure's code.
std::int32_t RestoreCode(SessionService& sessions, const OpenedSession& session, const std::string& nonce,
                         const std::string& clientNonce = kClientNonce)
{
    const std::optional<std::string> digest = ComputeSessionDigest(session.password, nonce, clientNonce);
    EXPECT_TRUE(digest.has_value());
    Connection connection(1, Transport::kMasterTcp, nullptr);
    const auto answer = sessions.Restore(
        RestoreSessionMessage(session.id + "&" + nonce + "&" + clientNonce + "&" + digest.value_or("")),
        connection);
    if (const auto* failure = dynamic_cast<const client::core::message::FailureMessage*>(answer.get()))
    {
        EXPECT_FALSE(connection.IsLoggedIn());
        return failure->GetErrorCode();
    }
    EXPECT_NE(dynamic_cast<const client::core::session::message::RestoreSessionResponse*>(answer.get()),
              nullptr);
    EXPECT_TRUE(connection.IsLoggedIn());
    return 0;
}

struct LifetimeCase
{
    const char* name;
    std::int64_t lifetimeMs;
    // Milliseconds between the challenge and the restore.
    std::int64_t waitMs;
    std::int32_t code;
};

TEST(SessionServiceTest, EveryConfiguredLifetimeKeepsItsMeaning)
{
    const LifetimeCase cases[] = {
        {"within a second", 1000, 999, 0},
        {"at the end of a second", 1000, 1000, auth_error::NonceExpired},
        {"largest lifetime, at once", kMax, 0, 0},
        {"largest lifetime, a day later", kMax, kDayMs, 0},
        {"lifetime past the nanosecond range, at once", kMax / 1000, 0, 0},
        {"zero lifetime", 0, 0, auth_error::NonceExpired},
        {"negative lifetime", -1000, 0, auth_error::NonceExpired},
        {"smallest lifetime", kMin, 0, auth_error::NonceExpired},
    };
    for (const LifetimeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        net::util::ManualClock clock;
        SessionService sessions(clock.GetClock(), c.lifetimeMs, true);
        const std::optional<OpenedSession> session =
            sessions.Open(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>(16, 1)));
        ASSERT_TRUE(session.has_value());
        const std::optional<std::string> nonce = sessions.IssueNonce();
        ASSERT_TRUE(nonce.has_value());
        clock.AdvanceMilliseconds(c.waitMs);
        // A second challenge forgets old nonces first: it must not forget this one while it is good.
        ASSERT_TRUE(sessions.IssueNonce().has_value());
        EXPECT_EQ(RestoreCode(sessions, *session, *nonce), c.code);
    }
}

TEST(SessionServiceTest, ANonceIssuedNearTheClocksEndIsGoodUntilThen)
{
    // The nonce's end and the time it is kept after lie past the clock's range: both stop at its end.
    net::util::ManualClock clock;
    clock.AdvanceNanoseconds(kMax - clock.Nanoseconds() - 10'000'000);
    SessionService sessions(clock.GetClock(), kDayMs, true);
    const std::optional<OpenedSession> session =
        sessions.Open(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>(16, 4)));
    ASSERT_TRUE(session.has_value());
    const std::optional<std::string> nonce = sessions.IssueNonce();
    ASSERT_TRUE(nonce.has_value());
    clock.AdvanceMilliseconds(5);
    ASSERT_TRUE(sessions.IssueNonce().has_value()) << "forgetting old nonces must not forget this one";
    EXPECT_EQ(RestoreCode(sessions, *session, *nonce), 0);
}

TEST(SessionServiceTest, OutstandingNoncesAreCappedUntilOldOnesAreForgotten)
{
    net::util::ManualClock clock;
    constexpr std::int64_t kLifetimeMs = 1000;
    SessionService sessions(clock.GetClock(), kLifetimeMs, true, 3);
    const std::optional<OpenedSession> session =
        sessions.Open(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>(16, 2)));
    ASSERT_TRUE(session.has_value());
    const std::optional<std::string> first = sessions.IssueNonce();
    ASSERT_TRUE(first.has_value());
    clock.AdvanceMilliseconds(10);
    ASSERT_TRUE(sessions.IssueNonce().has_value());
    ASSERT_TRUE(sessions.IssueNonce().has_value());
    EXPECT_FALSE(sessions.IssueNonce().has_value()) << "a fourth nonce beyond the cap of three";

    // Nonces already issued stay good while the cap refuses new ones.
    EXPECT_EQ(RestoreCode(sessions, *session, *first), 0);

    // Forgotten one lifetime after expiry, oldest first: exactly the first one makes room.
    clock.AdvanceMilliseconds(2 * kLifetimeMs - 10 + 1);
    EXPECT_TRUE(sessions.IssueNonce().has_value());
    EXPECT_FALSE(sessions.IssueNonce().has_value());
    clock.AdvanceMilliseconds(10);
    EXPECT_TRUE(sessions.IssueNonce().has_value());
}

// A restore with a fresh server nonce: 0, or the failure's code.
std::int32_t RestoreNow(SessionService& sessions, const OpenedSession& session,
                        const std::string& clientNonce = kClientNonce)
{
    const std::optional<std::string> nonce = sessions.IssueNonce();
    EXPECT_TRUE(nonce.has_value());
    return RestoreCode(sessions, session, nonce.value_or(""), clientNonce);
}

OpenedSession OpenOne(SessionService& sessions)
{
    std::optional<OpenedSession> session =
        sessions.Open(std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>(16, 3)));
    EXPECT_TRUE(session.has_value());
    return session.value_or(OpenedSession{});
}

TEST(SessionServiceTest, SessionsPastTheirCountForgetTheOldestFirst)
{
    net::util::ManualClock clock;
    SessionService sessions(clock.GetClock(), 1000, true, 100, 2);
    const OpenedSession first = OpenOne(sessions);
    const OpenedSession second = OpenOne(sessions);
    // At the bound: both kept. Each restore uses a client nonce of its own.
    EXPECT_EQ(RestoreNow(sessions, first, "client-nonce-22-chars1"), 0);
    EXPECT_EQ(RestoreNow(sessions, second, "client-nonce-22-chars2"), 0);
    const OpenedSession third = OpenOne(sessions);
    EXPECT_EQ(RestoreNow(sessions, first, "client-nonce-22-chars3"),
              client::core::session::error::SessionNotFound);
    EXPECT_EQ(RestoreNow(sessions, second, "client-nonce-22-chars4"), 0);
    EXPECT_EQ(RestoreNow(sessions, third, "client-nonce-22-chars5"), 0);
}

TEST(SessionServiceTest, UsedClientNoncesPastTheirCountForgetTheOldestFirst)
{
    net::util::ManualClock clock;
    SessionService sessions(clock.GetClock(), 1000, true, 100, 100, 2);
    const OpenedSession session = OpenOne(sessions);
    const std::string one = "client-nonce-22-chars1";
    const std::string two = "client-nonce-22-chars2";
    const std::string three = "client-nonce-22-chars3";
    ASSERT_EQ(RestoreNow(sessions, session, one), 0);
    ASSERT_EQ(RestoreNow(sessions, session, two), 0);
    // At the bound: both refused again.
    EXPECT_EQ(RestoreNow(sessions, session, one), auth_error::InvalidNonce);
    EXPECT_EQ(RestoreNow(sessions, session, two), auth_error::InvalidNonce);
    // One beyond: the oldest is forgotten, the others stay refused.
    ASSERT_EQ(RestoreNow(sessions, session, three), 0);
    EXPECT_EQ(RestoreNow(sessions, session, two), auth_error::InvalidNonce);
    EXPECT_EQ(RestoreNow(sessions, session, three), auth_error::InvalidNonce);
    EXPECT_EQ(RestoreNow(sessions, session, one), 0);
}

} // namespace
} // namespace nolva::devserver::test
