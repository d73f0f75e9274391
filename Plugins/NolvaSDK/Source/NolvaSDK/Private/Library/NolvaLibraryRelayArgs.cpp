// The library's relay-argument conversions and property-map entries: each makes kit value objects of the
// classes a member's decoder expects, and none touches the facade.
#include "NolvaBlueprintFunctionLibrary.h"

#include "NolvaUtf8.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <utility>

namespace
{

using namespace nolva::net::object;
// Id is part of the type, so the same X with another Id is an unrelated class. A wrong number
// still compiles and gives an object of a class the decoder does not expect.
template <class X, int Id>
using W = ComparableWrapperObjectImpl<X, Id>;

// val is the function's own copy, so the wrapper takes it over instead of copying it again.
template <class C, class... A>
FNolvaRelayArg Wrap(A&&... Args)
{
    FNolvaRelayArg Arg;
    // The arguments are forwarded, so an rvalue from a conversion is moved into the new C, while a
    // plain lvalue such as a bool or a float is copied. The relay argument holds the object
    // through a shared pointer.
    Arg.Value = std::make_shared<C>(std::forward<A>(Args)...);
    return Arg;
}

// The element arrays of texts and transforms hold whole wire objects.
template <class Element, class X>
TArray<Element> ToWireObjects(const TArray<X>& Values)
{
    TArray<Element> Elements;
    // Room for every element is taken at once, so the array does not grow while the loop fills it.
    Elements.Reserve(Values.Num());
    for (const X& Value : Values)
    {
        // Builds the wire object in place from the engine value, keeping the order of the input.
        // An empty input gives an empty array, which is still wrapped and sent as a value.
        Elements.Emplace(Value);
    }
    return Elements;
}

// The map comes in by value and goes out as the result, so the setters can move their own copy
// through without copying the entries again. A caller has to go on with the returned map.
FNolvaPropertyMap WithEntry(FNolvaPropertyMap Map, const FString& Name, std::shared_ptr<Object> Value)
{
    // Replaces an entry of the same name whatever its class: setting "Level" first as an int and
    // then as a float leaves only the float. The key is the UTF-8 form of the name, which
    // FindEntry has to build in the same way.
    Map.Get().insert_or_assign(ToUtf8(Name), std::move(Value));
    return Map;
}

// The entry's object only when it is of class C (or derives from it); an absent or empty entry gives null.
template <class C>
const C* FindEntry(const FNolvaPropertyMap& Map, const FString& Name)
{
    const auto Entry = Map.Get().find(ToUtf8(Name));
    // The order of the tests matters: the entry is looked at only once it is known to exist, and
    // its class is asked only once the pointer is known not to be null.
    if (Entry == Map.Get().end() || Entry->second == nullptr ||
        !Entry->second->IsInstanceOf(MetaClassT<C>::GetInstance()))
    {
        return nullptr;
    }
    // The class test above is what makes this static_cast valid. The map keeps ownership, so the
    // pointer is good only while the entry stays in the map.
    return static_cast<const C*>(Entry->second.get());
}

// Shared by the scalar readers: C is the class the entry must have, T the type handed to
// Blueprint. An entry of another class counts as missing; nothing is converted between number
// classes.
template <class C, class T>
void ReadEntry(const FNolvaPropertyMap& Map, const FString& Name, bool& Result, T& Value)
{
    const C* Found = FindEntry<C>(Map, Name);
    // Result is written in both cases, but Value only on success, so after a miss the caller's
    // variable keeps what it held before.
    Result = Found != nullptr;
    if (Found != nullptr)
    {
        // The cast matters for bytes, where m_value is signed: -56 becomes 256 - 56 = 200 as
        // uint8.
        Value = static_cast<T>(Found->m_value);
    }
}

} // namespace

using L = UNolvaBlueprintFunctionLibrary;

// This and the other container conversions move val into the wrapper. Without std::move the
// forwarded lvalue would make the wrapper copy the whole container.
FNolvaRelayArg L::Conv_BoolArrayToNolvaRelayArg(TArray<bool> val)
{
    return Wrap<W<TArray<bool>, -40>>(std::move(val));
}
FNolvaRelayArg L::Conv_BoolToNolvaRelayArg(bool val) { return Wrap<BoolObject>(val); }
FNolvaRelayArg L::Conv_ByteArrayToNolvaRelayArg(TArray<uint8> val)
{
    return Wrap<W<TArray<uint8>, -41>>(std::move(val));
}
FNolvaRelayArg L::Conv_ByteSetToNolvaRelayArg(TSet<uint8> val)
{
    // Set ids do not follow the array ids by one fixed step: bytes have -41 and -50, strings -47
    // and -54. Take an id from its own line rather than working it out.
    return Wrap<W<TSet<uint8>, -50>>(std::move(val));
}
// A byte argument is held unsigned, so 200 stays 200 here, unlike a byte property, which is held
// as an Int8Number.
FNolvaRelayArg L::Conv_ByteToNolvaRelayArg(uint8 val) { return Wrap<UInt8Number>(val); }
FNolvaRelayArg L::Conv_FloatArrayToNolvaRelayArg(TArray<float> val)
{
    return Wrap<W<TArray<float>, -43>>(std::move(val));
}
FNolvaRelayArg L::Conv_FloatSetToNolvaRelayArg(TSet<float> val)
{
    return Wrap<W<TSet<float>, -52>>(std::move(val));
}
FNolvaRelayArg L::Conv_FloatToNolvaRelayArg(float val) { return Wrap<FloatNumber>(val); }
FNolvaRelayArg L::Conv_IntArrayToNolvaRelayArg(TArray<int32> val)
{
    return Wrap<W<TArray<int32>, -42>>(std::move(val));
}
// The functions stand in order of name, not of id: the float map below has -63 and the int map
// after it -62.
FNolvaRelayArg L::Conv_IntKeyBoolMapToNolvaRelayArg(TMap<int32, bool> val)
{
    return Wrap<W<TMap<int32, bool>, -60>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntKeyByteMapToNolvaRelayArg(TMap<int32, uint8> val)
{
    return Wrap<W<TMap<int32, uint8>, -61>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntKeyFloatMapToNolvaRelayArg(TMap<int32, float> val)
{
    return Wrap<W<TMap<int32, float>, -63>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntKeyIntMapToNolvaRelayArg(TMap<int32, int32> val)
{
    return Wrap<W<TMap<int32, int32>, -62>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntKeyRotatorMapToNolvaRelayArg(TMap<int32, FRotator> val)
{
    return Wrap<W<TMap<int32, FRotator>, -69>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntKeyStringMapToNolvaRelayArg(TMap<int32, FString> val)
{
    return Wrap<W<TMap<int32, FString>, -67>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntKeyVectorMapToNolvaRelayArg(TMap<int32, FVector> val)
{
    return Wrap<W<TMap<int32, FVector>, -68>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntSetToNolvaRelayArg(TSet<int32> val)
{
    return Wrap<W<TSet<int32>, -51>>(std::move(val));
}
FNolvaRelayArg L::Conv_IntToNolvaRelayArg(int32 val) { return Wrap<Int32Number>(val); }
FNolvaRelayArg L::Conv_NolvaNetworkIdToNolvaRelayArg(FNolvaNetworkId val)
{
    return Wrap<W<FNolvaNetworkId, -90>>(std::move(val));
}
FNolvaRelayArg L::Conv_QuatArrayToNolvaRelayArg(TArray<FQuat> val)
{
    return Wrap<W<TArray<FQuat>, -83>>(std::move(val));
}
// A single quaternion has its own object class, while the array conversion above keeps plain FQuat
// elements in a numbered wrapper.
FNolvaRelayArg L::Conv_QuatToNolvaRelayArg(FQuat val) { return Wrap<FQuatObject>(val); }
FNolvaRelayArg L::Conv_RotatorArrayToNolvaRelayArg(TArray<FRotator> val)
{
    return Wrap<W<TArray<FRotator>, -82>>(std::move(val));
}
FNolvaRelayArg L::Conv_RotatorToNolvaRelayArg(FRotator val) { return Wrap<W<FRotator, -37>>(val); }
FNolvaRelayArg L::Conv_StringArrayToNolvaRelayArg(TArray<FString> val)
{
    return Wrap<W<TArray<FString>, -47>>(std::move(val));
}
// Each string-key map has the id of the int-key map with the same value type, less ten: bool is
// -60 there and -70 here, rotator -69 there and -79 here.
FNolvaRelayArg L::Conv_StringKeyBoolMapToNolvaRelayArg(TMap<FString, bool> val)
{
    return Wrap<W<TMap<FString, bool>, -70>>(std::move(val));
}
FNolvaRelayArg L::Conv_StringKeyByteMapToNolvaRelayArg(TMap<FString, uint8> val)
{
    return Wrap<W<TMap<FString, uint8>, -71>>(std::move(val));
}
FNolvaRelayArg L::Conv_StringKeyFloatMapToNolvaRelayArg(TMap<FString, float> val)
{
    return Wrap<W<TMap<FString, float>, -73>>(std::move(val));
}
FNolvaRelayArg L::Conv_StringKeyIntMapToNolvaRelayArg(TMap<FString, int32> val)
{
    return Wrap<W<TMap<FString, int32>, -72>>(std::move(val));
}
FNolvaRelayArg L::Conv_StringKeyRotatorMapToNolvaRelayArg(TMap<FString, FRotator> val)
{
    return Wrap<W<TMap<FString, FRotator>, -79>>(std::move(val));
}
FNolvaRelayArg L::Conv_StringKeyStringMapToNolvaRelayArg(TMap<FString, FString> val)
{
    return Wrap<W<TMap<FString, FString>, -77>>(std::move(val));
}
FNolvaRelayArg L::Conv_StringKeyVectorMapToNolvaRelayArg(TMap<FString, FVector> val)
{
    return Wrap<W<TMap<FString, FVector>, -78>>(std::move(val));
}
FNolvaRelayArg L::Conv_StringSetToNolvaRelayArg(TSet<FString> val)
{
    return Wrap<W<TSet<FString>, -54>>(std::move(val));
}
// A string argument keeps the engine's FString inside the wrapper. A string property is held as a
// StringObject with UTF-8 text instead, so the two are not interchangeable.
FNolvaRelayArg L::Conv_StringToNolvaRelayArg(FString val) { return Wrap<W<FString, -33>>(std::move(val)); }
FNolvaRelayArg L::Conv_TextArrayToNolvaRelayArg(TArray<FText> val)
{
    // The wrapper's element type is FTextObject, not FText, so the texts are converted first and
    // the temporary array is then moved in.
    return Wrap<W<TArray<FTextObject>, -80>>(ToWireObjects<FTextObject>(val));
}
FNolvaRelayArg L::Conv_TextToNolvaRelayArg(FText val) { return Wrap<FTextObject>(val); }
FNolvaRelayArg L::Conv_TransformArrayToNolvaRelayArg(TArray<FTransform> val)
{
    return Wrap<W<TArray<FTransformObject>, -84>>(ToWireObjects<FTransformObject>(val));
}
FNolvaRelayArg L::Conv_TransformToNolvaRelayArg(FTransform val) { return Wrap<FTransformObject>(val); }
FNolvaRelayArg L::Conv_VectorArrayToNolvaRelayArg(TArray<FVector> val)
{
    return Wrap<W<TArray<FVector>, -81>>(std::move(val));
}
FNolvaRelayArg L::Conv_VectorSetToNolvaRelayArg(TSet<FVector> val)
{
    return Wrap<W<TSet<FVector>, -55>>(std::move(val));
}
FNolvaRelayArg L::Conv_VectorToNolvaRelayArg(FVector val) { return Wrap<W<FVector, -36>>(val); }

// A byte is held as the signed number of the same eight bits: 200 is held as -56 and read back as 200.
FNolvaPropertyMap L::SetBoolProperty(FNolvaPropertyMap nolvaStructure, FString propertyName, bool value)
{
    return WithEntry(std::move(nolvaStructure), propertyName, std::make_shared<BoolObject>(value));
}
FNolvaPropertyMap L::SetByteProperty(FNolvaPropertyMap nolvaStructure, FString propertyName, uint8 value)
{
    // The cast to signed char picks the class's own value type and keeps the bit pattern;
    // TryGetByteProperty undoes it.
    return WithEntry(std::move(nolvaStructure), propertyName,
                     std::make_shared<Int8Number>(static_cast<signed char>(value)));
}
FNolvaPropertyMap L::SetFloatProperty(FNolvaPropertyMap nolvaStructure, FString propertyName, float value)
{
    return WithEntry(std::move(nolvaStructure), propertyName, std::make_shared<FloatNumber>(value));
}
FNolvaPropertyMap L::SetIntProperty(FNolvaPropertyMap nolvaStructure, FString propertyName, int32 value)
{
    return WithEntry(std::move(nolvaStructure), propertyName, std::make_shared<Int32Number>(value));
}
FNolvaPropertyMap L::SetStringProperty(FNolvaPropertyMap nolvaStructure, FString propertyName, FString value)
{
    return WithEntry(std::move(nolvaStructure), propertyName, std::make_shared<StringObject>(ToUtf8(value)));
}

void L::TryGetBoolProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName, bool& result,
                           bool& value)
{
    ReadEntry<BoolObject>(nolvaStructure, propertyName, result, value);
}
void L::TryGetByteProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName, bool& result,
                           uint8& value)
{
    // Looks for the class that SetByteProperty writes. A small number stored by SetIntProperty is
    // an Int32Number and is reported as not found.
    ReadEntry<Int8Number>(nolvaStructure, propertyName, result, value);
}
void L::TryGetFloatProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName, bool& result,
                            float& value)
{
    ReadEntry<FloatNumber>(nolvaStructure, propertyName, result, value);
}
void L::TryGetIntProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName, bool& result,
                          int32& value)
{
    ReadEntry<Int32Number>(nolvaStructure, propertyName, result, value);
}
void L::TryGetStringProperty(const FNolvaPropertyMap& nolvaStructure, FString propertyName, bool& result,
                             FString& value)
{
    // ReadEntry does not fit here, since the stored UTF-8 text needs a conversion and not a cast.
    // The outcome is the same: result is always set, and value is left alone on a miss.
    const StringObject* Found = FindEntry<StringObject>(nolvaStructure, propertyName);
    result = Found != nullptr;
    if (Found != nullptr)
        value = FromUtf8(Found->m_value);
}
