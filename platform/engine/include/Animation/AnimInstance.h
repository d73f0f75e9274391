// UAnimInstance: made by a skeletal mesh component, which is its outer. Nothing is animated.
#pragma once

#include "UObject/Object.h"

class AActor;
class USkeletalMeshComponent;

class UAnimInstance : public UObject {
  GENERATED_BODY()
 public:
  USkeletalMeshComponent* GetOwningComponent() const;
  AActor* GetOwningActor() const;
};
