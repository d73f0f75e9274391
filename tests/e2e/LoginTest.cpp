// Login by application id end to end over each room protocol, with the kit's AuthClient: the uid the
// server assigns, each refusal code for crafted credentials, replays, and the session a login can open.
#include "support/E2eSupport.h"

#include "client/core/UserUID.h"
#include "client/core/auth/IdPasswordCredentials.h"
#include "client/core/auth/message/PermissionDeniedMessage.h"
#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/auth/message/SessionLoginResponse.h"

#include <functional>

namespace nolva::e2e::test
{
namespace
{

using client::core::auth::ApplicationIdCredentials;
using client::core::auth::message::LoginMessage;
using client::core::auth::message::LoginResponse;

class LoginTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    ClientConnection& Connect() { return ConnectRoom(GetParam().protocol); }

    // The server's view of the connection (the only one in these tests).
    std::shared_ptr<client::core::UID> ServerUid() const
    {
        const auto connections = m_server->GetConnections();
        return connections.empty() ? nullptr : connections.back()->GetUid();
    }
};

TEST_P(LoginTest, SuccessGivesAFreshUidThatClientAndServerShare)
{
    StartServer();
    ClientConnection& client = Connect();
    const auto outcome = Login(client, MakeLogin(kApplicationId));
    ASSERT_NE(outcome.response, nullptr) << "code " << outcome.code;
    const auto uid = std::dynamic_pointer_cast<client::core::UserUID>(outcome.response->m_uid);
    ASSERT_NE(uid, nullptr);
    EXPECT_EQ(uid->m_id.size(), 16U);
    ASSERT_NE(client.auth->GetUid(), nullptr);
    EXPECT_EQ(client.auth->GetUid()->Compare(*uid), 0);
    ASSERT_NE(ServerUid(), nullptr);
    EXPECT_EQ(ServerUid()->Compare(*uid), 0);
    // Sessions are off: a plain LoginResponse.
    EXPECT_EQ(std::dynamic_pointer_cast<client::core::auth::message::SessionLoginResponse>(outcome.response),
              nullptr);

    // Another client id gets another user.
    const auto again = Login(client, MakeLogin(kApplicationId));
    ASSERT_NE(again.response, nullptr);
    EXPECT_NE(again.response->m_uid->Compare(*uid), 0);
}

TEST_P(LoginTest, AWrongApplicationIdFailsAndLogsTheConnectionOut)
{
    StartServer();
    ClientConnection& client = Connect();
    ASSERT_NE(Login(client, MakeLogin(kApplicationId)).response, nullptr);
    ASSERT_NE(client.auth->GetUid(), nullptr);

    const auto outcome = Login(client, MakeLogin("not-the-application-id"));
    EXPECT_EQ(outcome.code, client::core::auth::error::InvalidApplicationIdToken);
    EXPECT_NE(std::dynamic_pointer_cast<client::core::auth::message::LoginFailedResponse>(outcome.failure),
              nullptr);
    EXPECT_EQ(client.auth->GetUid(), nullptr);
    EXPECT_EQ(ServerUid(), nullptr);
    // The server no longer takes this connection for the user it was.
    const auto denied = Request<client::core::message::DefaultResponseMessage>(
        client, std::make_shared<client::core::auth::message::RegisterMessage>());
    EXPECT_EQ(denied.code, client::core::error::PermissionDenied);
}

struct CraftedCase
{
    const char* name;
    std::function<void(LoginMessage&)> craft;
    std::int32_t code;
};

TEST_P(LoginTest, CraftedCredentialsAreRefusedWithTheirCode)
{
    const CraftedCase cases[] = {
        {"other library version",
         [](LoginMessage& m)
         { static_cast<ApplicationIdCredentials&>(*m.m_credentials).m_version = 2001000; },
         client::core::auth::error::UnsupportedLibraryVersion},
        {"client id of 63 bytes",
         [](LoginMessage& m)
         {
             m.m_credentials =
                 std::make_shared<ApplicationIdCredentials>(kApplicationId, std::vector<std::uint8_t>(63, 7));
         },
         client::core::auth::error::InvalidCredentialsValue},
        {"client id of 65 bytes",
         [](LoginMessage& m)
         {
             m.m_credentials =
                 std::make_shared<ApplicationIdCredentials>(kApplicationId, std::vector<std::uint8_t>(65, 7));
         },
         client::core::auth::error::InvalidCredentialsValue},
        {"token of 32 bytes",
         [](LoginMessage& m) { static_cast<ApplicationIdCredentials&>(*m.m_credentials).m_token.resize(32); },
         client::core::auth::error::InvalidCredentialsValue},
        {"token of another client id",
         [](LoginMessage& m) { static_cast<ApplicationIdCredentials&>(*m.m_credentials).m_clientId[0] ^= 1; },
         client::core::auth::error::InvalidApplicationIdToken},
        {"id and password credentials",
         [](LoginMessage& m)
         {
             auto credentials = std::make_shared<client::core::auth::IdPasswordCredentials>();
             credentials->m_userId = "user";
             credentials->m_password = "password";
             m.m_credentials = credentials;
         },
         client::core::auth::error::InvalidCredentialsType},
        {"no credentials", [](LoginMessage& m) { m.m_credentials = nullptr; },
         client::core::auth::error::InvalidCredentialsType},
    };
    StartServer();
    ClientConnection& client = Connect();
    for (const CraftedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto login = MakeLogin(kApplicationId);
        c.craft(*login);
        const auto outcome = Login(client, login);
        EXPECT_EQ(outcome.response, nullptr);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(ServerUid(), nullptr);
    }
    // None of them spent anything: a good login still succeeds.
    EXPECT_NE(Login(client, MakeLogin(kApplicationId)).response, nullptr);
}

TEST_P(LoginTest, AReplayedLoginIsRefusedOnAnyConnection)
{
    StartServer();
    ClientConnection& first = Connect();
    const auto login = MakeLogin(kApplicationId);
    ASSERT_NE(Login(first, login).response, nullptr);

    EXPECT_EQ(Login(first, login).code, client::core::auth::error::InvalidNonce);
    ClientConnection& second = Connect();
    EXPECT_EQ(Login(second, login).code, client::core::auth::error::InvalidNonce);
    EXPECT_EQ(second.auth->GetUid(), nullptr);
}

TEST_P(LoginTest, WithSessionsTheLoginOpensASession)
{
    auto config = DefaultConfig();
    config.m_sessionsEnabled = true;
    StartServer(config);
    ClientConnection& client = Connect();
    const auto outcome = Login(client, MakeLogin(kApplicationId));
    const auto response =
        std::dynamic_pointer_cast<client::core::auth::message::SessionLoginResponse>(outcome.response);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->m_sessionId.size(), 22U);
    EXPECT_EQ(response->m_sessionPassword.size(), 43U);
    ASSERT_NE(client.auth->GetUid(), nullptr);
    EXPECT_EQ(client.auth->GetUid()->Compare(*response->m_uid), 0);
}

INSTANTIATE_TEST_SUITE_P(Protocols, LoginTest, ::testing::ValuesIn(kProtocols), ProtocolName);

// Configuration rather than transport: one protocol is enough.
class LoginConfigurationTest : public E2eTest
{
};

TEST_F(LoginConfigurationTest, EveryConfiguredApplicationIdIsAccepted)
{
    auto config = DefaultConfig();
    config.m_applicationIds = {"first-application", kApplicationId, "third-application"};
    StartServer(config);
    ClientConnection& client = ConnectRoom(net::message::kProtocolTcp);
    for (const auto& id : {"first-application", "third-application", kApplicationId.c_str()})
    {
        SCOPED_TRACE(id);
        EXPECT_NE(Login(client, MakeLogin(id)).response, nullptr);
    }
    EXPECT_EQ(Login(client, MakeLogin("fourth-application")).code,
              client::core::auth::error::InvalidApplicationIdToken);
}

TEST_F(LoginConfigurationTest, ReplaysAreRefusedUpToTheRememberedClientIdsAndTheOldestIsForgottenFirst)
{
    auto config = DefaultConfig();
    config.m_maxRememberedClientIds = 2;
    StartServer(config);
    ClientConnection& client = ConnectRoom(net::message::kProtocolTcp);
    const auto first = MakeLogin(kApplicationId);
    const auto second = MakeLogin(kApplicationId);
    const auto third = MakeLogin(kApplicationId);
    ASSERT_NE(Login(client, first).response, nullptr);
    ASSERT_NE(Login(client, second).response, nullptr);
    // At the bound: both remembered.
    EXPECT_EQ(Login(client, first).code, client::core::auth::error::InvalidNonce);
    EXPECT_EQ(Login(client, second).code, client::core::auth::error::InvalidNonce);
    // One beyond: the oldest goes, the others stay refused.
    ASSERT_NE(Login(client, third).response, nullptr);
    EXPECT_EQ(Login(client, second).code, client::core::auth::error::InvalidNonce);
    EXPECT_EQ(Login(client, third).code, client::core::auth::error::InvalidNonce);
    EXPECT_NE(Login(client, first).response, nullptr);
}

TEST_F(LoginConfigurationTest, WithoutApplicationIdsEveryLoginFails)
{
    auto config = DefaultConfig();
    config.m_applicationIds.clear();
    StartServer(config);
    ClientConnection& client = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());
    EXPECT_EQ(Login(client, MakeLogin("")).code, client::core::auth::error::ApplicationIdRequired);
    EXPECT_EQ(Login(client, MakeLogin(kApplicationId)).code,
              client::core::auth::error::ApplicationIdRequired);
}

} // namespace
} // namespace nolva::e2e::test
