// The HTTP module's transport seam: it starts transfers, collects the finished ones without waiting and
// cancels one. The module owns a libcurl transport; a test installs another (FHttpTestResponder) to answer
// without sockets. Transfer ids come from the module and are unique in the process.
#pragma once

#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "Templates/Function.h"
#include "Misc/Optional.h"

namespace nolva::platform::engine {

struct FHttpTransferRequest {
  FString Url;
  FString Verb;
  // In the order they were set.
  TArray<TPair<FString, FString>> Headers;
  TArray<uint8> Body;
  float TimeoutSeconds = 180.0f;
  // TLS: empty trusts the system's CAs. Peer and host checks are always on.
  FString CaFile;
  // Bound on the response's header and body bytes together.
  int64 MaxResponseBytes = 16 * 1024 * 1024;
};

struct FHttpTransferResult {
  uint64 Id = 0;
  // False: no response (transport or TLS failure, time-out, over the bound).
  bool bReceived = false;
  int32 Status = 0;
  // As received, "Name: Value".
  TArray<FString> HeaderLines;
  TArray<uint8> Body;
};

class FHttpTransport {
 public:
  virtual ~FHttpTransport() = default;
  // False when the transfer could not be started; it then completes as a transport failure.
  virtual bool Start(uint64 Id, const FHttpTransferRequest& Request) = 0;
  // Appends the transfers that finished since the last call; never waits.
  virtual void Collect(TArray<FHttpTransferResult>& Finished) = 0;
  // The transfer is dropped and never collected.
  virtual void Cancel(uint64 Id) = 0;
};

// Installs a transport the module uses from its next start of a transfer (not owned; null restores the
// module's libcurl transport). Returns the previous one (null for the module's).
FHttpTransport* SetHttpTransport(FHttpTransport* Transport);
// The transport in use: the installed one, else the module's.
FHttpTransport& GetHttpTransport();
// The loaded module's libcurl transport (fatal while the module is not loaded).
FHttpTransport& GetModuleHttpTransport();

struct FHttpTestReply {
  int32 Status = 200;
  // Given to the response as they are, so odd lines can be tested.
  TArray<FString> HeaderLines;
  TArray<uint8> Body;
};

// While it lives, requests whose URL starts with the prefix (exactly) are answered by the function, which
// returns the reply or nothing (a transport failure); the answer is collected at the next tick. Other URLs go
// to the transport installed before it.
class FHttpTestResponder final : public FHttpTransport {
 public:
  using FAnswer = TFunction<TOptional<FHttpTestReply>(const FHttpTransferRequest& Request)>;

  FHttpTestResponder(const FString& UrlPrefix, FAnswer Answer);
  ~FHttpTestResponder() override;
  FHttpTestResponder(const FHttpTestResponder&) = delete;
  FHttpTestResponder& operator=(const FHttpTestResponder&) = delete;

  // Every request this responder answered, in order.
  const TArray<FHttpTransferRequest>& GetRequests() const { return Requests; }

  bool Start(uint64 Id, const FHttpTransferRequest& Request) override;
  void Collect(TArray<FHttpTransferResult>& Finished) override;
  void Cancel(uint64 Id) override;

 private:
  FHttpTransport& Next() const;

  FString Prefix;
  FAnswer Answer;
  FHttpTransport* Previous = nullptr;
  TArray<FHttpTransferRequest> Requests;
  TArray<FHttpTransferResult> Ready;
};

}  // namespace nolva::platform::engine
