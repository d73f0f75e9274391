// What requests and responses share: URL, headers and content.
#pragma once

#include "Containers/UnrealString.h"

class IHttpBase {
 public:
  virtual ~IHttpBase() = default;
  virtual FString GetURL() const = 0;
  // The first header of that name (ignoring case); empty when absent.
  virtual FString GetHeader(const FString& HeaderName) const = 0;
  // One "Name: Value" line per header, in order.
  virtual TArray<FString> GetAllHeaders() const = 0;
  virtual const TArray<uint8>& GetContent() const = 0;
};
