// FHitResult: what a trace hit. The floor plane is the only geometry, so no hit has an actor or component.
#pragma once

#include "Math/Vector.h"

class AActor;

struct FHitResult {
  bool bBlockingHit = false;
  // The fraction of the segment to the hit, 1 without one.
  float Time = 1.f;
  float Distance = 0.f;
  FVector Location;
  FVector ImpactPoint;
  FVector Normal;
  FVector ImpactNormal;
  FVector TraceStart;
  FVector TraceEnd;
  AActor* GetActor() const { return nullptr; }
  bool IsValidBlockingHit() const { return bBlockingHit; }
};
