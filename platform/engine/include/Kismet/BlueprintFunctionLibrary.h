// The base of classes whose static functions Blueprint content calls.
#pragma once

#include "UObject/Object.h"

class UBlueprintFunctionLibrary : public UObject {
  GENERATED_BODY()
};
