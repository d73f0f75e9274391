/*
 * Answers requests whose URL starts with a given prefix from a callback and passes the others to
 * the transport that was installed before. The constructor installs the responder and the
 * destructor restores the previous one, so nested responders must be destroyed in reverse order.
 * Start stores each answer in Ready, and Collect hands it out later.
 */
#include "nolva/platform/engine/HttpTransport.h"

namespace nolva::platform::engine {

FHttpTestResponder::FHttpTestResponder(const FString& UrlPrefix, FAnswer InAnswer)
    : Prefix(UrlPrefix), Answer(std::move(InAnswer)), Previous(SetHttpTransport(this)) {}

FHttpTestResponder::~FHttpTestResponder() { SetHttpTransport(Previous); }

FHttpTransport& FHttpTestResponder::Next() const { return Previous != nullptr ? *Previous : GetModuleHttpTransport(); }

bool FHttpTestResponder::Start(uint64 Id, const FHttpTransferRequest& Request) {
  if (!Request.Url.StartsWith(Prefix, ESearchCase::CaseSensitive)) return Next().Start(Id, Request);
  Requests.Add(Request);
  FHttpTransferResult Result;
  Result.Id = Id;
  // An empty answer leaves bReceived false, which the requester sees as a failed connection.
  if (TOptional<FHttpTestReply> Reply = Answer(Request)) {
    Result.bReceived = true;
    Result.Status = Reply->Status;
    Result.HeaderLines = std::move(Reply->HeaderLines);
    Result.Body = std::move(Reply->Body);
  }
  Ready.Add(std::move(Result));
  return true;
}

void FHttpTestResponder::Collect(TArray<FHttpTransferResult>& Finished) {
  for (FHttpTransferResult& Result : Ready) Finished.Add(std::move(Result));
  Ready.Empty();
  Next().Collect(Finished);
}

void FHttpTestResponder::Cancel(uint64 Id) {
  // Forwarded only when no stored answer had this id.
  if (Ready.RemoveAll([Id](const FHttpTransferResult& R) { return R.Id == Id; }) == 0) Next().Cancel(Id);
}

}  // namespace nolva::platform::engine
