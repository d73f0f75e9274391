// The login check: before a login only the login itself, the session challenge and restore and the clock
// sync are served; anything else is refused with PermissionDenied naming the refused class.
#include "support/E2eSupport.h"

#include "client/core/auth/message/PermissionDeniedMessage.h"
#include "client/core/auth/message/RegisterMessage.h"
#include "client/core/time/message/SyncTimeMessage.h"
#include "client/core/time/message/SyncTimeResponse.h"

namespace nolva::e2e::test
{
namespace
{

using client::core::auth::message::PermissionDeniedMessage;
using client::core::auth::message::RegisterMessage;
using client::core::message::DefaultResponseMessage;

class RequireLoginTest : public E2eTest
{
};

TEST_F(RequireLoginTest, ARequestBeforeTheLoginIsDeniedAndServedAfterIt)
{
    StartServer();
    ClientConnection& client = Connect(net::message::kProtocolTcp, m_server->GetMasterPort());

    const auto before = Request<DefaultResponseMessage>(client, std::make_shared<RegisterMessage>());
    EXPECT_EQ(before.code, client::core::error::PermissionDenied);
    const auto denied = std::dynamic_pointer_cast<PermissionDeniedMessage>(before.failure);
    ASSERT_NE(denied, nullptr);
    EXPECT_EQ(denied->m_messageType, net::object::MetaClassT<RegisterMessage>::GetInstance());
    EXPECT_EQ(denied->m_uid, nullptr);
    // Exempt: the clock sync.
    EXPECT_NE(Request<client::core::time::message::SyncTimeResponse>(
                  client, std::make_shared<client::core::time::message::SyncTimeMessage>())
                  .response,
              nullptr);

    ASSERT_NE(Login(client, MakeLogin(kApplicationId)).response, nullptr);
    // Past the check; nothing serves registration.
    EXPECT_EQ(Request<DefaultResponseMessage>(client, std::make_shared<RegisterMessage>()).code,
              client::core::error::IncorrectMessageType);
}

TEST_F(RequireLoginTest, WithoutTheRequirementNothingIsDenied)
{
    auto config = DefaultConfig();
    config.m_requireLogin = false;
    StartServer(config);
    ClientConnection& client = ConnectRoom(net::message::kProtocolReliableUdp);
    EXPECT_EQ(Request<DefaultResponseMessage>(client, std::make_shared<RegisterMessage>()).code,
              client::core::error::IncorrectMessageType);
}

} // namespace
} // namespace nolva::e2e::test
