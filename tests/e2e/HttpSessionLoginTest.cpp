// The HTTP session login end to end without the engine: the libcurl client posts the access token to a
// loopback HTTP endpoint of the test, which answers with a session the development server opened; the
// restore then logs the room-server connection in over each room protocol. Refusals by the endpoint and
// by the room server end the connect once, with their code.
#include "client/core/http/curl/CurlHttpClient.h"
#include "client/ingame/network/node/HttpSessionNodeAuthContextFactory.h"

#include "support/LoopbackHttpServer.h"
#include "support/ServerConnectionTestSupport.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/match/RegisterMatchClasses.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::ingame::network::node::HttpSessionNodeAuthContextFactory;
using client::ingame::test::ConnectOutcome;
using client::ingame::test::ServerAndConnector;

class HttpSessionLoginTest : public testing::TestWithParam<std::int32_t>
{
protected:
    void SetUp() override
    {
        client::match::RegisterMatchClasses();
        devserver::DevServerConfig config;
        config.m_sessionsEnabled = true;
        ASSERT_TRUE(m_pair.Start(std::move(config)));
        m_factory->SetAccessToken("access-token-1");
    }
    void TearDown() override { m_pair.Stop(); }

    // The endpoint's JSON for a fresh session of the server and a fresh nonce; `password` replaces the
    // session's own when given.
    std::string SessionJson(std::shared_ptr<client::core::UID>* uid, const char* password = nullptr)
    {
        const auto session = m_pair.Server().OpenSession();
        const auto nonce = m_pair.Server().IssueServerNonce();
        EXPECT_TRUE(session.has_value() && nonce.has_value());
        *uid = session->uid;
        return "{\"session_id\":\"" + session->id + "\",\"session_password\":\"" +
               (password != nullptr ? std::string(password) : session->password) + "\",\"nonce\":\"" +
               *nonce + "\"}";
    }

    // Connects to the room listener of the protocol with a context made for a node naming the endpoint.
    client::ingame::test::TestServerConnection Connect(const nolva::test::LoopbackHttpServer& endpoint)
    {
        auto node = std::make_shared<client::match::node::model::CustomizableMatchServerNode>();
        node->m_properties["authUrl"] = net::object::ToObject(endpoint.Url());
        auto context = m_factory->Create(node);
        EXPECT_NE(context, nullptr);
        const std::int32_t protocol = GetParam();
        auto made = m_pair.Connector().Connect(m_pair.Server().GetRoomPort(protocol), protocol, context);
        EXPECT_TRUE(net::test::PumpUntil(
            [&]
            {
                m_pair.Pass();
                m_http->Poll();
            },
            [&] { return made.outcome->Settled(); }, 100000));
        return made;
    }

    ServerAndConnector m_pair;
    std::shared_ptr<client::core::http::curl::CurlHttpClient> m_http =
        std::make_shared<client::core::http::curl::CurlHttpClient>();
    std::shared_ptr<HttpSessionNodeAuthContextFactory> m_factory =
        std::make_shared<HttpSessionNodeAuthContextFactory>(m_http);
};

TEST_P(HttpSessionLoginTest, TheRestoredSessionLogsTheConnectionInAsItsUser)
{
    std::shared_ptr<client::core::UID> uid;
    nolva::test::LoopbackHttpServer endpoint(nolva::test::Reply(200, SessionJson(&uid)));
    const auto made = Connect(endpoint);
    EXPECT_EQ(made.outcome->connected, 1);
    EXPECT_TRUE(made.outcome->failures.empty());
    ASSERT_NE(made.connection->GetAuthClient()->GetUid(), nullptr);
    ASSERT_NE(uid, nullptr);
    EXPECT_EQ(made.connection->GetAuthClient()->GetUid()->Compare(*uid), 0);
    const std::string request = endpoint.Received();
    EXPECT_EQ(request.rfind("POST /session HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("\r\n\r\n{\"access_token\":\"access-token-1\"}"), std::string::npos);
}

TEST_P(HttpSessionLoginTest, RefusalsByTheEndpointOrTheRoomServerEndTheConnectOnce)
{
    std::shared_ptr<client::core::UID> uid;
    const struct Case
    {
        const char* name;
        std::string reply;
        bool serverRefuses;
        std::int32_t code;
    } cases[] = {
        {"the endpoint refuses the token", nolva::test::Reply(401, "{}"), false, 401},
        {"the endpoint answers without a session", nolva::test::Reply(200, R"({"error":"x"})"), false, 8},
        {"the room server refuses a wrong password", nolva::test::Reply(200, SessionJson(&uid, "wrong")),
         true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nolva::test::LoopbackHttpServer endpoint(c.reply);
        const auto made = Connect(endpoint);
        EXPECT_EQ(made.outcome->connected, 0);
        ASSERT_EQ(made.outcome->failures.size(), 1u);
        EXPECT_EQ(made.outcome->failures[0].category, client::core::error::ErrorCategory::Client);
        if (!c.serverRefuses)
        {
            EXPECT_EQ(made.outcome->failures[0].code, c.code);
        }
        else
        {
            EXPECT_NE(made.outcome->failures[0].code, 0) << "the server's refusal code";
        }
        EXPECT_EQ(made.connection->GetAuthClient()->GetUid(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, HttpSessionLoginTest,
                         testing::Values(net::message::kProtocolTcp, net::message::kProtocolReliableUdp,
                                         net::message::kProtocolMultiPort));

} // namespace
} // namespace nolva::e2e::test
