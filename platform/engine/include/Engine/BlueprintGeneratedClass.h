// UBlueprintGeneratedClass: the class a Blueprint compiles to. Its variables live behind its native parent's
// memory; the stand-in builds such classes by hand (nolva/platform/engine/BlueprintClassBuilder.h).
#pragma once

#include "UObject/Class.h"

class UBlueprintGeneratedClass : public UClass {
  GENERATED_BODY()
};
