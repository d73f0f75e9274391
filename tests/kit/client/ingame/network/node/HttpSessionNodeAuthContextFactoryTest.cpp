// The factory of HTTP session logins: where it finds a node's "authUrl", which URLs it accepts (https, and
// plain http only for loopback unless allowed), its WARN lines (never naming the URL), and that each
// context is new and carries the token of its moment.
#include "client/ingame/network/node/HttpSessionNodeAuthContextFactory.h"

#include "support/FakeHttpClient.h"
#include "support/LogCapture.h"

#include "client/ingame/auth/HttpSessionAuthContext.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nolva::client::ingame::network::node
{
namespace
{

using match::node::model::CustomizableMatchServerNode;

// Compared as exact text. A missing key, a null value, an empty string and a value that is not a
// string all lead to this same line.
const char* const kEmptyLine =
    "The authUrl for the CustomizableMatchServerNode was empty, cannot build AuthContext";
const char* const kNotHttpsLine =
    "The authUrl for the CustomizableMatchServerNode is not https, cannot build AuthContext";

// A null argument still creates the key, which makes a node with an empty value differ from one
// without the key.
std::shared_ptr<CustomizableMatchServerNode> NodeWith(std::shared_ptr<net::object::Object> authUrl)
{
    auto node = std::make_shared<CustomizableMatchServerNode>();
    node->m_properties["authUrl"] = std::move(authUrl);
    return node;
}

class FactoryTest : public testing::Test
{
protected:
    // Runs after the members below are built and before each test body creates its nodes.
    FactoryTest() { match::RegisterMatchClasses(); }

    nolva::test::LogCapture capture;
    // Declared before the factory, which is built from it; the tests keep access to the same
    // client to read what was posted.
    std::shared_ptr<core::http::test::FakeHttpClient> http =
        std::make_shared<core::http::test::FakeHttpClient>();
    HttpSessionNodeAuthContextFactory factory{http};
};

TEST_F(FactoryTest, AMissingOrUnusableAuthUrlMakesNoContext)
{
    // The URL is a valid https one, so the refusal can only come from where it is stored: the
    // factory reads m_properties and does not fall back to the internal ones.
    auto internalOnly = std::make_shared<CustomizableMatchServerNode>();
    internalOnly->m_internalProperties["authUrl"] = net::object::ToObject("https://a.example/");
    const struct Case
    {
        const char* name;
        std::shared_ptr<CustomizableMatchServerNode> node;
        // Null means that nothing is logged, as for a null node, which is refused silently.
        const char* line;
    } cases[] = {
        {"no node", nullptr, nullptr},
        {"no authUrl", std::make_shared<CustomizableMatchServerNode>(), kEmptyLine},
        {"an empty value", NodeWith(nullptr), kEmptyLine},
        {"an empty text", NodeWith(net::object::ToObject("")), kEmptyLine},
        {"not a string object", NodeWith(net::object::ToObject(443)), kEmptyLine},
        {"only in the internal properties", internalOnly, kEmptyLine},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        capture.Clear();
        EXPECT_EQ(factory.Create(c.node), nullptr);
        // Checks the total as well as the text, so an additional line of any wording fails the
        // case.
        EXPECT_EQ(capture.Lines().size(), c.line != nullptr ? 1u : 0u);
        if (c.line != nullptr)
        {
            EXPECT_EQ(capture.Count(c.line), 1u);
        }
    }
}

TEST_F(FactoryTest, OnlyHttpsOrLoopbackHttpIsAcceptedUnlessPlainHttpIsAllowed)
{
    const struct Case
    {
        const char* url;
        bool accepted;
        // Allowing plain http lifts the loopback rule and nothing else: other schemes, a missing
        // scheme and an empty host are refused either way.
        bool acceptedWhenAllowed;
    } cases[] = {
        {"https://auth.example/session", true, true},
        {"HTTPS://auth.example/session", true, true},
        {"https://[2001:db8::1]:8443/s", true, true},
        {"http://127.0.0.1:8080/session", true, true},
        {"http://127.5.6.7/", true, true},
        {"http://localhost/session", true, true},
        {"http://LocalHost:80", true, true},
        {"http://[::1]:8080/session", true, true},
        {"http://user:pw@127.0.0.1/s", true, true},
        {"http://auth.example/session", false, true},
        {"http://10.0.0.1/", false, true},
        {"http://127.0.0.1.evil.example/", false, true},
        {"http://127.0.0.1@evil.example/", false, true},
        {"http://128.0.0.1/", false, true},
        {"http://127.0.0.256/", false, true},
        {"http://127.0.0/", false, true},
        {"http://[::2]/", false, true},
        {"ftp://127.0.0.1/file", false, false},
        {"file:///etc/passwd", false, false},
        {"127.0.0.1:8080/session", false, false},
        {"https://", false, false},
        {"http:///path", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        capture.Clear();
        // Set anew in each round because the factory is shared and the previous round left plain
        // http allowed.
        factory.SetAllowPlainHttp(false);
        EXPECT_EQ(factory.Create(NodeWith(net::object::ToObject(c.url))) != nullptr, c.accepted);
        // Counted before the second Create, since a URL refused both times could add the line
        // again.
        EXPECT_EQ(capture.Count(kNotHttpsLine), c.accepted ? 0u : 1u);
        factory.SetAllowPlainHttp(true);
        EXPECT_EQ(factory.Create(NodeWith(net::object::ToObject(c.url))) != nullptr, c.acceptedWhenAllowed);
        // Covers the lines of both attempts, as the capture is cleared only at the start of a
        // round.
        for (const std::string& line : capture.Lines())
        {
            EXPECT_EQ(line.find(c.url), std::string::npos) << "the URL is never logged";
        }
    }
}

TEST_F(FactoryTest, EachCreateMakesANewContextWithTheTokenOfThatMoment)
{
    factory.SetAccessToken("first");
    const auto node = NodeWith(net::object::ToObject("https://auth.example/s"));
    // The cast gives null for a context of another type as well as for a refused node, and the
    // assertions below catch both.
    const auto a = std::dynamic_pointer_cast<auth::HttpSessionAuthContext>(factory.Create(node));
    const auto b = std::dynamic_pointer_cast<auth::HttpSessionAuthContext>(factory.Create(node));
    // Changed after `a` and `b` were made and before either is used, so a context that read the
    // token from the factory later would post "second".
    factory.SetAccessToken("second");
    const auto c = std::dynamic_pointer_cast<auth::HttpSessionAuthContext>(factory.Create(node));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetAuthUrl(), "https://auth.example/s");
    EXPECT_EQ(b->GetAuthUrl(), "https://auth.example/s");

    // The token each posts shows which one it copied.
    auto bodyOf = [this](const std::shared_ptr<auth::HttpSessionAuthContext>& context)
    {
        // The callbacks do nothing because the request is never answered; it just stays in the
        // fake client's pending list, where the newest is the last.
        context->Authenticate(
            std::make_shared<ServerConnection>(), [] {}, [](std::int32_t, auto) {});
        const auto& body = http->pending.back().request.m_body;
        return std::string(body.begin(), body.end());
    };
    // Both contexts post only now, with the factory's token already "second", so "first" in the
    // body shows that the token was copied when each was created.
    EXPECT_EQ(bodyOf(a), R"({"access_token":"first"})");
    EXPECT_EQ(bodyOf(b), R"({"access_token":"first"})");
    EXPECT_EQ(bodyOf(c), R"({"access_token":"second"})");
}

} // namespace
} // namespace nolva::client::ingame::network::node
