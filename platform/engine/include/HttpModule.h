// The HTTP module ("HTTP"): makes requests and delivers their completions in step 1 of each world tick.
// Transfers go through a transport (nolva/platform/engine/HttpTransport.h), libcurl by default: TLS peer and
// host checks stay on; the project's Config/DefaultEngine.ini may set, under [HTTP]:
//   CaFile            a CA bundle to trust instead of the system's (a relative path is taken from the
//                     project directory); for test CAs.
//   MaxResponseBytes  bound on the bytes a response may bring, headers and body together (default 16777216,
//                     16 MiB); a longer response fails as a transport failure.
// The settings are read when the module starts.
#pragma once

#include <memory>

#include "Interfaces/IHttpRequest.h"
#include "Modules/ModuleInterface.h"

class FHttpModule : public IModuleInterface {
 public:
  FHttpModule();
  ~FHttpModule() override;

  // Loads the module on first use.
  static FHttpModule& Get();
  FHttpRequestRef CreateRequest();

  void StartupModule() override;
  void ShutdownModule() override;

  struct FState;

 private:
  std::shared_ptr<FState> State;
};
