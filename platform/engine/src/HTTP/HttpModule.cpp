// Requests, responses, the in-flight table and the delivery in step 1 of each world tick.
#include "HttpModule.h"

#include <cstdlib>

#include "Containers/StringConv.h"
#include "CurlHttpTransport.h"
#include "Interfaces/IHttpResponse.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "nolva/platform/engine/FrameStart.h"
#include "nolva/platform/engine/HttpTransport.h"

IMPLEMENT_MODULE(FHttpModule, HTTP)

namespace nolva::platform::engine {
namespace {

// The transport set by SetHttpTransport, not owned. Null means the module's own curl transport is
// used.
FHttpTransport*& InstalledTransport() {
  static FHttpTransport* Transport = nullptr;
  return Transport;
}

// The state of the loaded module, null while none is loaded.
FHttpModule::FState*& LoadedState() {
  static FHttpModule::FState* State = nullptr;
  return State;
}

// The value after the first colon of a "Name: Value" line, blanks before it skipped; false without a colon.
bool SplitHeaderLine(const FString& Line, FString& Name, FString& Value) {
  const int32 Colon = Line.Find(u":", ESearchCase::CaseSensitive);
  if (Colon == INDEX_NONE) return false;
  Name = Line.Left(Colon);
  int32 Start = Colon + 1;
  while (Start < Line.Len() && (Line[Start] == u' ' || Line[Start] == u'\t')) ++Start;
  Value = Line.Mid(Start);
  return true;
}

// The first matching line wins. A missing header and one with an empty value both give an empty
// string.
FString HeaderFromLines(const TArray<FString>& Lines, const FString& Wanted) {
  FString Name;
  FString Value;
  for (const FString& Line : Lines)
    if (SplitHeaderLine(Line, Name, Value) && Name.Equals(Wanted)) return Value;
  return FString();
}

bool IsStartableUrl(const FString& Url) {
  for (const TCHAR* Scheme : {u"http://", u"https://"}) {
    const FString Prefix(Scheme);
    if (Url.StartsWith(Prefix) && Url.Len() > Prefix.Len() && Url[Prefix.Len()] != u'/') {
      for (TCHAR C : Url.GetCharArray())
        if (C == u' ' || (C > 0 && C < 0x20)) return false;
      return true;
    }
  }
  return false;
}

// Takes the lines and body out of the transfer result by move, so the result is spent once a
// response has been built from it.
class FHttpResponseImpl final : public IHttpResponse {
 public:
  FHttpResponseImpl(FString InUrl, FHttpTransferResult&& Result)
      : Url(std::move(InUrl)), Status(Result.Status), Lines(std::move(Result.HeaderLines)), Content(std::move(Result.Body)) {}

  FString GetURL() const override { return Url; }
  FString GetHeader(const FString& HeaderName) const override { return HeaderFromLines(Lines, HeaderName); }
  TArray<FString> GetAllHeaders() const override { return Lines; }
  const TArray<uint8>& GetContent() const override { return Content; }
  int32 GetResponseCode() const override { return Status; }
  FString GetContentAsString() const override {
    // The body has no terminating zero, so the conversion has to be given its length.
    const FUTF8ToTCHAR Text(reinterpret_cast<const ANSICHAR*>(Content.GetData()), Content.Num());
    return FString(Text.Get(), Text.Length());
  }

 private:
  FString Url;
  int32 Status;
  TArray<FString> Lines;
  TArray<uint8> Content;
};

}  // namespace

// Hands back the previous transport so that the caller can forward to it or put it back later. The
// installed object must outlive its use here.
FHttpTransport* SetHttpTransport(FHttpTransport* Transport) {
  FHttpTransport* Previous = InstalledTransport();
  InstalledTransport() = Transport;
  return Previous;
}

class FHttpRequestImpl;

}  // namespace nolva::platform::engine

// Owned by the module and only weakly referenced by requests. A started request sits in InFlight
// until its result arrives, or moves to Failed; both hold strong references, so a caller may drop
// its own and still get the completion.
struct FHttpModule::FState {
  std::unique_ptr<nolva::platform::engine::FHttpTransport> Curl;
  FString CaFile;
  // 16,777,216 bytes unless the configuration gives another positive number; the curl transport
  // counts headers and body against it.
  int64 MaxResponseBytes = 16 * 1024 * 1024;
  // Incremented before use, so the first id is 1 and 0 never names a started request.
  uint64 NextId = 0;
  int32 FrameHook = 0;
  TMap<uint64, TSharedPtr<nolva::platform::engine::FHttpRequestImpl>> InFlight;
  // Completions without a response, delivered at the next frame start.
  TArray<TSharedPtr<nolva::platform::engine::FHttpRequestImpl>> Failed;

  void Deliver();
};

namespace nolva::platform::engine {

// ProcessRequest hands a copy of the settings to the transport, and Deliver later calls Complete.
// Changing the URL, headers or content in between does not affect the transfer under way.
class FHttpRequestImpl final : public IHttpRequest, public TSharedFromThis<FHttpRequestImpl> {
 public:
  explicit FHttpRequestImpl(const std::shared_ptr<FHttpModule::FState>& InModule) : ModuleState(InModule) {}

  FString GetURL() const override { return Url; }
  FString GetHeader(const FString& HeaderName) const override {
    const FString* Found = Headers.Find(HeaderName);
    return Found != nullptr ? *Found : FString();
  }
  TArray<FString> GetAllHeaders() const override {
    TArray<FString> Lines;
    for (const auto& Header : Headers) Lines.Add(Header.Key + u": " + Header.Value);
    return Lines;
  }
  const TArray<uint8>& GetContent() const override { return Content; }
  FString GetVerb() const override { return Verb; }
  void SetVerb(const FString& InVerb) override { Verb = InVerb; }
  void SetURL(const FString& InUrl) override { Url = InUrl; }
  void SetHeader(const FString& HeaderName, const FString& HeaderValue) override {
    if (FString* Found = Headers.Find(HeaderName)) {
      *Found = HeaderValue;
    } else {
      Headers.Add(HeaderName, HeaderValue);
    }
  }
  void SetContent(const TArray<uint8>& ContentPayload) override { Content = ContentPayload; }
  void SetContentAsString(const FString& ContentString) override {
    const FTCHARToUTF8 Bytes(*ContentString, ContentString.Len());
    Content = TArray<uint8>(reinterpret_cast<const uint8*>(Bytes.Get()), Bytes.Length());
  }
  void SetTimeout(float InTimeoutSecs) override { Timeout = InTimeoutSecs; }
  float GetTimeout() const override { return Timeout; }
  FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return Completion; }
  EHttpRequestStatus::Type GetStatus() const override { return Status; }
  FHttpResponsePtr GetResponse() const override { return Response; }

  // The return value says whether the request was accepted, not whether it worked. Either way the
  // completion comes later from Deliver, never from inside this call.
  bool ProcessRequest() override {
    const std::shared_ptr<FHttpModule::FState> Module = ModuleState.lock();
    if (Module == nullptr) LowLevelFatalError(TEXT("ProcessRequest after the HTTP module shut down"));
    if (Status == EHttpRequestStatus::Processing) LowLevelFatalError(TEXT("ProcessRequest of a request in flight"));
    Response.Reset();
    const TSharedPtr<FHttpRequestImpl> Self = AsShared().ToSharedPtr();
    // A fresh request has an empty verb, so SetVerb is required before starting. A refused request
    // is marked Failed at once, yet its handler still runs at the next frame start.
    if (Verb.IsEmpty() || !IsStartableUrl(Url)) {
      Status = EHttpRequestStatus::Failed;
      Module->Failed.Add(Self);
      return false;
    }
    Status = EHttpRequestStatus::Processing;
    Id = ++Module->NextId;
    // Entered before the transport starts, so the id is already known when a result for it is
    // collected.
    Module->InFlight.Add(Id, Self);
    FHttpTransferRequest Transfer;
    Transfer.Url = Url;
    Transfer.Verb = Verb;
    for (const auto& Header : Headers) Transfer.Headers.Add(TPair<FString, FString>(Header.Key, Header.Value));
    Transfer.Body = Content;
    Transfer.TimeoutSeconds = Timeout;
    Transfer.CaFile = Module->CaFile;
    Transfer.MaxResponseBytes = Module->MaxResponseBytes;
    // When the transport refuses, the request moves to Failed but keeps the status Processing
    // until delivery, and the call still returns true.
    if (!GetHttpTransport().Start(Id, Transfer)) {
      Module->InFlight.Remove(Id);
      Module->Failed.Add(Self);
    }
    return true;
  }

  void CancelRequest() override {
    const std::shared_ptr<FHttpModule::FState> Module = ModuleState.lock();
    // The status stays Processing after a cancel until the failure is delivered. Testing InFlight
    // as well keeps a second cancel from queueing the same completion twice.
    if (Module == nullptr || Status != EHttpRequestStatus::Processing || !Module->InFlight.Contains(Id)) return;
    GetHttpTransport().Cancel(Id);
    // The reference is copied to Failed before the map entry goes, so the request stays alive even
    // if the map held the last one.
    Module->Failed.Add(Module->InFlight.FindRef(Id));
    Module->InFlight.Remove(Id);
  }

  void Complete(FHttpResponsePtr InResponse) {
    const bool bConnected = InResponse.IsValid();
    // Response and Status are set before the handler runs, so it can read both, and it can call
    // ProcessRequest again because the status is no longer Processing.
    Response = InResponse;
    Status = bConnected ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed;
    const FHttpRequestCompleteDelegate Handler = Completion;  // the handler may rebind or reissue
    Handler.ExecuteIfBound(AsShared().ToSharedPtr(), InResponse, bConnected);
  }

 private:
  // Weak, so a request kept after shutdown does not keep the module state alive; starting it then
  // is fatal, while cancelling it does nothing.
  std::weak_ptr<FHttpModule::FState> ModuleState;
  FString Url;
  FString Verb;
  TMap<FString, FString> Headers;
  TArray<uint8> Content;
  float Timeout = 180.0f;
  uint64 Id = 0;
  EHttpRequestStatus::Type Status = EHttpRequestStatus::NotStarted;
  FHttpResponsePtr Response;
  FHttpRequestCompleteDelegate Completion;
};

}  // namespace nolva::platform::engine

using nolva::platform::engine::FHttpRequestImpl;

// Runs once per frame start and takes everything due before it calls a handler. Failures queued by
// a handler go into the emptied Failed array and wait for the next frame, and requests started by
// a handler are collected then at the earliest.
void FHttpModule::FState::Deliver() {
  TArray<TSharedPtr<FHttpRequestImpl>> WithoutResponse = std::move(Failed);
  Failed.Empty();
  TArray<nolva::platform::engine::FHttpTransferResult> Finished;
  if (InFlight.Num() > 0) nolva::platform::engine::GetHttpTransport().Collect(Finished);
  for (const TSharedPtr<FHttpRequestImpl>& Request : WithoutResponse) Request->Complete(nullptr);
  for (auto& Result : Finished) {
    // A handler may cancel another request whose result is already in Finished. That request has
    // then left InFlight, so its result is skipped here and it completes as failed in the next
    // frame.
    const TSharedPtr<FHttpRequestImpl> Request = InFlight.FindRef(Result.Id);
    if (!Request.IsValid()) continue;
    // Removed before the handler runs, because the handler may reissue the same request, which
    // enters it again under a new id.
    InFlight.Remove(Result.Id);
    FHttpResponsePtr Response;
    if (Result.bReceived) Response = FHttpResponsePtr(std::make_shared<nolva::platform::engine::FHttpResponseImpl>(Request->GetURL(), std::move(Result)));
    Request->Complete(Response);
  }
}

FHttpModule::FHttpModule() : State(std::make_shared<FState>()) {}

FHttpModule::~FHttpModule() = default;

FHttpModule& FHttpModule::Get() { return FModuleManager::LoadModuleChecked<FHttpModule>(FName(u"HTTP")); }

FHttpRequestRef FHttpModule::CreateRequest() {
  return FHttpRequestRef(std::make_shared<FHttpRequestImpl>(State));
}

void FHttpModule::StartupModule() {
  const FString Ini = FPaths::Combine(FPaths::ProjectConfigDir(), FString(u"DefaultEngine.ini"));
  if (GConfig != nullptr && !FPaths::ProjectDir().IsEmpty()) {
    FString CaFile;
    // A relative path is taken from the project directory: "certs/ca.pem" becomes a path below it,
    // while one starting with "/" is kept.
    if (GConfig->GetString(u"HTTP", u"CaFile", CaFile, Ini) && !CaFile.IsEmpty()) {
      FPaths::NormalizeFilename(CaFile);
      State->CaFile = CaFile.StartsWith(FString(u"/")) ? CaFile : FPaths::Combine(FPaths::ProjectDir(), CaFile);
    }
    FString Bound;
    if (GConfig->GetString(u"HTTP", u"MaxResponseBytes", Bound, Ini)) {
      // Parsing stops at the first character that is not a digit: "4096" gives 4096 and "8MB"
      // gives 8. Text without a leading number gives 0, and the default stays.
      const long long Parsed = std::strtoll(FTCHARToUTF8(*Bound, Bound.Len()).Get(), nullptr, 10);
      if (Parsed > 0) State->MaxResponseBytes = Parsed;
    }
  }
  // The hook captures this module, so it has to be removed in ShutdownModule before the module
  // goes away.
  State->FrameHook = nolva::platform::engine::AddFrameStartHook([this] { State->Deliver(); });
  nolva::platform::engine::LoadedState() = State.get();
}

// Requests still open are dropped without calling their handlers. The hook goes first so that no
// delivery can follow, and LoadedState is cleared last because cancelling may need it to find the
// curl transport.
void FHttpModule::ShutdownModule() {
  nolva::platform::engine::RemoveFrameStartHook(State->FrameHook);
  for (const auto& Entry : State->InFlight) nolva::platform::engine::GetHttpTransport().Cancel(Entry.Key);
  State->InFlight.Empty();
  State->Failed.Empty();
  State->Curl.reset();
  nolva::platform::engine::LoadedState() = nullptr;
}

namespace nolva::platform::engine {

// Looked up on each call, so a transport change also applies to later collects and cancels of
// requests already in flight.
FHttpTransport& GetHttpTransport() {
  FHttpTransport* Installed = InstalledTransport();
  return Installed != nullptr ? *Installed : GetModuleHttpTransport();
}

// Creates the curl transport on first need; while an installed transport answers everything
// itself, none is made.
FHttpTransport& GetModuleHttpTransport() {
  FHttpModule::FState* State = LoadedState();
  if (State == nullptr) LowLevelFatalError(TEXT("no HTTP transport: the HTTP module is not loaded"));
  if (State->Curl == nullptr) State->Curl = MakeCurlHttpTransport();
  return *State->Curl;
}

}  // namespace nolva::platform::engine
