// A response that arrived: any HTTP status, the received headers in received order, the body.
#pragma once

#include "Interfaces/IHttpBase.h"

class IHttpResponse : public IHttpBase {
 public:
  virtual int32 GetResponseCode() const = 0;
  // The body decoded as UTF-8 (malformed sequences become U+FFFD).
  virtual FString GetContentAsString() const = 0;
};
