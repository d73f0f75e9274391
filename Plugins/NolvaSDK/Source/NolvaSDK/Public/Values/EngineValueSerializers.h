// The value serializers of single engine values. A value has no header of its own: a vector or rotator is
// three floats (32- or 64-bit, X/Pitch first), a network id one integer, a string or text one UTF-8 str
// converted by the engine's conversions (never through the kit's optional text converter). Each attempts
// every component and reports failure only through its result; a null target is first made through the
// type's plain metaclass and handed back also when the read fails.
#pragma once

#include "Values/EngineTypeNames.h"
#include "Values/NolvaNetworkId.h"
#include "net/io/Decoder.h"
#include "net/io/Encoder.h"
#include "net/serialization/serializer/DynamicSerializer.h"

namespace nolva::net::serialization::serializer
{

// The one way an engine string travels as a key, value, element or property. An embedded NUL ends the
// written text.
bool WriteFString(io::Encoder& encoder, const FString& value);
// A nil reads as the empty string; the target is replaced also when the read fails (then it is empty).
bool ReadFString(io::Decoder& decoder, FString& target);

#define NOLVA_ENGINE_VALUE_SERIALIZER(Type)                                                                  \
    template <>                                                                                              \
    class DynamicSerializerImpl<Type> : public DynamicSerializer                                             \
    {                                                                                                        \
    public:                                                                                                  \
        bool Serialize(io::Encoder& encoder, const object::MetaClass* metaClass,                             \
                       const void* value) override;                                                          \
        bool Deserialize(io::Decoder& decoder, const object::MetaClass* metaClass, void*& value) override;   \
    }

NOLVA_ENGINE_VALUE_SERIALIZER(FVector3f);
NOLVA_ENGINE_VALUE_SERIALIZER(FRotator3f);
NOLVA_ENGINE_VALUE_SERIALIZER(FVector);
NOLVA_ENGINE_VALUE_SERIALIZER(FRotator);
NOLVA_ENGINE_VALUE_SERIALIZER(FString);
// The display string only; reading makes a culture-invariant text (the shared empty text when empty).
NOLVA_ENGINE_VALUE_SERIALIZER(FText);
// The numeric id in the smallest integer form; reading rebuilds StringId, also on failure (then -1).
NOLVA_ENGINE_VALUE_SERIALIZER(FNolvaNetworkId);
#undef NOLVA_ENGINE_VALUE_SERIALIZER

} // namespace nolva::net::serialization::serializer
