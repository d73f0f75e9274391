// The dispatch from engine property classes to sync properties, and the text conversions of the array
// properties.
#include "Replication/UESyncPropertyUtils.h"

#include "Logging/LogMacros.h"
#include "NolvaUtf8.h"
#include "Replication/UESyncArrayProperties.h"
#include "Replication/UESyncProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

DEFINE_LOG_CATEGORY_STATIC(LogNolvaSync, Log, All);

namespace nolva::plugin::replication
{
// The name arrives as UTF-8 and is converted because %s in UE_LOG expects engine characters. Only
// a log entry results, so the caller decides what becomes of the element.
void ReportArrayElementFailure(int32 Index, const std::string& ArrayName)
{
    UE_LOG(LogNolvaSync, Error, TEXT("Failed to convert value at index %i in: %s"), Index,
           *FromUtf8(ArrayName));
}
} // namespace nolva::plugin::replication

std::string UESyncStringArrayProperty::ToKitElement(const FString& Element) const { return ToUtf8(Element); }
FString UESyncStringArrayProperty::FromKitElement(const std::string& Element) const
{
    return FromUtf8(Element);
}
// Only the displayed string is sent. The localization namespace and key stay behind, so the text
// made by FromKitElement no longer follows the receiver's language.
std::string UESyncTextArrayProperty::ToKitElement(const FText& Element) const
{
    return ToUtf8(Element.ToString());
}
FText UESyncTextArrayProperty::FromKitElement(const std::string& Element) const
{
    return FText::FromString(FromUtf8(Element));
}
// The string includes the number suffix: a name such as Door_3 is sent as that text, and the FName
// constructor on the other side splits it into name and number again.
std::string UESyncNameArrayProperty::ToKitElement(const FName& Element) const
{
    return ToUtf8(Element.ToString());
}
FName UESyncNameArrayProperty::FromKitElement(const std::string& Element) const
{
    return FName(FromUtf8(Element));
}

namespace
{

using nolva::client::ingame::sync::SyncProperty;
using FSyncPropertyPtr = std::shared_ptr<SyncProperty>;

// Common end of the single-value makers below. The sync property reaches the engine value only
// through the getter and setter, so each maker puts its conversion there.
template <class T>
FSyncPropertyPtr MakeScalar(const UObject* Owner, typename UESyncScalarProperty<T>::FGetter Getter,
                            typename UESyncScalarProperty<T>::FSetter Setter, std::string Name)
{
    return std::make_shared<UESyncScalarProperty<T>>(Owner, std::move(Getter), std::move(Setter),
                                                     std::move(Name));
}

// The engine's number type E travels as the kit type T of the same width.
template <class T, class P>
FSyncPropertyPtr MakeNumber(FProperty* Property, const UObject* Owner, void* Container, std::string Name)
{
    using E = typename P::TCppType;
    // Stops a table row that would truncate values. It compares width only, so signedness and
    // integer versus floating point must be matched by hand in FNumberRows.
    static_assert(sizeof(E) == sizeof(T));
    // Adds the property's offset to the container's start, once. The closures keep this raw
    // address, so the container must neither move nor be freed while they can still run.
    void* Value = static_cast<P*>(Property)->template ContainerPtrToValuePtr<void>(Container);
    return MakeScalar<T>(
        Owner, [Value] { return static_cast<T>(P::GetPropertyValue(Value)); },
        [Value](const T& V) { P::SetPropertyValue(Value, static_cast<E>(V)); }, std::move(Name));
}

FSyncPropertyPtr MakeBool(FBoolProperty* Property, const UObject* Owner, void* Container, std::string Name)
{
    void* Value = Property->ContainerPtrToValuePtr<void>(Container);
    // Captures the property as well as the address, unlike the number makers: a bool may be one
    // bit of a shared byte, and only the property knows its mask.
    return MakeScalar<bool>(
        Owner, [Property, Value] { return Property->GetPropertyValue(Value); },
        [Property, Value](const bool& V) { Property->SetPropertyValue(Value, V); }, std::move(Name));
}

FSyncPropertyPtr MakeByte(FByteProperty* Property, const UObject* Owner, void* Container, std::string Name)
{
    void* Value = Property->ContainerPtrToValuePtr<void>(Container);
    // The casts keep the bit pattern: 200 becomes -56 where char is signed, and the setter's cast
    // brings back 200.
    return MakeScalar<char>(
        Owner, [Value] { return static_cast<char>(FByteProperty::GetPropertyValue(Value)); },
        [Value](const char& V) { FByteProperty::SetPropertyValue(Value, static_cast<uint8>(V)); },
        std::move(Name));
}

// Enums of any width travel as a 64-bit integer. The underlying numeric property knows the real
// width and does the reading and writing, so one wire type serves them all.
FSyncPropertyPtr MakeEnum(FEnumProperty* Property, const UObject* Owner, void* Container, std::string Name)
{
    FNumericProperty* Underlying = Property->GetUnderlyingProperty();
    if (Underlying == nullptr)
    {
        return nullptr;
    }
    void* Value = Property->ContainerPtrToValuePtr<void>(Container);
    return MakeScalar<long long>(
        Owner,
        [Underlying, Value] { return static_cast<long long>(Underlying->GetSignedIntPropertyValue(Value)); },
        [Underlying, Value](const long long& V)
        { Underlying->SetIntPropertyValue(Value, static_cast<int64>(V)); },
        std::move(Name));
}

FSyncPropertyPtr MakeString(FStrProperty* Property, const UObject* Owner, void* Container, std::string Name)
{
    FString* Value = Property->ContainerPtrToValuePtr<FString>(Container);
    // The getter converts the current string on each call, so later changes to the engine value
    // are seen without rebuilding the property.
    return MakeScalar<std::string>(
        Owner, [Value] { return ToUtf8(*Value); }, [Value](const std::string& V) { *Value = FromUtf8(V); },
        std::move(Name));
}

FSyncPropertyPtr MakeName(FNameProperty* Property, const UObject* Owner, void* Container, std::string Name)
{
    FName* Value = Property->ContainerPtrToValuePtr<FName>(Container);
    return MakeScalar<std::string>(
        Owner, [Value] { return ToUtf8(Value->ToString()); },
        [Value](const std::string& V) { *Value = FName(FromUtf8(V)); }, std::move(Name));
}

// Like the text arrays, carries just the displayed string; the setter replaces the value with a
// text that has no localization key.
FSyncPropertyPtr MakeText(FTextProperty* Property, const UObject* Owner, void* Container, std::string Name)
{
    FText* Value = Property->ContainerPtrToValuePtr<FText>(Container);
    return MakeScalar<std::string>(
        Owner, [Value] { return ToUtf8(Value->ToString()); },
        [Value](const std::string& V) { *Value = FText::FromString(FromUtf8(V)); }, std::move(Name));
}

// E is the element type as it lies in memory and K the type it travels as. E must match the
// array's real element type exactly, because the raw address is read as a TArray<E>. K defaults to
// E, which the byte and bool arrays use.
template <class E, class K = E>
FSyncPropertyPtr MakeNumberArray(FArrayProperty* Property, const UObject* Owner, void* Container,
                                 std::string Name)
{
    return std::make_shared<UESyncNumberArrayProperty<E, K>>(
        Owner, Property->ContainerPtrToValuePtr<TArray<E>>(Container), std::move(Name));
}

// A is one of the text array classes; its ElementType picks the TArray type, so class and memory
// layout cannot drift apart at the call site.
template <class A>
FSyncPropertyPtr MakeTextArray(FArrayProperty* Property, const UObject* Owner, void* Container,
                               std::string Name)
{
    using E = typename A::ElementType;
    return std::make_shared<A>(Owner, Property->ContainerPtrToValuePtr<TArray<E>>(Container),
                               std::move(Name));
}

// The nine number classes (the byte is not one of them: a scalar byte travels as a char) and the kit type
// each travels as.
template <class P, class K>
struct TNumberRow
{
    using Property = P;
    using Kit = K;
};
using FNumberRows =
    std::tuple<TNumberRow<FInt8Property, std::int8_t>, TNumberRow<FInt16Property, short>,
               TNumberRow<FIntProperty, int>, TNumberRow<FInt64Property, long long>,
               TNumberRow<FUInt16Property, unsigned short>, TNumberRow<FUInt32Property, unsigned int>,
               TNumberRow<FUInt64Property, unsigned long long>, TNumberRow<FFloatProperty, float>,
               TNumberRow<FDoubleProperty, double>>;

// Make(row) for the row whose class the property is; null when it is none of them.
template <class F>
FSyncPropertyPtr ForNumberClass(const FProperty* Property, F&& Make)
{
    FSyncPropertyPtr Result;
    // Tries the rows in order by folding over the tuple. Once Result is set the remaining rows are
    // skipped without a cast. The rows are empty objects that only carry types, and the ", 0"
    // gives both branches the type int.
    std::apply(
        [&](auto... Rows)
        {
            ((Result == nullptr && CastField<typename decltype(Rows)::Property>(Property) != nullptr
                  ? (Result = Make(Rows), 0)
                  : 0),
             ...);
        },
        FNumberRows{});
    return Result;
}

} // namespace

// Object must not be null. The class name starts the dotted property names: a property Health in
// class MyPawn becomes "MyPawn.Health".
std::string UESyncPropertyUtils::ClassPrefix(const UObject* Object)
{
    return ToUtf8(Object->GetClass()->GetName());
}

// Extends the prefix by one level for members of a struct: "MyPawn" and a struct property Stats
// give "MyPawn.Stats", so its member Health is named "MyPawn.Stats.Health".
std::string UESyncPropertyUtils::MemberPrefixOf(const FStructProperty* StructProperty,
                                                const std::string& Prefix)
{
    return Prefix + "." + ToUtf8(StructProperty->GetName());
}

// Picks the maker by the property's class. Container is the start of the object or struct that
// holds the property, not the value's own address. A null argument or a class without a maker,
// such as a struct, gives null, so callers must check the result.
FSyncPropertyPtr UESyncPropertyUtils::GetUESyncProperty(FProperty* Property, const UObject* Owner,
                                                        void* Container, const std::string& Prefix)
{
    if (Property == nullptr || Owner == nullptr || Container == nullptr)
    {
        return nullptr;
    }
    std::string Name = Prefix + "." + ToUtf8(Property->GetName());
    if (auto Number = ForNumberClass(Property,
                                     [&](auto Row)
                                     {
                                         using R = decltype(Row);
                                         // Name is copied here rather than moved, because the
                                         // branches below still need it when no number class
                                         // matches.
                                         return MakeNumber<typename R::Kit, typename R::Property>(
                                             Property, Owner, Container, Name);
                                     }))
    {
        return Number;
    }
    if (auto* Bool = CastField<FBoolProperty>(Property))
    {
        return MakeBool(Bool, Owner, Container, std::move(Name));
    }
    // A TEnumAsByte member is an FByteProperty too and travels as a byte; enum class members have
    // FEnumProperty and take the next branch.
    if (auto* Byte = CastField<FByteProperty>(Property))
    {
        return MakeByte(Byte, Owner, Container, std::move(Name));
    }
    if (auto* Enum = CastField<FEnumProperty>(Property))
    {
        return MakeEnum(Enum, Owner, Container, std::move(Name));
    }
    if (auto* Str = CastField<FStrProperty>(Property))
    {
        return MakeString(Str, Owner, Container, std::move(Name));
    }
    if (auto* NameProperty = CastField<FNameProperty>(Property))
    {
        return MakeName(NameProperty, Owner, Container, std::move(Name));
    }
    if (auto* Text = CastField<FTextProperty>(Property))
    {
        return MakeText(Text, Owner, Container, std::move(Name));
    }
    if (auto* Array = CastField<FArrayProperty>(Property))
    {
        return GetUESyncArrayProperty(Array, Owner, Container, std::move(Name));
    }
    return nullptr;
}

// Makes the same choice by the element's class. The result works on the TArray inside Container
// itself, so Container must outlive it. An element class with no branch here gives null.
FSyncPropertyPtr UESyncPropertyUtils::GetUESyncArrayProperty(FArrayProperty* ArrayProperty,
                                                             const UObject* Owner, void* Container,
                                                             std::string Name)
{
    if (ArrayProperty == nullptr || Owner == nullptr || Container == nullptr ||
        ArrayProperty->Inner == nullptr)
    {
        return nullptr;
    }
    FProperty* Inner = ArrayProperty->Inner;
    if (auto Number =
            ForNumberClass(Inner,
                           [&](auto Row)
                           {
                               using R = decltype(Row);
                               // The row supplies both types: for FInt64Property the memory is
                               // read as a TArray of int64 while the elements travel as long long.
                               return MakeNumberArray<typename R::Property::TCppType, typename R::Kit>(
                                   ArrayProperty, Owner, Container, Name);
                           }))
    {
        return Number;
    }
    if (CastField<FByteProperty>(Inner) && Inner->ElementSize == 1)
    {
        // Byte enums (TEnumAsByte) lie as one byte each, like uint8; unlike a scalar byte, an element
        // travels as an unsigned byte.
        return MakeNumberArray<uint8>(ArrayProperty, Owner, Container, std::move(Name));
    }
    // A native bool fills a whole byte, which is what TArray<bool> expects; a bitfield bool would
    // not fit that layout.
    if (auto* Bool = CastField<FBoolProperty>(Inner); Bool != nullptr && Bool->IsNativeBool())
    {
        return MakeNumberArray<bool>(ArrayProperty, Owner, Container, std::move(Name));
    }
    if (CastField<FStrProperty>(Inner))
    {
        return MakeTextArray<UESyncStringArrayProperty>(ArrayProperty, Owner, Container, std::move(Name));
    }
    if (CastField<FTextProperty>(Inner))
    {
        return MakeTextArray<UESyncTextArrayProperty>(ArrayProperty, Owner, Container, std::move(Name));
    }
    if (CastField<FNameProperty>(Inner))
    {
        return MakeTextArray<UESyncNameArrayProperty>(ArrayProperty, Owner, Container, std::move(Name));
    }
    return nullptr;
}
