// The converters of each engine parameter type and the factories that pick them by property class and,
// for structs, by the identity of the struct.
#include "Replication/NolvaRpcArgumentConverter.h"

#include "Records/NolvaRpcContext.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/NolvaNetworkId.h"
#include "Values/StructWrapperObjects.h"
#include "client/ingame/rpc/RpcContext.h"
#include "client/match/room/model/MatchRoomMember.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "nolva/platform/engine/Reflection.h"

#include <cstdint>
#include <memory>

namespace
{

using namespace nolva::net::object;
using FConverterPtr = std::shared_ptr<FNolvaRpcArgumentConverter>;
using uint8 = unsigned char;

// The kit class C (or a subclass) becomes the engine value E through Write.
template <class C, class E, void (*Write)(const C&, E&)>
class TConverter final : public FNolvaRpcArgumentConverter
{
public:
    // The value must be a C or derived from it; anything else, null included, gives false and
    // leaves the destination as it was. Destination has to point at an already constructed E,
    // because Write assigns to it.
    bool Convert(std::shared_ptr<Object> Value, void* Destination) const override
    {
        const auto* Received = dynamic_cast<const C*>(Value.get());
        if (Received == nullptr || Destination == nullptr)
        {
            return false;
        }
        Write(*Received, *static_cast<E*>(Destination));
        return true;
    }
};

template <class C, class E>
void CopyValue(const C& Received, E& Destination)
{
    Destination = Received.m_value;
}
template <class C, class E>
void CopyStruct(const C& Received, E& Destination)
{
    Destination = Received.ToStruct();
}
// The wire objects of texts and transforms, element by element.
template <class C, class E>
void CopyStructs(const C& Received, TArray<E>& Destination)
{
    // The elements are gathered aside and moved in at the end, so the parameter's earlier contents
    // are replaced rather than added to.
    TArray<E> Converted;
    Converted.Reserve(Received.m_value.Num());
    for (const auto& Element : Received.m_value)
    {
        Converted.Add(Element.ToStruct());
    }
    Destination = std::move(Converted);
}
// Doubles arrive as floats, so a double parameter has only float precision: a sent 0.1 is received
// as about 0.10000000149.
void WidenFloat(const FloatNumber& Received, double& Destination) { Destination = Received.m_value; }

// The wrapper of engine value X with class id Id, copied into a parameter of type X.
template <class X, int Id>
FConverterPtr Wrapped()
{
    using C = ComparableWrapperObjectImpl<X, Id>;
    // The id is part of the wrapper's type, so a value with the same X but another id fails the
    // cast and is refused.
    return std::make_shared<TConverter<C, X, &CopyValue<C, X>>>();
}
template <class C, class E>
FConverterPtr Struct()
{
    // For wire objects that are not the engine value themselves and have to build it through
    // ToStruct.
    return std::make_shared<TConverter<C, E, &CopyStruct<C, E>>>();
}
template <class X, class Wire, int Id>
FConverterPtr WireArray()
{
    using C = ComparableWrapperObjectImpl<TArray<Wire>, Id>;
    return std::make_shared<TConverter<C, TArray<X>, &CopyStructs<C, X>>>();
}

// The bits of either signed or unsigned byte.
class FByteConverter final : public FNolvaRpcArgumentConverter
{
public:
    // Either signedness is accepted because a byte parameter does not say which one the sender
    // used. The bits are kept: a signed -1 is written as 255.
    bool Convert(std::shared_ptr<Object> Value, void* Destination) const override
    {
        if (Destination == nullptr)
        {
            return false;
        }
        if (const auto* Signed = dynamic_cast<const Int8Number*>(Value.get()))
        {
            *static_cast<uint8*>(Destination) = static_cast<uint8>(Signed->m_value);
            return true;
        }
        if (const auto* Unsigned = dynamic_cast<const UInt8Number*>(Value.get()))
        {
            *static_cast<uint8*>(Destination) = Unsigned->m_value;
            return true;
        }
        return false;
    }
};

// A context without a sender names nobody: the call is dropped rather than given ids of 0.
class FContextConverter final : public FNolvaRpcArgumentConverter
{
public:
    bool Convert(std::shared_ptr<Object> Value, void* Destination) const override
    {
        const auto* Context = dynamic_cast<const nolva::client::ingame::rpc::RpcContext*>(Value.get());
        // All three conditions are checked before anything is written, so a refused call leaves
        // the context parameter unchanged.
        if (Context == nullptr || Context->m_sender == nullptr || Destination == nullptr)
        {
            return false;
        }
        auto& Written = *static_cast<FNolvaRpcContext*>(Destination);
        // Going through uint32 keeps the low 32 bits, and a large id turns negative: 4294967295 is
        // written as -1.
        Written.SenderMemberId =
            static_cast<int32>(static_cast<std::uint32_t>(Context->m_sender->m_primaryKey));
        Written.RoomId = static_cast<int32>(static_cast<std::uint32_t>(Context->m_sender->m_roomId));
        return true;
    }
};

// Refuses every value. It differs from the null a factory returns for an unlisted type: here the
// type is known, but no value can be accepted for it.
class FRejectingConverter final : public FNolvaRpcArgumentConverter
{
public:
    bool Convert(std::shared_ptr<Object>, void*) const override { return false; }
};

// The struct of the property is X's: the base structures and reflected structs by identity; a struct
// without reflection of its own by the C++ type the property was made from.
template <class X>
bool IsStruct(const FProperty* Property)
{
    // A property that is not a struct matches no struct row. This check also protects the branches
    // below, which read struct data.
    const auto* StructProperty = CastField<FStructProperty>(Property);
    if (StructProperty == nullptr)
    {
        return false;
    }
    // Chosen at compile time for each X, so a type without StaticStruct still compiles. The
    // identity test keeps similar structs apart: FVector and FVector3f match different rows.
    if constexpr (nolva::platform::engine::CHasBaseStructure<X>)
    {
        return StructProperty->Struct != nullptr && StructProperty->Struct == TBaseStructure<X>::Get();
    }
    else if constexpr (nolva::platform::engine::CHasStaticStruct<X>)
    {
        return StructProperty->Struct != nullptr && StructProperty->Struct == X::StaticStruct();
    }
    else
    {
        return StructProperty->GetCppTypeId() == nolva::platform::engine::CppTypeId<X>();
    }
}

// CastField also accepts classes derived from P and gives null for a null property.
template <class P>
bool Is(const FProperty* Property)
{
    return CastField<P>(Property) != nullptr;
}

FConverterPtr Rejecting() { return std::make_shared<FRejectingConverter>(); }

// One row of a factory's table: the parameter type it matches and the converter it makes.
struct FRow
{
    // Plain function pointers suffice, because each row's types and ids are fixed as template
    // arguments.
    bool (*Matches)(const FProperty*);
    FConverterPtr (*Make)();
};

// Rows are tried from top to bottom and the first match decides. A null property or a type without
// a row gives null, so the caller has to check the result.
template <size_t N>
FConverterPtr FirstMatch(const FRow (&Rows)[N], const FProperty* Property)
{
    if (Property == nullptr)
    {
        return nullptr;
    }
    for (const FRow& Row : Rows)
    {
        if (Row.Matches(Property))
        {
            return Row.Make();
        }
    }
    return nullptr;
}

// For wrappers whose m_value can be assigned straight to the parameter.
template <class C, class E>
FConverterPtr Copying()
{
    return std::make_shared<TConverter<C, E, &CopyValue<C, E>>>();
}
template <class C>
FConverterPtr Made()
{
    return std::make_shared<C>();
}

// The types accepted as single parameters. The ids belong to the wire format, so both ends need
// the same ones; changing one makes values sent under the old id be refused. Types that are not
// listed, such as 64-bit integers, get no converter.
const FRow PropertyRows[] = {
    {&Is<FBoolProperty>, &Copying<BoolObject, bool>},
    {&Is<FByteProperty>, &Made<FByteConverter>},
    {&Is<FIntProperty>, &Copying<Int32Number, int32>},
    {&Is<FFloatProperty>, &Copying<FloatNumber, float>},
    {&Is<FDoubleProperty>, &Made<TConverter<FloatNumber, double, &WidenFloat>>},
    {&Is<FStrProperty>, &Wrapped<FString, -33>},
    {&Is<FTextProperty>, &Struct<FTextObject, FText>},
    {&IsStruct<FVector>, &Wrapped<FVector, -36>},
    {&IsStruct<FVector3f>, &Wrapped<FVector3f, -30>},
    {&IsStruct<FRotator>, &Wrapped<FRotator, -37>},
    {&IsStruct<FRotator3f>, &Wrapped<FRotator3f, -31>},
    {&IsStruct<FTransform>, &Struct<FTransformObject, FTransform>},
    {&IsStruct<FTransform3f>, &Struct<FTransform3fObject, FTransform3f>},
    {&IsStruct<FQuat>, &Struct<FQuatObject, FQuat>},
    {&IsStruct<FQuat4f>, &Struct<FQuat4fObject, FQuat4f>},
    {&IsStruct<FNolvaRpcContext>, &Made<FContextConverter>},
    {&IsStruct<FNolvaNetworkId>, &Wrapped<FNolvaNetworkId, -90>},
};

// The types accepted as array elements. Unlike a single double, which is widened from a float, an
// array of doubles is refused. Texts and transforms go through WireArray, because their elements
// travel as wire objects and are converted one by one.
const FRow ArrayElementRows[] = {
    {&Is<FBoolProperty>, &Wrapped<TArray<bool>, -40>},
    {&Is<FByteProperty>, &Wrapped<TArray<uint8>, -41>},
    {&Is<FIntProperty>, &Wrapped<TArray<int>, -42>},
    {&Is<FFloatProperty>, &Wrapped<TArray<float>, -43>},
    {&Is<FDoubleProperty>, &Rejecting},
    {&Is<FStrProperty>, &Wrapped<TArray<FString>, -47>},
    {&Is<FTextProperty>, &WireArray<FText, FTextObject, -80>},
    {&IsStruct<FVector>, &Wrapped<TArray<FVector>, -81>},
    {&IsStruct<FVector3f>, &Wrapped<TArray<FVector3f>, -44>},
    {&IsStruct<FRotator>, &Wrapped<TArray<FRotator>, -82>},
    {&IsStruct<FRotator3f>, &Wrapped<TArray<FRotator3f>, -45>},
    {&IsStruct<FQuat>, &Wrapped<TArray<FQuat>, -83>},
    {&IsStruct<FQuat4f>, &Wrapped<TArray<FQuat4f>, -48>},
    {&IsStruct<FTransform>, &WireArray<FTransform, FTransformObject, -84>},
    {&IsStruct<FTransform3f>, &WireArray<FTransform3f, FTransform3fObject, -49>},
};

// No bool: the kit has no set of bools.
const FRow SetElementRows[] = {
    {&Is<FByteProperty>, &Wrapped<TSet<uint8>, -50>},
    {&Is<FIntProperty>, &Wrapped<TSet<int>, -51>},
    {&Is<FFloatProperty>, &Wrapped<TSet<float>, -52>},
    {&Is<FDoubleProperty>, &Rejecting},
    {&Is<FStrProperty>, &Wrapped<TSet<FString>, -54>},
    {&IsStruct<FVector>, &Wrapped<TSet<FVector>, -55>},
    {&IsStruct<FVector3f>, &Wrapped<TSet<FVector3f>, -53>},
    {&IsStruct<FQuat>, &Rejecting},
    {&IsStruct<FQuat4f>, &Rejecting},
};

// The map rows of one key type K, by value property; the ids in the order of the value types.
template <class K, int BoolId, int ByteId, int IntId, int FloatId, int StringId, int VectorId, int Vector3fId,
          int RotatorId, int Rotator3fId>
const FRow MapRows[] = {
    {&Is<FBoolProperty>, &Wrapped<TMap<K, bool>, BoolId>},
    {&Is<FByteProperty>, &Wrapped<TMap<K, uint8>, ByteId>},
    {&Is<FIntProperty>, &Wrapped<TMap<K, int>, IntId>},
    {&Is<FFloatProperty>, &Wrapped<TMap<K, float>, FloatId>},
    {&Is<FDoubleProperty>, &Rejecting},
    {&Is<FStrProperty>, &Wrapped<TMap<K, FString>, StringId>},
    {&IsStruct<FVector>, &Wrapped<TMap<K, FVector>, VectorId>},
    {&IsStruct<FVector3f>, &Wrapped<TMap<K, FVector3f>, Vector3fId>},
    {&IsStruct<FRotator>, &Wrapped<TMap<K, FRotator>, RotatorId>},
    {&IsStruct<FRotator3f>, &Wrapped<TMap<K, FRotator3f>, Rotator3fId>},
};

} // namespace

// Gives code outside this file the converter that refuses every value.
FConverterPtr FNolvaRpcArgumentConverter::Reject() { return Rejecting(); }

FConverterPtr FNolvaRpcArgumentConverter::CreateForProperty(const FProperty* Property)
{
    return FirstMatch(PropertyRows, Property);
}

FConverterPtr FNolvaRpcArgumentConverter::CreateForArrayElement(const FProperty* Element)
{
    return FirstMatch(ArrayElementRows, Element);
}

FConverterPtr FNolvaRpcArgumentConverter::CreateForSetElement(const FProperty* Element)
{
    return FirstMatch(SetElementRows, Element);
}

FConverterPtr FNolvaRpcArgumentConverter::CreateForMap(const FProperty* Key, const FProperty* Value)
{
    // Keys can be integers or strings; any other key gives null whatever the value type is.
    if (Is<FIntProperty>(Key))
    {
        // The ids are passed in the parameter order of MapRows, not in numeric order. After float
        // at -63 come string at -67, FVector at -68, FVector3f at -64, FRotator at -69 and
        // FRotator3f at -65. Swapping two would pair a value type with the wrong wrapper.
        return FirstMatch(MapRows<int, -60, -61, -62, -63, -67, -68, -64, -69, -65>, Value);
    }
    if (Is<FStrProperty>(Key))
    {
        // The same order applies to string keys: string values are -77, FVector -78, FVector3f
        // -74, FRotator -79 and FRotator3f -75.
        return FirstMatch(MapRows<FString, -70, -71, -72, -73, -77, -78, -74, -79, -75>, Value);
    }
    return nullptr;
}

FConverterPtr FNolvaRpcArgumentConverter::CreateForParameter(const FProperty* Parameter)
{
    // Containers are recognised first and then chosen by what they hold, since PropertyRows has no
    // row for them. An array of vectors, for example, is looked up in ArrayElementRows by its
    // inner FVector property.
    if (const auto* Array = CastField<FArrayProperty>(Parameter))
    {
        return CreateForArrayElement(Array->Inner);
    }
    if (const auto* Set = CastField<FSetProperty>(Parameter))
    {
        return CreateForSetElement(Set->ElementProp);
    }
    if (const auto* Map = CastField<FMapProperty>(Parameter))
    {
        return CreateForMap(Map->KeyProp, Map->ValueProp);
    }
    // A null parameter fails the three casts above and ends here, where FirstMatch answers null.
    return CreateForProperty(Parameter);
}
