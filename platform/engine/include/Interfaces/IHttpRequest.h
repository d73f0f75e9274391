// One HTTP request of the HTTP module (HttpModule.h).
//
// ProcessRequest returns false for a request it refuses at once (an empty or malformed URL, a scheme other
// than http or https, no verb), true otherwise. Either way the request completes exactly once, never inside
// ProcessRequest: in step 1 of a later world tick, through OnProcessRequestComplete. A refusal, a transport
// or TLS failure, a cancel or a time-out completes with a null response and false; any HTTP status completes
// with the response and true. Redirects are not followed. ProcessRequest on a request in flight is a fatal
// error. The module keeps every request in flight alive; a game that shuts down drops the requests still in
// flight without completing them.
#pragma once

#include "Delegates/Delegate.h"
#include "HttpFwd.h"
#include "Interfaces/IHttpBase.h"

namespace EHttpRequestStatus {
enum Type { NotStarted, Processing, Failed, Succeeded };
}

DECLARE_DELEGATE_ThreeParams(FHttpRequestCompleteDelegate, FHttpRequestPtr /*Request*/,
                             FHttpResponsePtr /*Response*/, bool /*bConnectedSuccessfully*/);

class IHttpRequest : public IHttpBase {
 public:
  virtual FString GetVerb() const = 0;
  virtual void SetVerb(const FString& Verb) = 0;
  virtual void SetURL(const FString& URL) = 0;
  // A header of the same name (ignoring case) is replaced where it stands.
  virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) = 0;
  virtual void SetContent(const TArray<uint8>& ContentPayload) = 0;
  // The UTF-8 bytes of the text.
  virtual void SetContentAsString(const FString& ContentString) = 0;
  // Seconds for the whole transfer; 180 by default.
  virtual void SetTimeout(float InTimeoutSecs) = 0;
  virtual float GetTimeout() const = 0;
  virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;
  virtual bool ProcessRequest() = 0;
  // A request in flight completes (null response, false) at the next tick; otherwise nothing happens.
  virtual void CancelRequest() = 0;
  virtual EHttpRequestStatus::Type GetStatus() const = 0;
  // The response once completed with one, else null.
  virtual FHttpResponsePtr GetResponse() const = 0;
};
