// The only source that includes a curl header.
#include "CurlHttpTransport.h"

#include <curl/curl.h>

#include <string>

#include "Containers/StringConv.h"

namespace nolva::platform::engine {
namespace {

// The converter's buffer dies with this expression, so the bytes are copied into a string that
// owns them.
std::string Utf8(const FString& Text) { return std::string(FTCHARToUTF8(*Text, Text.Len()).Get()); }

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Everything one transfer needs until it ends. curl keeps pointers to this object and to its Body
// and HeaderList without copying them, so it must neither move nor be freed while the easy handle
// is in use.
struct FTransfer {
  uint64 Id = 0;
  CURL* Easy = nullptr;
  curl_slist* HeaderList = nullptr;
  std::string Url;
  std::string Verb;
  std::string Body;
  std::string CaFile;
  int64 MaxBytes = 0;
  int64 Received = 0;
  TArray<FString> HeaderLines;
  TArray<uint8> Content;

  ~FTransfer() {
    // The easy handle refers to the header list, so it goes first. It must have left the multi
    // handle before this destructor runs.
    if (Easy != nullptr) curl_easy_cleanup(Easy);
    curl_slist_free_all(HeaderList);
  }

  // Header and body bytes share one budget. With MaxBytes 1000, 300 header bytes and 700 body
  // bytes pass, and one byte more makes the callback return 0, which curl treats as a write error.
  bool Take(size_t Length) {
    Received += static_cast<int64>(Length);
    return Received <= MaxBytes;
  }

  static size_t OnBody(char* Data, size_t Size, size_t Count, void* Self) {
    auto& T = *static_cast<FTransfer*>(Self);
    const size_t Length = Size * Count;
    if (!T.Take(Length)) return 0;  // aborts the transfer
    T.Content.Append(reinterpret_cast<const uint8*>(Data), static_cast<int32>(Length));
    return Length;
  }

  // Keeps "Name: Value" lines of the last response (a 100 Continue has its own status line).
  static size_t OnHeader(char* Data, size_t Size, size_t Count, void* Self) {
    auto& T = *static_cast<FTransfer*>(Self);
    const size_t Length = Size * Count;
    if (!T.Take(Length)) return 0;
    std::string Line(Data, Length);
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == '\n')) Line.pop_back();
    if (Line.rfind("HTTP/", 0) == 0) {
      T.HeaderLines.Empty();
      return Length;
    }
    const size_t Colon = Line.find(':');
    // The blank line that ends the headers has no colon and is dropped here.
    if (Colon == std::string::npos) return Length;
    size_t NameEnd = Colon;
    while (NameEnd > 0 && IsBlank(Line[NameEnd - 1])) --NameEnd;
    size_t ValueStart = Colon + 1;
    while (ValueStart < Line.size() && IsBlank(Line[ValueStart])) ++ValueStart;
    size_t ValueEnd = Line.size();
    while (ValueEnd > ValueStart && IsBlank(Line[ValueEnd - 1])) --ValueEnd;
    // Rebuilds the line in one form: "Content-Type :  text/plain " becomes "Content-Type:
    // text/plain". Later colons stay in the value because the search stops at the first.
    const std::string Normal = Line.substr(0, NameEnd) + ": " + Line.substr(ValueStart, ValueEnd - ValueStart);
    const FUTF8ToTCHAR Converted(Normal.data(), static_cast<int32>(Normal.size()));
    T.HeaderLines.Add(FString(Converted.Get(), Converted.Length()));
    return Length;
  }
};

class FCurlHttpTransport final : public FHttpTransport {
 public:
  FCurlHttpTransport() {
    // The static makes the global set-up run once per process, however many transports are made.
    // If it fails, Multi stays null and Start refuses every request.
    static const bool bInitialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Multi = bInitialised ? curl_multi_init() : nullptr;
  }
  ~FCurlHttpTransport() override {
    // libcurl wants easy handles taken out of the multi handle before they are cleaned up, and the
    // multi handle cleaned up last.
    for (auto& Entry : Transfers) curl_multi_remove_handle(Multi, Entry.Value->Easy);
    Transfers.Empty();
    if (Multi != nullptr) curl_multi_cleanup(Multi);
  }

  // Only sets the transfer up; bytes move in Collect. Until the last step the unique_ptr owns the
  // transfer, so each early return frees the handle and the header list.
  bool Start(uint64 Id, const FHttpTransferRequest& Request) override {
    if (Multi == nullptr) return false;
    auto Transfer = std::make_unique<FTransfer>();
    Transfer->Id = Id;
    Transfer->Easy = curl_easy_init();
    if (Transfer->Easy == nullptr) return false;
    Transfer->Url = Utf8(Request.Url);
    Transfer->Verb = Utf8(Request.Verb);
    Transfer->Body.assign(reinterpret_cast<const char*>(Request.Body.GetData()), static_cast<size_t>(Request.Body.Num()));
    Transfer->CaFile = Utf8(Request.CaFile);
    Transfer->MaxBytes = Request.MaxResponseBytes;
    for (const auto& Header : Request.Headers) {
      curl_slist* Extended = curl_slist_append(Transfer->HeaderList, (Utf8(Header.Key) + ": " + Utf8(Header.Value)).c_str());
      // A failed append returns null and leaves the old list untouched, so HeaderList is
      // overwritten only on success and the destructor can still free it.
      if (Extended == nullptr) return false;
      Transfer->HeaderList = Extended;
    }
    // No "Expect: 100-continue" round trip before a body.
    curl_slist* Extended = curl_slist_append(Transfer->HeaderList, "Expect:");
    if (Extended == nullptr) return false;
    Transfer->HeaderList = Extended;

    CURL* Easy = Transfer->Easy;
    // For curl a time-out of 0 means no limit, so anything that truncates to 0 or below becomes 1
    // ms: 2.5 s gives 2500, 0.0004 s gives 1.
    const long TimeoutMs = static_cast<long>(Request.TimeoutSeconds * 1000.0f);
    // The chain stops at the first option that fails. Redirects are not followed, so a 3xx answer
    // reaches the caller as the result, and certificate and host name checks are both on.
    bool bOk = curl_easy_setopt(Easy, CURLOPT_URL, Transfer->Url.c_str()) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_PRIVATE, Transfer.get()) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, TimeoutMs > 0 ? TimeoutMs : 1L) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Transfer->HeaderList) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &FTransfer::OnBody) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_WRITEDATA, Transfer.get()) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &FTransfer::OnHeader) == CURLE_OK &&
               curl_easy_setopt(Easy, CURLOPT_HEADERDATA, Transfer.get()) == CURLE_OK;
    if (bOk && !Transfer->CaFile.empty()) bOk = curl_easy_setopt(Easy, CURLOPT_CAINFO, Transfer->CaFile.c_str()) == CURLE_OK;
    // HEAD needs NOBODY: changing only the verb would leave curl waiting for a body that never
    // comes. A request body set on a HEAD is not sent.
    if (bOk && Transfer->Verb == "HEAD") {
      bOk = curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else if (bOk) {
      bOk = curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, Transfer->Verb.c_str()) == CURLE_OK;
      // POST and PUT set the field even for an empty body, so that a length of 0 is announced. The
      // explicit size lets the body contain zero bytes, and CUSTOMREQUEST keeps the verb although
      // POSTFIELDS selects POST.
      if (bOk && (!Transfer->Body.empty() || Transfer->Verb == "POST" || Transfer->Verb == "PUT")) {
        bOk = curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Transfer->Body.size())) == CURLE_OK &&
              curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, Transfer->Body.data()) == CURLE_OK;
      }
    }
    if (!bOk || curl_multi_add_handle(Multi, Easy) != CURLM_OK) return false;
    Transfers.Add(Id, std::move(Transfer));
    return true;
  }

  void Collect(TArray<FHttpTransferResult>& Finished) override {
    if (Transfers.Num() == 0) return;
    int Running = 0;
    // Does what can be done at once and returns without waiting, so transfers advance only as
    // often as Collect is called.
    curl_multi_perform(Multi, &Running);
    int Queued = 0;
    while (CURLMsg* Message = curl_multi_info_read(Multi, &Queued)) {
      if (Message->msg != CURLMSG_DONE) continue;
      FTransfer* Done = nullptr;
      curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Done);
      const CURLcode Code = Message->data.result;
      FHttpTransferResult Result;
      Result.Id = Done->Id;
      long Status = 0;
      curl_easy_getinfo(Message->easy_handle, CURLINFO_RESPONSE_CODE, &Status);
      // Any HTTP status counts as received, 404 included. A time-out, a lost connection or an
      // exceeded byte limit leaves bReceived false, and the partial content is dropped.
      if (Code == CURLE_OK && Status > 0) {
        Result.bReceived = true;
        Result.Status = static_cast<int32>(Status);
        Result.HeaderLines = std::move(Done->HeaderLines);
        Result.Body = std::move(Done->Content);
      }
      // Removing the handle invalidates the message, which is why the result code and status were
      // copied out above.
      curl_multi_remove_handle(Multi, Message->easy_handle);
      Finished.Add(std::move(Result));
      Transfers.Remove(Done->Id);  // the message is not read after this
    }
  }

  // A cancelled transfer yields no result in Collect; reporting it is up to the caller. Unknown
  // ids are ignored.
  void Cancel(uint64 Id) override {
    if (std::unique_ptr<FTransfer>* Found = Transfers.Find(Id)) {
      curl_multi_remove_handle(Multi, (*Found)->Easy);
      Transfers.Remove(Id);
    }
  }

 private:
  CURLM* Multi = nullptr;
  // Held by pointer so that the addresses given to curl stay the same when the map grows.
  TMap<uint64, std::unique_ptr<FTransfer>> Transfers;
};

}  // namespace

std::unique_ptr<FHttpTransport> MakeCurlHttpTransport() { return std::make_unique<FCurlHttpTransport>(); }

}  // namespace nolva::platform::engine
