// UCapsuleComponent: an upright capsule, radius 34 and half height 88 unless set. Its bounds' box extent is
// (radius, radius, half height) and its sphere radius the half height, scaled like the capsule.
#pragma once

#include "Components/PrimitiveComponent.h"

class UCapsuleComponent : public UPrimitiveComponent {
  GENERATED_BODY()
 public:
  UCapsuleComponent();

  // The half height is at least the radius.
  void InitCapsuleSize(float InRadius, float InHalfHeight);
  void SetCapsuleSize(float InRadius, float InHalfHeight, bool bUpdateOverlaps = true);
  float GetUnscaledCapsuleRadius() const { return CapsuleRadius; }
  float GetUnscaledCapsuleHalfHeight() const { return CapsuleHalfHeight; }
  // By the smaller of the X and Y scales, and by the Z scale.
  float GetScaledCapsuleRadius() const;
  float GetScaledCapsuleHalfHeight() const;

  FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

 private:
  float CapsuleRadius = 34.f;
  float CapsuleHalfHeight = 88.f;
};
