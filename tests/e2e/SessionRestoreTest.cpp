// Session restore end to end: the client builds its token as the in-game layer does (session id, server
// nonce, client nonce and the two-step HMAC of the session password), the server checks every part.
#include "support/E2eSupport.h"

#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/session/message/RestoreSessionFailedResponse.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/core/session/message/SessionChallengeFailedResponse.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"

#include <functional>

namespace nolva::e2e::test
{
namespace
{

namespace auth_error = client::core::auth::error;
namespace session_error = client::core::session::error;
using client::core::session::message::RestoreSessionResponse;

// Lifetime the server gives its nonces, and the yardstick for the tests that move the clock: a
// wait of the full 1000 ms must expire a nonce, a wait of 900 ms must not.
constexpr std::int64_t kNonceLifetimeMs = 1000;

// Gives each test a fresh server with sessions switched on and one TCP client connected to it.
// Sessions and nonces come straight from the server object, while the finished token travels
// through the client's own restore call. A test can therefore spoil one part of a token and keep
// the others valid, so that the refusal code points at that part.
class SessionRestoreTest : public E2eTest
{
public:
    // The server has to be started before Connect, because the port is read from m_server.
    void SetUp() override
    {
        auto config = DefaultConfig();
        config.m_sessionsEnabled = true;
        config.m_nonceLifetimeMs = kNonceLifetimeMs;
        StartServer(config);
        m_client = &Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    }

    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. If
    // no session could be opened, the test is marked failed and continues with a default one.
    devserver::OpenedSession OpenSession()
    {
        std::optional<devserver::OpenedSession> session = m_server->OpenSession();
        EXPECT_TRUE(session.has_value());
        return session.value_or(devserver::OpenedSession{});
    }
    // Takes a nonce without sending a challenge message. A missing nonce becomes an empty string
    // here and shows up later as a refused restore.
    std::string IssueNonce() { return m_server->IssueServerNonce().value_or(""); }

    // Both nonces go into the token and into the digest, so the two agree. Cases that need them to
    // disagree call SessionToken and SessionDigest themselves.
    std::string GoodToken(const devserver::OpenedSession& session, const std::string& serverNonce,
                          const std::string& clientNonce)
    {
        return SessionToken(session.id, serverNonce, clientNonce,
                            SessionDigest(session.password, serverNonce, clientNonce));
    }

    Outcome<RestoreSessionResponse> Restore(const std::string& token)
    {
        auto outcome = std::make_shared<Outcome<RestoreSessionResponse>>();
        m_client->session->RestoreSession(
            std::make_shared<client::core::session::message::RestoreSessionMessage>(token),
            outcome->OnSuccess(), outcome->OnFailure(), {});
        // The result arrives through one of the two callbacks, so the connection is pumped until
        // the outcome is marked done. If that does not happen the test fails, but the unfinished
        // outcome is still returned.
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        return *outcome;
    }

    // Moves the test clock, so nonce expiry is reached without really waiting.
    void Advance(std::int64_t ms) { m_clock.AdvanceMilliseconds(ms); }

    ClientConnection* m_client = nullptr;
};

// The same register request is sent before and after the restore as a probe. Its error changes
// from PermissionDenied to IncorrectMessageType, which shows that the connection got past the
// login check.
TEST_F(SessionRestoreTest, ARestoreWithAChallengedNonceLogsTheConnectionInAsTheSessionsUser)
{
    const devserver::OpenedSession session = OpenSession();
    // Before: the connection is nobody.
    EXPECT_EQ(Request<client::core::message::DefaultResponseMessage>(
                  *m_client, std::make_shared<client::core::auth::message::RegisterMessage>())
                  .code,
              client::core::error::PermissionDenied);

    // Here the nonce is fetched by message, as a real client would, so the challenge itself is
    // covered too.
    const auto challenge = Request<client::core::session::message::SessionChallengeResponse>(
        *m_client, std::make_shared<client::core::session::message::SessionChallengeMessage>());
    // Fatal, because the following lines dereference the response.
    ASSERT_NE(challenge.response, nullptr) << "code " << challenge.code;
    EXPECT_EQ(challenge.response->m_nonce.size(), 22U);

    const auto outcome = Restore(GoodToken(session, challenge.response->m_nonce, NewClientNonce()));
    ASSERT_NE(outcome.response, nullptr) << "code " << outcome.code;
    ASSERT_NE(outcome.response->m_uid, nullptr);
    // The user id is compared in three places: the answer, the client's session data and the
    // server's connection. Compare returns 0 for equal ids. front() is this client, since the
    // fixture opens a single connection.
    EXPECT_EQ(outcome.response->m_uid->Compare(*session.uid), 0);
    ASSERT_NE(m_client->session->GetSessionData()->GetUid(), nullptr);
    EXPECT_EQ(m_client->session->GetSessionData()->GetUid()->Compare(*session.uid), 0);
    ASSERT_NE(m_server->GetConnections().front()->GetUid(), nullptr);
    EXPECT_EQ(m_server->GetConnections().front()->GetUid()->Compare(*session.uid), 0);
    // After: past the login check (nothing serves registration, hence 8).
    EXPECT_EQ(Request<client::core::message::DefaultResponseMessage>(
                  *m_client, std::make_shared<client::core::auth::message::RegisterMessage>())
                  .code,
              client::core::error::IncorrectMessageType);
}

// One refused token: how to build it and which error code must come back.
struct RefusalCase
{
    const char* name;
    // Builds the token; may first run restores of its own through the fixture.
    std::function<std::string(SessionRestoreTest&, const devserver::OpenedSession&)> token;
    std::int32_t code;
};

// The cases share one server and one connection but get a session each. Some of them complete a
// good restore first, so later refusals must also hold on a connection that has already restored a
// session.
TEST_F(SessionRestoreTest, EachBadPartIsRefusedWithItsCode)
{
    using Fixture = SessionRestoreTest;
    using Session = devserver::OpenedSession;
    const RefusalCase cases[] = {
        {"not a token", [](Fixture&, const Session&) { return std::string("not-a-token"); },
         session_error::InvalidSessionToken},
        {"empty", [](Fixture&, const Session&) { return std::string(); }, session_error::InvalidSessionToken},
        {"separator before the digest missing",
         [](Fixture& f, const Session& s)
         {
             std::string token = f.GoodToken(s, f.IssueNonce(), NewClientNonce());
             // Index size - 44 leaves 43 characters behind it, which is the digest. If the digest
             // length changed, this would overwrite some other character and no longer test the
             // separator.
             token[token.size() - 44] = '#';
             return token;
         },
         session_error::InvalidSessionToken},
        {"client nonce one character short",
         [](Fixture& f, const Session& s)
         {
             const std::string nonce = f.IssueNonce();
             // The digest is computed over the shortened nonce, so it still matches and the length
             // is the sole defect.
             const std::string clientNonce = NewClientNonce().substr(1);
             return SessionToken(s.id, nonce, clientNonce, SessionDigest(s.password, nonce, clientNonce));
         },
         session_error::InvalidSessionToken},
        {"no server nonce",
         [](Fixture&, const Session& s)
         {
             const std::string clientNonce = NewClientNonce();
             // Joined by hand to get three fields where a full token has four.
             return s.id + "&" + clientNonce + "&" + SessionDigest(s.password, "", clientNonce);
         },
         session_error::InvalidSessionToken},
        {"unknown session",
         [](Fixture& f, const Session& s)
         {
             Session other = s;
             // The id must be well formed but unknown, otherwise the answer would be
             // InvalidSessionToken and the lookup would not be reached.
             other.id = "AAAAAAAAAAAAAAAAAAAAAA";
             return f.GoodToken(other, f.IssueNonce(), NewClientNonce());
         },
         session_error::SessionNotFound},
        {"server nonce never issued",
         [](Fixture& f, const Session& s) { return f.GoodToken(s, NewClientNonce(), NewClientNonce()); },
         auth_error::InvalidNonce},
        {"server nonce used before",
         [](Fixture& f, const Session& s)
         {
             const std::string nonce = f.IssueNonce();
             // This restore has to succeed, since it is what uses up the server nonce. The second
             // token gets a new client nonce, leaving the server nonce as its one repeated part.
             EXPECT_NE(f.Restore(f.GoodToken(s, nonce, NewClientNonce())).response, nullptr);
             return f.GoodToken(s, nonce, NewClientNonce());
         },
         auth_error::InvalidNonce},
        {"server nonce expired",
         [](Fixture& f, const Session& s)
         {
             const std::string nonce = f.IssueNonce();
             // Advances by exactly the lifetime, so a nonce aged 1000 ms already counts as
             // expired.
             f.Advance(kNonceLifetimeMs);
             return f.GoodToken(s, nonce, NewClientNonce());
         },
         auth_error::NonceExpired},
        {"client nonce used before",
         [](Fixture& f, const Session& s)
         {
             const std::string clientNonce = NewClientNonce();
             EXPECT_NE(f.Restore(f.GoodToken(s, f.IssueNonce(), clientNonce)).response, nullptr);
             // The mirror of the server nonce case: a new server nonce with the repeated client
             // nonce, refused with the same code.
             return f.GoodToken(s, f.IssueNonce(), clientNonce);
         },
         auth_error::InvalidNonce},
        {"digest of another password",
         [](Fixture& f, const Session& s)
         {
             Session other = s;
             // The session id is unchanged, so the session is found and the check fails at the
             // digest.
             other.password += "x";
             return f.GoodToken(other, f.IssueNonce(), NewClientNonce());
         },
         auth_error::InvalidDigest},
        {"digest keyed with the nonces swapped",
         [](Fixture& f, const Session& s)
         {
             const std::string nonce = f.IssueNonce();
             const std::string clientNonce = NewClientNonce();
             // The token lists the nonces in the right order and only the digest swaps them, which
             // proves that their order matters to the key.
             return SessionToken(s.id, nonce, clientNonce, SessionDigest(s.password, clientNonce, nonce));
         },
         auth_error::InvalidDigest},
    };
    for (const RefusalCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const devserver::OpenedSession session = OpenSession();
        // Built before the restore under test, because the builder may run restores or move the
        // clock.
        const std::string token = c.token(*this, session);
        const auto outcome = Restore(token);
        EXPECT_EQ(outcome.response, nullptr);
        EXPECT_EQ(outcome.code, c.code);
        // The cast also yields null when there is no failure message, so this checks both its
        // presence and its type.
        EXPECT_NE(std::dynamic_pointer_cast<client::core::session::message::RestoreSessionFailedResponse>(
                      outcome.failure),
                  nullptr);
    }
}

// The counterpart of the expiry case: 1000 - 100 = 900 ms pass, and the remaining 100 ms cover the
// time the restore takes.
TEST_F(SessionRestoreTest, ANonceIsGoodUntilItsLifetimeEnds)
{
    const devserver::OpenedSession session = OpenSession();
    const std::string nonce = IssueNonce();
    // The restore itself takes a few passes of 1 ms.
    Advance(kNonceLifetimeMs - 100);
    EXPECT_NE(Restore(GoodToken(session, nonce, NewClientNonce())).response, nullptr);
}

// Derives from E2eTest directly, so the SetUp that enables sessions does not run.
class SessionsOffTest : public E2eTest
{
};

TEST_F(SessionsOffTest, ChallengeAndRestoreAreRefused)
{
    StartServer();
    ClientConnection& client = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    const auto challenge = Request<client::core::session::message::SessionChallengeResponse>(
        client, std::make_shared<client::core::session::message::SessionChallengeMessage>());
    EXPECT_EQ(challenge.code, auth_error::AuthorizationNotEnabled);
    EXPECT_NE(std::dynamic_pointer_cast<client::core::session::message::SessionChallengeFailedResponse>(
                  challenge.failure),
              nullptr);
    // The server object can still open a session, so the token names a real one and the refusal
    // comes from the setting.
    const auto session = m_server->OpenSession();
    ASSERT_TRUE(session.has_value());
    // Stands in for a server nonce that was not issued. The expected AuthorizationNotEnabled, not
    // InvalidNonce, shows that the setting is checked before the nonce.
    const std::string nonce = NewClientNonce();
    const std::string clientNonce = NewClientNonce();
    const auto restore = Request<RestoreSessionResponse>(
        client, std::make_shared<client::core::session::message::RestoreSessionMessage>(SessionToken(
                    session->id, nonce, clientNonce, SessionDigest(session->password, nonce, clientNonce))));
    EXPECT_EQ(restore.code, auth_error::AuthorizationNotEnabled);
}

} // namespace
} // namespace nolva::e2e::test
