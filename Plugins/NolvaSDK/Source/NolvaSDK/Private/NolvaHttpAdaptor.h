// The kit's HTTP client on the engine's HTTP module: the HTTP-session login posts through it. It keeps no
// state per request; what it needs of a kit request is copied before Send returns, and the kit callback lives
// in the engine request's completion delegate until the engine completes the request (in a world tick).
//
// Outcomes of Send and SendForBytes:
// - the engine refuses the request at once: false, and the callback never runs (the engine's own completion
//   of the refused request is unbound first);
// - started: true, and the callback runs once, from the engine's completion: the response's status, body
//   and headers; a completion without a response gives status 0, no headers and an empty body.
// Headers of the reply come from the response's "Name: Value" lines: split at the first colon, nothing
// trimmed (the value keeps the space after the colon), a line without a colon skipped, the first line of a
// name kept.
#pragma once

#include "client/core/http/HttpClient.h"

class FHttpModule;

class FNolvaHttpAdaptor : public nolva::client::core::http::HttpClient
{
public:
    // Loads the engine's HTTP module when it is not loaded yet.
    FNolvaHttpAdaptor();

    bool Send(const nolva::client::core::http::StringHttpRequest& Request,
              StringCallback OnComplete) override;
    bool SendForBytes(const nolva::client::core::http::StringHttpRequest& Request,
                      BytesCallback OnComplete) override;

private:
    FHttpModule* HttpModule;
};
