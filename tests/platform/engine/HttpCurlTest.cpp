// The HTTP module's libcurl transport against loopback servers of the test: what goes on the wire, how
// received headers and bodies come back, the response bound of the project's config, and TLS with a test CA.
#include "HttpModule.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Interfaces/IHttpResponse.h"
#include "support/LoopbackHttpsServer.h"

namespace {

using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::test::FTestProject;
using nolva::platform::engine::test::WithoutPlugin;

// What the completion callback leaves behind. Response stays null when a transfer fails, so its
// validity tells a received answer from a failure, and Calls shows whether the callback ran not at
// all, once or twice.
struct FOutcome {
  int32 Calls = 0;
  FHttpResponsePtr Response;
};

// Ticks until the request completes; the deadline only bounds a broken run.
FOutcome RunRequest(FHeadlessGame& Game, const std::string& Url, const TCHAR* Verb, const std::string& Body = "") {
  FOutcome Outcome;
  FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
  Request->SetURL(FString(Url.c_str()));
  Request->SetVerb(FString(Verb));
  Request->SetHeader(FString(u"X-Test"), FString(u"yes"));
  // The length goes along with the pointer, so a body is not cut at a zero byte, and an empty Body
  // gives empty content.
  Request->SetContent(TArray<uint8>(reinterpret_cast<const uint8*>(Body.data()), static_cast<int32>(Body.size())));
  Request->OnProcessRequestComplete().BindLambda([&Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool) {
    ++Outcome.Calls;
    Outcome.Response = Response;
  });
  EXPECT_TRUE(Request->ProcessRequest());
  Game.RunFor(10.0, 1000.0, [&] { return Outcome.Calls > 0; });
  // One more tick after the completion gives a repeated callback the chance to run before the
  // count is checked; without it only a repeat within the same tick would show.
  Game.Tick(0.001f);
  EXPECT_EQ(Outcome.Calls, 1);
  return Outcome;
}

TEST(HttpCurlTest, WireRequestAndReceivedHeadersAndBody) {
  const FTestProject Project;
  FHeadlessGame Game(Project.Dir(), WithoutPlugin());
  Game.StartWorld();
  // The explicit length keeps the zero byte and the b; made from the literal alone, the string
  // would end after the a.
  const std::string Body("a\0b", 3);
  nolva::test::LoopbackHttpServer Server(
      nolva::test::Reply(201, Body, "X-Twice: one\r\nx-twice: two\r\nX-Pad:   padded value  \r\nX-Bare:bare\r\n"));
  const FOutcome Outcome = RunRequest(Game, Server.Url("/path?q=1"), u"POST", "{\"k\":1}");
  ASSERT_TRUE(Outcome.Response.IsValid());
  EXPECT_EQ(Outcome.Response->GetResponseCode(), 201);
  EXPECT_EQ(Outcome.Response->GetContent(), TArray<uint8>(reinterpret_cast<const uint8*>(Body.data()), 3));
  // A line comes back as name, colon, one space and value, whatever its spacing on the wire: the
  // padded value loses the blanks on both sides and X-Bare:bare gains one. Repeated names stay
  // separate lines, in order of arrival and each in its own case. The first two lines are not
  // among the extra headers given above; Reply adds them.
  const TArray<FString> Expected = {FString(u"Content-Length: 3"), FString(u"Connection: close"),
                                    FString(u"X-Twice: one"),      FString(u"x-twice: two"),
                                    FString(u"X-Pad: padded value"), FString(u"X-Bare: bare")};
  const TArray<FString> Lines = Outcome.Response->GetAllHeaders();
  ASSERT_EQ(Lines.Num(), Expected.Num());
  for (int32 I = 0; I < Lines.Num(); ++I) EXPECT_TRUE(Lines[I].Equals(Expected[I], ESearchCase::CaseSensitive)) << I;
  // The lookup ignores case and takes the first match, so x-twice gives "one" although the second
  // line has exactly that spelling.
  EXPECT_EQ(Outcome.Response->GetHeader(FString(u"x-twice")), FString(u"one"));

  const std::string Received = Server.Received();
  // With position 0, rfind can match at the very start and nowhere else, so the request line with
  // its query must be the first thing sent.
  EXPECT_EQ(Received.rfind("POST /path?q=1 HTTP/1.1\r\n", 0), 0u) << Received;
  EXPECT_NE(Received.find("\r\nX-Test: yes\r\n"), std::string::npos);
  // libcurl can add an Expect: 100-continue header to a POST by itself and hold the body back
  // until the server answers; none may show on the wire.
  EXPECT_EQ(Received.find("Expect:"), std::string::npos);
  // The JSON body is 7 bytes long, so it has to be exactly the last 7 received, with nothing after
  // it.
  EXPECT_EQ(Received.substr(Received.size() - 7), "{\"k\":1}");
}

TEST(HttpCurlTest, AResponseOverTheConfiguredBoundFailsAsATransportFailure) {
  // The bound counts the whole reply, status line and headers included, not just the 300 body
  // bytes. It is inclusive: a bound of Reply.size() lets the reply through, and one byte less
  // gives no response at all rather than a shortened body.
  const std::string Reply = nolva::test::Reply(200, std::string(300, 'x'));
  const struct Case {
    size_t Bound;
    bool bReceived;
  } Cases[] = {{Reply.size(), true}, {Reply.size() - 1, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Bound);
    // A project and a game for each case, so the bound written below holds for that case alone.
    const FTestProject Project;
    Project.WriteConfig("DefaultEngine.ini", "[HTTP]\nMaxResponseBytes=" + std::to_string(C.Bound) + "\n");
    FHeadlessGame Game(Project.Dir(), WithoutPlugin());
    Game.StartWorld();
    nolva::test::LoopbackHttpServer Server(Reply);
    EXPECT_EQ(RunRequest(Game, Server.Url(), u"GET").Response.IsValid(), C.bReceived);
  }
}

TEST(HttpCurlTest, TlsTrustsTheConfiguredCaOnly) {
  const auto Identity = nolva::test::MakeSelfSigned("IP:127.0.0.1");
  const struct Case {
    const char* Name;
    bool bConfigured;
    bool bReceived;
  } Cases[] = {{"test CA configured", true, true}, {"no CA configured", false, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const FTestProject Project;
    // The PEM file is put in place in both cases and only the config line differs, so the second
    // case shows that a CA file merely lying in the project folder is not trusted.
    Project.Adopt(nolva::test::WritePem(Identity, "engine-http-ca"), "ca.pem");
    // A relative path is taken from the project directory.
    if (C.bConfigured) Project.WriteConfig("DefaultEngine.ini", "[HTTP]\nCaFile=\"ca.pem\"\n");
    FHeadlessGame Game(Project.Dir(), WithoutPlugin());
    Game.StartWorld();
    nolva::test::LoopbackHttpsServer Server(Identity);
    const FOutcome Outcome = RunRequest(Game, Server.Url(), u"POST", "{}");
    ASSERT_EQ(Outcome.Response.IsValid(), C.bReceived);
    if (C.bReceived) {
      EXPECT_EQ(Outcome.Response->GetContentAsString(), FString(u"{}"));
    }
  }
}

}  // namespace

namespace {

TEST(HttpCurlTest, ARedirectIsTheResponseAndATimeOutHasNone) {
  const FTestProject Project;
  FHeadlessGame Game(Project.Dir(), WithoutPlugin());
  Game.StartWorld();
  {
    // Location leads to another port, so had the redirect been followed, the code seen below would
    // not be this server's 302.
    nolva::test::LoopbackHttpServer Redirecting(nolva::test::Reply(302, "", "Location: http://127.0.0.1:1/elsewhere\r\n"));
    const FOutcome Outcome = RunRequest(Game, Redirecting.Url(), u"GET");
    ASSERT_TRUE(Outcome.Response.IsValid());
    EXPECT_EQ(Outcome.Response->GetResponseCode(), 302);  // not followed
  }
  // RunRequest has no parameter for a timeout, so this request is built by hand. The server never
  // answers, which leaves the 0.2 second timeout to complete the request.
  nolva::test::LoopbackHttpServer Silent("", /*silent=*/true);
  FOutcome Outcome;
  FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
  Request->SetURL(FString(Silent.Url().c_str()));
  Request->SetVerb(FString(u"GET"));
  Request->SetTimeout(0.2f);
  Request->OnProcessRequestComplete().BindLambda([&Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
    ++Outcome.Calls;
    Outcome.Response = Response;
    EXPECT_FALSE(bConnected);
  });
  ASSERT_TRUE(Request->ProcessRequest());
  // The result must be true, meaning that the callback ended the run and not the deadline.
  EXPECT_TRUE(Game.RunFor(10.0, 1000.0, [&] { return Outcome.Calls > 0; }));
  EXPECT_FALSE(Outcome.Response.IsValid());
  // A timeout shows the same way in three places: bConnected is false, the response is null and
  // the status is Failed.
  EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
}

}  // namespace
