// Type names of the engine value types and of the engine containers the plugin carries. A type without a
// fixed class id is identified by its name: its plain metaclass is named by it and hashed from it, so every
// text here is binding to the byte (one blank after each comma, fixed-id elements by their decimal ids).
#pragma once

#include "CoreMinimal.h"
#include "net/object/TypeName.h"

#include <string>
#include <type_traits>

// The wire objects of texts and transforms, named by their metaclasses ("-34", "-32", "-38").
class FTextObject;
class FTransform3fObject;
class FTransformObject;

namespace nolva::net::object
{

#define NOLVA_ENGINE_TYPE_NAME(Type)                                                                         \
    template <>                                                                                              \
    struct TypeName<Type>                                                                                    \
    {                                                                                                        \
        static std::string Get(bool);                                                                        \
    }

NOLVA_ENGINE_TYPE_NAME(FVector);
NOLVA_ENGINE_TYPE_NAME(FVector3f);
NOLVA_ENGINE_TYPE_NAME(FRotator);
NOLVA_ENGINE_TYPE_NAME(FRotator3f);
NOLVA_ENGINE_TYPE_NAME(FQuat);
NOLVA_ENGINE_TYPE_NAME(FQuat4f);
NOLVA_ENGINE_TYPE_NAME(FTransform);
NOLVA_ENGINE_TYPE_NAME(FTransform3f);
NOLVA_ENGINE_TYPE_NAME(FString);
NOLVA_ENGINE_TYPE_NAME(FText);
#undef NOLVA_ENGINE_TYPE_NAME

namespace engine_names
{
template <class T, class... Ts>
inline constexpr bool kIsOneOf = (std::is_same_v<T, Ts> || ...);

// Only these engine containers have type names.
template <class E>
inline constexpr bool kArrayElement =
    kIsOneOf<E, unsigned char, int, float, FQuat4f, FQuat, FRotator3f, FRotator, FVector3f, FVector,
             std::shared_ptr<Object>, FString, FTextObject, FTransform3fObject, FTransformObject, bool>;
template <class K>
inline constexpr bool kMapKey = kIsOneOf<K, int, FString>;
template <class V>
inline constexpr bool kMapValue = kIsOneOf<V, unsigned char, int, float, FRotator3f, FRotator, FVector3f,
                                           FVector, std::shared_ptr<Object>, FString, bool>;
template <class E>
inline constexpr bool kSetElement = kIsOneOf<E, unsigned char, int, float, FVector3f, FVector, FString>;
} // namespace engine_names

// Element names are asked with the flag set: fixed texts, or the metaclass name of a class.
template <class E>
requires engine_names::kArrayElement<E>
struct TypeName<TArray<E>>
{
    static std::string Get(bool) { return "TArray<" + TypeName<E>::Get(true) + ">"; }
};

template <class K, class V>
requires(engine_names::kMapKey<K>&& engine_names::kMapValue<V>) struct TypeName<TMap<K, V>>
{
    static std::string Get(bool)
    {
        return "TMap<" + TypeName<K>::Get(true) + ", " + TypeName<V>::Get(true) + ">";
    }
};

template <class E>
requires engine_names::kSetElement<E>
struct TypeName<TSet<E>>
{
    static std::string Get(bool) { return "TSet<" + TypeName<E>::Get(true) + ">"; }
};

} // namespace nolva::net::object
