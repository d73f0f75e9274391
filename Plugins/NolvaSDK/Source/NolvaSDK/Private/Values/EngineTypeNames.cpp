// The fixed type names of the engine value types: their engine type names.
#include "Values/EngineTypeNames.h"

namespace nolva::net::object
{

#define NOLVA_ENGINE_TYPE_NAME_TEXT(Type)                                                                    \
    std::string TypeName<Type>::Get(bool) { return #Type; }

NOLVA_ENGINE_TYPE_NAME_TEXT(FVector)
NOLVA_ENGINE_TYPE_NAME_TEXT(FVector3f)
NOLVA_ENGINE_TYPE_NAME_TEXT(FRotator)
NOLVA_ENGINE_TYPE_NAME_TEXT(FRotator3f)
NOLVA_ENGINE_TYPE_NAME_TEXT(FQuat)
NOLVA_ENGINE_TYPE_NAME_TEXT(FQuat4f)
NOLVA_ENGINE_TYPE_NAME_TEXT(FTransform)
NOLVA_ENGINE_TYPE_NAME_TEXT(FTransform3f)
NOLVA_ENGINE_TYPE_NAME_TEXT(FString)
NOLVA_ENGINE_TYPE_NAME_TEXT(FText)
#undef NOLVA_ENGINE_TYPE_NAME_TEXT

} // namespace nolva::net::object
