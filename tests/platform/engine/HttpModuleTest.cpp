// The HTTP module against a test responder (no socket): what a request carries to the transport, when and how
// each request completes, and what the response shows.
#include "HttpModule.h"

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Interfaces/IHttpResponse.h"
#include "nolva/platform/engine/HttpTransport.h"

namespace {

using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::FHttpTestReply;
using nolva::platform::engine::FHttpTestResponder;
using nolva::platform::engine::FHttpTransferRequest;
using nolva::platform::engine::test::FTestProject;
using nolva::platform::engine::test::WithoutPlugin;

// Uses the string's own length, so zero bytes and bytes that are not valid UTF-8 pass through
// unchanged.
TArray<uint8> Bytes(const std::string& Text) {
  return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
}

// Filled by the callback that the fixture's Request binds. The starting values of Response and
// bConnected equal those of a failed completion, so Calls alone tells a failure from a callback
// that has not run.
struct FCompletion {
  int32 Calls = 0;
  FHttpResponsePtr Response;
  bool bConnected = false;
};

// Gives each test its own project, game and responder. Members are built in the order of
// declaration and destroyed in reverse, so Project has to stand before Game, which takes its
// folder. A test picks the answer by assigning Reply before it starts a request.
class HttpModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { Game.StartWorld(); }

  // Makes a request but does not start it, so that a test can still add headers or a body. Into is
  // captured by reference and has to live until the completion has run.
  FHttpRequestRef Request(const FString& Url, const TCHAR* Verb, FCompletion& Into) {
    FHttpRequestRef Made = FHttpModule::Get().CreateRequest();
    Made->SetURL(Url);
    Made->SetVerb(FString(Verb));
    Made->OnProcessRequestComplete().BindLambda([&Into](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
      ++Into.Calls;
      Into.Response = Response;
      Into.bConnected = bConnected;
    });
    return Made;
  }

  FTestProject Project;
  FHeadlessGame Game{Project.Dir(), WithoutPlugin()};
  // Reply is declared after this member and so is built later; that works because the lambda reads
  // it through this only when a request arrives. Reading it then also lets a test change the
  // answer between requests.
  FHttpTestResponder Responder{FString(u"https://auth.test/"), [this](const FHttpTransferRequest&) { return Reply; }};
  TOptional<FHttpTestReply> Reply = FHttpTestReply{};
};

TEST_F(HttpModuleTest, TheTransportGetsUrlVerbHeadersBodyAndTimeout) {
  FCompletion Done;
  FHttpRequestRef Post = Request(FString(u"https://auth.test/session"), u"POST", Done);
  Post->SetHeader(FString(u"Content-Type"), FString(u"text/plain"));
  Post->SetHeader(FString(u"X-Order"), FString(u"2"));
  Post->SetHeader(FString(u"content-type"), FString(u"application/json"));  // replaced where it stands
  Post->SetContentAsString(FString(u"{\"t\":\"\u00e9\"}"));
  EXPECT_EQ(Post->GetTimeout(), 180.0f);
  Post->SetTimeout(2.5f);
  EXPECT_EQ(Post->GetStatus(), EHttpRequestStatus::NotStarted);
  EXPECT_TRUE(Post->ProcessRequest());
  EXPECT_EQ(Post->GetStatus(), EHttpRequestStatus::Processing);
  ASSERT_EQ(Responder.GetRequests().Num(), 1);
  const FHttpTransferRequest& Sent = Responder.GetRequests()[0];
  EXPECT_EQ(Sent.Url, FString(u"https://auth.test/session"));
  EXPECT_TRUE(Sent.Verb.Equals(FString(u"POST"), ESearchCase::CaseSensitive));
  // Three SetHeader calls leave two headers: the third matches the first without regard to case,
  // takes over its value and keeps the first one's spelling and place.
  ASSERT_EQ(Sent.Headers.Num(), 2);
  EXPECT_TRUE(Sent.Headers[0].Key.Equals(FString(u"Content-Type"), ESearchCase::CaseSensitive));
  EXPECT_TRUE(Sent.Headers[0].Value.Equals(FString(u"application/json"), ESearchCase::CaseSensitive));
  EXPECT_EQ(Sent.Headers[1].Key, FString(u"X-Order"));
  EXPECT_EQ(Sent.Body, Bytes("{\"t\":\"\xC3\xA9\"}"));  // UTF-8
  EXPECT_EQ(Sent.TimeoutSeconds, 2.5f);
  // The project has no config file, so these are the defaults: no CA file and a response bound of
  // 16 MiB, which is 16777216 bytes.
  EXPECT_TRUE(Sent.CaFile.IsEmpty());
  EXPECT_EQ(Sent.MaxResponseBytes, 16 * 1024 * 1024);
  EXPECT_EQ(Post->GetHeader(FString(u"CONTENT-TYPE")), FString(u"application/json"));

  // The zeros and the 255 show that content is kept as raw bytes, neither cut at a zero nor
  // converted as text.
  TArray<uint8> Raw = {0, 1, 0, 255};
  Post->SetContent(Raw);
  EXPECT_EQ(Post->GetContent(), Raw);
}

TEST_F(HttpModuleTest, EveryRequestCompletesOnceAtALaterTick) {
  // A request that is refused makes ProcessRequest return false, yet it still completes through
  // the callback at the next tick, so callers can handle failures in one place. The refused rows
  // keep bAnswered true, so their failure comes from the URL or verb and not from a missing reply.
  const struct Case {
    const char* Name;
    const TCHAR* Url;
    const TCHAR* Verb;
    bool bAnswered;  // the responder replies
    bool bStarted;   // ProcessRequest's answer
    bool bResponse;
  } Cases[] = {
      {"answered", u"https://auth.test/a", u"GET", true, true, true},
      {"no reply", u"https://auth.test/a", u"GET", false, true, false},
      {"empty url", u"", u"GET", true, false, false},
      {"other scheme", u"ftp://auth.test/a", u"GET", true, false, false},
      {"no host", u"https://", u"GET", true, false, false},
      {"blank in url", u"https://auth.test/a b", u"GET", true, false, false},
      {"no verb", u"https://auth.test/a", u"", true, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // An unset optional means that the responder gives no reply: the request starts, then
    // completes as Failed.
    Reply = C.bAnswered ? TOptional<FHttpTestReply>(FHttpTestReply{}) : TOptional<FHttpTestReply>();
    FCompletion Done;
    FHttpRequestRef Made = Request(FString(C.Url), C.Verb, Done);
    EXPECT_EQ(Made->ProcessRequest(), C.bStarted);
    EXPECT_EQ(Done.Calls, 0);  // never inside ProcessRequest
    Game.Tick(0.01f);
    EXPECT_EQ(Done.Calls, 1);
    EXPECT_EQ(Done.Response.IsValid(), C.bResponse);
    EXPECT_EQ(Done.bConnected, C.bResponse);
    EXPECT_EQ(Made->GetStatus(), C.bResponse ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed);
    // A further tick shows that the completion is not delivered again.
    Game.Tick(0.01f);
    EXPECT_EQ(Done.Calls, 1);
  }
}

TEST_F(HttpModuleTest, StartedInsideAFrameCompletesAtTheNextAndCancelCompletesWithoutResponse) {
  FCompletion Inner;
  FCompletion Outer;
  FHttpRequestPtr Held;
  Game.GetWorld()->OnTickDispatch().AddLambda([&](float) {
    // The handler stays bound for the rest of the test and runs on later ticks too; this check
    // lets only the first one start a request.
    if (Held.IsValid()) return;
    Held = Request(FString(u"https://auth.test/inner"), u"GET", Inner).ToSharedPtr();
    Held->ProcessRequest();
  });
  // The request starts in the middle of this tick and must not complete within it, even though the
  // responder can answer at once. Calls becomes 1 with the second tick.
  Game.Tick(0.01f);
  EXPECT_EQ(Inner.Calls, 0);
  Game.Tick(0.01f);
  EXPECT_EQ(Inner.Calls, 1);

  FHttpRequestRef Cancelled = Request(FString(u"https://auth.test/c"), u"GET", Outer);
  Cancelled->CancelRequest();  // not started: nothing
  EXPECT_TRUE(Cancelled->ProcessRequest());
  // A second start is fatal while the first is in flight, but leaves the first one as it was: it
  // can still be cancelled and completes once.
  EXPECT_ENGINE_FATAL(Cancelled->ProcessRequest(), "in flight");
  // Cancelling twice still gives a single completion. It comes at the next tick, not inside
  // CancelRequest, and carries no response although the responder had one to give.
  Cancelled->CancelRequest();
  Cancelled->CancelRequest();
  EXPECT_EQ(Outer.Calls, 0);
  Game.Tick(0.01f);
  EXPECT_EQ(Outer.Calls, 1);
  EXPECT_FALSE(Outer.Response.IsValid());
  EXPECT_FALSE(Outer.bConnected);
}

TEST_F(HttpModuleTest, TheModuleKeepsRequestsInFlightAlive) {
  FCompletion Done;
  // A weak pointer watches the request without keeping it alive. After the block the test holds no
  // strong reference, so the pointer can stay valid only through the module's own.
  TWeakPtr<IHttpRequest, ESPMode::ThreadSafe> Weak;
  {
    FHttpRequestRef Made = Request(FString(u"https://auth.test/a"), u"GET", Done);
    Weak = Made;
    Made->ProcessRequest();
  }
  EXPECT_TRUE(Weak.IsValid());
  Game.Tick(0.01f);
  EXPECT_EQ(Done.Calls, 1);
  EXPECT_FALSE(Weak.IsValid());  // released after its completion
}

TEST_F(HttpModuleTest, ResponseShowsStatusHeadersInOrderAndTheBody) {
  FHttpTestReply Answer;
  Answer.Status = 404;
  Answer.HeaderLines = {FString(u"Content-Type: text/plain"), FString(u"X-Twice: first"), FString(u"x-twice: second"),
                        FString(u"no colon here")};
  // The byte FF cannot occur in UTF-8, so this body is readable text with one bad byte in it.
  Answer.Body = Bytes("caf\xC3\xA9 \xFF!");
  Reply = Answer;
  FCompletion Done;
  // The test drops its reference at the end of this statement and relies on the module to keep the
  // request until the tick.
  Request(FString(u"https://auth.test/a"), u"GET", Done)->ProcessRequest();
  Game.Tick(0.01f);
  ASSERT_TRUE(Done.Response.IsValid());
  EXPECT_TRUE(Done.bConnected);  // any status is a response
  EXPECT_EQ(Done.Response->GetResponseCode(), 404);
  EXPECT_EQ(Done.Response->GetURL(), FString(u"https://auth.test/a"));
  // The line without a colon is still listed, unchanged and in its place.
  EXPECT_EQ(Done.Response->GetAllHeaders(), Answer.HeaderLines);
  EXPECT_TRUE(Done.Response->GetHeader(FString(u"X-TWICE")).Equals(FString(u"first"), ESearchCase::CaseSensitive));
  // A missing header gives an empty string, not an error.
  EXPECT_TRUE(Done.Response->GetHeader(FString(u"Missing")).IsEmpty());
  EXPECT_EQ(Done.Response->GetContent(), Answer.Body);
  EXPECT_TRUE(Done.Response->GetContentAsString().Equals(FString(u"caf\u00e9 \uFFFD!"), ESearchCase::CaseSensitive));
}

}  // namespace
