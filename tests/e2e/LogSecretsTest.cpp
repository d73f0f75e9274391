// The log of a whole session's life (login with a session, challenge, restore, a failed login) at TRACE for
// every logger: one line per connection and per request, and none of the secrets used, in any form.
#include "support/E2eSupport.h"

#include "client/core/auth/message/SessionLoginResponse.h"
#include "client/core/session/message/RestoreSessionMessage.h"
#include "client/core/session/message/RestoreSessionResponse.h"
#include "client/core/session/message/SessionChallengeMessage.h"
#include "client/core/session/message/SessionChallengeResponse.h"
#include "client/core/util/TokenEncoding.h"
#include "support/LogCapture.h"
#include "support/WireBytes.h"

namespace nolva::e2e::test
{
namespace
{

using client::core::auth::ApplicationIdCredentials;

std::string Base64Url(const std::vector<std::uint8_t>& bytes)
{
    return client::core::util::Base64UrlEncode(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

class LogSecretsTest : public E2eTest
{
};

TEST_F(LogSecretsTest, TheLogNamesConnectionsAndRequestsButNoSecret)
{
    nolva::test::LogCapture log;
    auto config = DefaultConfig();
    config.m_sessionsEnabled = true;
    StartServer(config);
    ClientConnection& client = ConnectRoom(net::message::kProtocolTcp);
    std::vector<std::string> secrets = {kApplicationId};

    const auto login = MakeLogin(kApplicationId);
    const auto& credentials = static_cast<const ApplicationIdCredentials&>(*login->m_credentials);
    for (const auto* bytes : {&credentials.m_token, &credentials.m_clientId})
    {
        secrets.push_back(nolva::test::ToHex(*bytes, ""));
        secrets.push_back(Base64Url(*bytes));
    }
    const auto session = std::dynamic_pointer_cast<client::core::auth::message::SessionLoginResponse>(
        Login(client, login).response);
    ASSERT_NE(session, nullptr);
    secrets.push_back(session->m_sessionId);
    secrets.push_back(session->m_sessionPassword);

    const auto challenge = Request<client::core::session::message::SessionChallengeResponse>(
        client, std::make_shared<client::core::session::message::SessionChallengeMessage>());
    ASSERT_NE(challenge.response, nullptr);
    const std::string& nonce = challenge.response->m_nonce;
    const std::string clientNonce = NewClientNonce();
    const std::string digest = SessionDigest(session->m_sessionPassword, nonce, clientNonce);
    const std::string token = SessionToken(session->m_sessionId, nonce, clientNonce, digest);
    secrets.insert(secrets.end(), {nonce, clientNonce, digest, token});
    const auto restored = Request<client::core::session::message::RestoreSessionResponse>(
        client, std::make_shared<client::core::session::message::RestoreSessionMessage>(token));
    ASSERT_NE(restored.response, nullptr) << "code " << restored.code;
    // A refused login and a refused restore log too.
    EXPECT_EQ(Login(client, MakeLogin(kApplicationId + "-wrong")).code,
              client::core::auth::error::InvalidApplicationIdToken);
    EXPECT_EQ(Request<client::core::session::message::RestoreSessionResponse>(
                  client, std::make_shared<client::core::session::message::RestoreSessionMessage>(token))
                  .code,
              client::core::auth::error::InvalidNonce);
    client.channel->Close();
    ASSERT_TRUE(PumpUntil([&] { return m_server->GetConnectionCount() == 0; }));

    const std::string address = "127.0.0.1:" + std::to_string(client.channel->GetLocalAddress().GetPort());
    EXPECT_EQ(log.Count("connection 1 opened (room-tcp, " + address + ")"), 1U);
    EXPECT_EQ(log.Count("connection 1 closed (room-tcp, " + address + ")"), 1U);
    EXPECT_EQ(
        log.Count("connection 1 request LoginMessage (kestrune.nolva.server.core.auth.message.LoginMessage) "
                  "id 1: answered SessionLoginResponse"),
        1U);
    EXPECT_EQ(log.Count("connection 1 request RestoreSessionMessage"), 2U);
    EXPECT_EQ(log.Count(": failed 1007 AuthErrorCode::InvalidApplicationIdToken"), 1U);
    EXPECT_EQ(log.Count(": failed 1011 AuthErrorCode::InvalidNonce"), 1U);
    for (const std::string& secret : secrets)
    {
        ASSERT_FALSE(secret.empty());
        for (const std::string& line : log.Lines())
        {
            EXPECT_EQ(line.find(secret), std::string::npos) << "secret in: " << line;
        }
    }
}

} // namespace
} // namespace nolva::e2e::test
