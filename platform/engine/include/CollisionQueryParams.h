// The parameters of a trace, kept by the world with its last query for tests; nothing here changes what the
// floor plane answers.
#pragma once

#include "UObject/NameTypes.h"

class AActor;

struct FCollisionQueryParams {
  FCollisionQueryParams() = default;
  explicit FCollisionQueryParams(FName InTraceTag, bool bInTraceComplex = false, const AActor* InIgnoreActor = nullptr)
      : TraceTag(InTraceTag), bTraceComplex(bInTraceComplex), IgnoreActor(InIgnoreActor) {}
  FName TraceTag;
  bool bTraceComplex = false;
  const AActor* IgnoreActor = nullptr;
  static const FCollisionQueryParams DefaultQueryParam;
};

struct FCollisionResponseParams {
  static const FCollisionResponseParams DefaultResponseParam;
};
