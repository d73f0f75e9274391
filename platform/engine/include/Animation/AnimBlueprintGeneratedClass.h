// UAnimBlueprintGeneratedClass: the generated class of an animation Blueprint, over UAnimInstance.
#pragma once

#include "Engine/BlueprintGeneratedClass.h"

class UAnimBlueprintGeneratedClass : public UBlueprintGeneratedClass {
  GENERATED_BODY()
};
