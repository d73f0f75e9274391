// The kit's HTTP client on the engine's HTTP module: through a test responder (what the engine request
// carries, how replies come back) and through libcurl against a loopback https server (test CA trusted
// through the project's config, an untrusted certificate gives status 0).
#include "NolvaHttpAdaptor.h"

#include <gtest/gtest.h>

#include <optional>

#include "nolva/platform/engine/HttpTransport.h"
#include "platform/engine/EngineTestSupport.h"
#include "support/LoopbackHttpsServer.h"

namespace
{

using nolva::client::core::http::BytesHttpResponse;
using nolva::client::core::http::StringHttpRequest;
using nolva::client::core::http::StringHttpResponse;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::FHttpTestReply;
using nolva::platform::engine::FHttpTestResponder;
using nolva::platform::engine::FHttpTransferRequest;
using nolva::platform::engine::test::FTestProject;
using Headers = std::map<std::string, std::string>;

// The body is assigned from the string's iterators, so the request carries the 20 bytes of the
// JSON text and no terminating zero.
StringHttpRequest LoginRequest(const std::string& Url)
{
    StringHttpRequest Request;
    Request.m_url = Url;
    Request.m_method = "POST";
    Request.m_headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    const std::string Body = "{\"access_token\":\"t\"}";
    Request.m_body.assign(Body.begin(), Body.end());
    return Request;
}

// Takes the length from the string, not from a terminator, so zero bytes survive: a four-byte
// string holding "a", two zeros and "b" becomes four elements.
TArray<uint8> Bytes(const std::string& Text)
{
    return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
}

// Member order matters here. Game is built from Project's directory, and Responder's lambda reads
// Reply, so each is declared after what it uses and destroyed before it. The adaptor goes first of
// all.
class NolvaHttpAdaptorTest : public ::testing::Test
{
protected:
    void SetUp() override { Game.StartWorld(); }

    // Gives up silently after three frames, so a caller has to check for itself that the answer
    // arrived.
    template <class Reply>
    void TickUntil(const std::optional<Reply>& Answer)
    {
        for (int Frame = 0; Frame < 3 && !Answer.has_value(); ++Frame)
            Game.Tick(0.01f);
    }
    // Sends one text request and drives the game until its callback has run. It checks on the way
    // that Send accepted the request, that the callback came later from a tick, and that it came
    // exactly once.
    StringHttpResponse SendAndWait(const StringHttpRequest& Request)
    {
        std::optional<StringHttpResponse> Answer;
        int Calls = 0;
        EXPECT_TRUE(Adaptor.Send(Request,
                                 [&](StringHttpResponse R)
                                 {
                                     ++Calls;
                                     Answer = std::move(R);
                                 }));
        EXPECT_FALSE(Answer.has_value()); // never inside Send
        TickUntil(Answer);
        // One frame more than needed: a second callback for the same request would land here and
        // raise Calls to 2.
        Game.Tick(0.01f);
        EXPECT_EQ(Calls, 1);
        // Status -1 marks a callback that never ran. It has to differ from 0, which is the real
        // result of a transport failure.
        return Answer.value_or(StringHttpResponse{{}, "<none>", -1});
    }

    FTestProject Project;
    FHeadlessGame Game{Project.Dir()};
    // Read afresh for each request, so a test can change it between sends. Unset means that the
    // request completes without a response.
    TOptional<FHttpTestReply> Reply = FHttpTestReply{};
    FHttpTestResponder Responder{FString(u"https://auth.test/"),
                                 [this](const FHttpTransferRequest&) { return Reply; }};
    FNolvaHttpAdaptor Adaptor;
};

TEST_F(NolvaHttpAdaptorTest, TheEngineRequestCarriesUrlVerbHeadersAndBody)
{
    Reply->Status = 200;
    SendAndWait(LoginRequest("https://auth.test/session"));
    ASSERT_EQ(Responder.GetRequests().Num(), 1);
    const FHttpTransferRequest& Sent = Responder.GetRequests()[0];
    // The comparisons name CaseSensitive because FString's own equality ignores case and would
    // accept "post" for "POST".
    EXPECT_TRUE(Sent.Url.Equals(FString(u"https://auth.test/session"), ESearchCase::CaseSensitive));
    EXPECT_TRUE(Sent.Verb.Equals(FString(u"POST"), ESearchCase::CaseSensitive));
    // LoginRequest lists Content-Type first, but "A" sorts before "C", so Accept is at index 0.
    ASSERT_EQ(Sent.Headers.Num(), 2); // the map's byte order
    EXPECT_TRUE(Sent.Headers[0].Key.Equals(FString(u"Accept"), ESearchCase::CaseSensitive));
    EXPECT_TRUE(Sent.Headers[1].Key.Equals(FString(u"Content-Type"), ESearchCase::CaseSensitive));
    EXPECT_TRUE(Sent.Headers[1].Value.Equals(FString(u"application/json"), ESearchCase::CaseSensitive));
    EXPECT_EQ(Sent.Body, Bytes("{\"access_token\":\"t\"}"));
}

TEST_F(NolvaHttpAdaptorTest, ReplyHeadersStatusAndBodies)
{
    // Each row pairs raw header lines with the map the kit should receive. For "T: 12:30" the
    // split is at the first colon, giving the name "T" and the value " 12:30" with its space and
    // second colon intact.
    const struct Case
    {
        const char* Name;
        TArray<FString> Lines;
        Headers Expected;
    } Cases[] = {
        {"space kept after the colon",
         {FString(u"Content-Type: application/json")},
         {{"Content-Type", " application/json"}}},
        {"first of a name wins", {FString(u"X-A: first"), FString(u"X-A: second")}, {{"X-A", " first"}}},
        {"no colon skipped", {FString(u"no colon"), FString(u"B:v")}, {{"B", "v"}}},
        {"first colon splits", {FString(u"T: 12:30")}, {{"T", " 12:30"}}},
        {"none", {}, {}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // A 401 shows that an error status still delivers headers and body. The text is five
        // bytes, the last two forming one character, so a conversion to another encoding would
        // change the comparison.
        Reply = FHttpTestReply{401, C.Lines, Bytes("caf\xC3\xA9")};
        const StringHttpResponse Answer = SendAndWait(LoginRequest("https://auth.test/session"));
        EXPECT_EQ(Answer.m_statusCode, 401); // passed on; the kit decides what it means
        EXPECT_EQ(Answer.m_headers, C.Expected);
        EXPECT_EQ(Answer.m_body, "caf\xC3\xA9"); // UTF-8 text
    }

    // The explicit length keeps the zeros; built from the literal alone, the string would end
    // after "a".
    const std::string WithZeros("a\0\0b", 4);
    Reply = FHttpTestReply{200, {}, Bytes(WithZeros)};
    std::optional<BytesHttpResponse> Raw;
    EXPECT_TRUE(Adaptor.SendForBytes(LoginRequest("https://auth.test/bytes"),
                                     [&](BytesHttpResponse R) { Raw = std::move(R); }));
    TickUntil(Raw);
    ASSERT_TRUE(Raw.has_value());
    EXPECT_EQ(Raw->m_body, std::vector<std::uint8_t>(WithZeros.begin(), WithZeros.end()));

    Reply = FHttpTestReply{204, {}, {}};
    EXPECT_EQ(SendAndWait(LoginRequest("https://auth.test/empty")).m_body, "");
    // Without the reset the previous answer would still be set, TickUntil would return at once and
    // the checks below would read the old body.
    Raw.reset();
    EXPECT_TRUE(Adaptor.SendForBytes(LoginRequest("https://auth.test/empty"),
                                     [&](BytesHttpResponse R) { Raw = std::move(R); }));
    TickUntil(Raw);
    ASSERT_TRUE(Raw.has_value());
    EXPECT_TRUE(Raw->m_body.empty());
}

TEST_F(NolvaHttpAdaptorTest, NoResponseGivesStatusZeroAndARefusalNeverCallsBack)
{
    Reply.Reset(); // a transport failure: the engine completes without a response
    const StringHttpResponse Answer = SendAndWait(LoginRequest("https://auth.test/session"));
    EXPECT_EQ(Answer.m_statusCode, 0);
    EXPECT_TRUE(Answer.m_headers.empty());
    EXPECT_TRUE(Answer.m_body.empty());

    // The engine refuses at once and still completes later; the kit was told it never started.
    int Calls = 0;
    // Both send methods are tried with an unsupported scheme and with an empty URL, sharing one
    // counter, so a single stray callback from any of them fails the test.
    for (const char* Url : {"ftp://auth.test/session", ""})
    {
        EXPECT_FALSE(Adaptor.Send(LoginRequest(Url), [&](StringHttpResponse) { ++Calls; }));
        EXPECT_FALSE(Adaptor.SendForBytes(LoginRequest(Url), [&](BytesHttpResponse) { ++Calls; }));
    }
    // The URL is a good one here, so the empty method is the only ground for refusal.
    StringHttpRequest NoMethod = LoginRequest("https://auth.test/session");
    NoMethod.m_method.clear();
    EXPECT_FALSE(Adaptor.Send(NoMethod, [&](StringHttpResponse) { ++Calls; }));
    // Late completions of the refused requests get two frames to arrive before the counter is
    // read.
    Game.Tick(0.01f);
    Game.Tick(0.01f);
    EXPECT_EQ(Calls, 0);
}

TEST(NolvaHttpAdaptorHttpsTest, TheTestCaIsTrustedAndAnUntrustedCertificateGivesZero)
{
    // The certificate is self-signed, so the same PEM serves as the server's identity and as the
    // CA that vouches for it. It is issued for the loopback address the client connects to.
    const auto Identity = nolva::test::MakeSelfSigned("IP:127.0.0.1");
    const struct Case
    {
        const char* Name;
        bool bTrusted;
        int32 Status;
    } Cases[] = {{"test CA", true, 200}, {"untrusted", false, 0}};
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        const FTestProject Project;
        const std::string Ca = Project.Adopt(nolva::test::WritePem(Identity, "plugin-http-ca"), "ca.pem");
        // Written before the game is constructed, so that the setting is in place when the engine
        // starts. The untrusted case has the same file on disk but no setting that names it.
        if (C.bTrusted)
            Project.WriteConfig("DefaultEngine.ini", "[HTTP]\nCaFile=" + Ca + "\n");
        FHeadlessGame Game(Project.Dir());
        Game.StartWorld();
        nolva::test::LoopbackHttpsServer Server(Identity);
        FNolvaHttpAdaptor Adaptor;
        std::optional<StringHttpResponse> Answer;
        ASSERT_TRUE(
            Adaptor.Send(LoginRequest(Server.Url()), [&](StringHttpResponse R) { Answer = std::move(R); }));
        ASSERT_TRUE(Game.RunFor(10.0, 1000.0, [&] { return Answer.has_value(); }));
        EXPECT_EQ(Answer->m_statusCode, C.Status);
        // An untrusted certificate ends the exchange before any reply, hence the empty body along
        // with status 0.
        EXPECT_EQ(Answer->m_body, C.bTrusted ? "{}" : "");
        if (C.bTrusted)
        {
            // The body "{}" is two bytes long, and the value keeps the space after the colon, as
            // in the responder test.
            EXPECT_EQ(Answer->m_headers["Content-Length"], " 2");
        }
    }
}

} // namespace
