// Hand-written reflection: the registration macros and builders that stand in for the engine's header tool.
// Registrations are queued at static initialisation and run in queue order at the first use of any class,
// struct or enum, so static initialisation order never matters. Property offsets come from member pointers
// applied to the class default object (or a default struct value), so they are the real ones.
#pragma once

#include <array>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "Containers/EnumAsByte.h"
#include "Templates/SubclassOf.h"
#include "UObject/UnrealType.h"

namespace nolva::platform::engine {

// Empty base classes that mark a delegate type at compile time: MakeProperty picks the delegate
// property by testing which of the two tags a member's type derives from.
class FScriptDelegateTag {};
class FMulticastScriptDelegateTag {};

// Makes a permanent object (reflection data) of the given class; the class may still be null while the core
// classes bootstrap.
UObject* ConstructReflectionObject(UClass* Class, FName Name, size_t Size, size_t Alignment, void (*Construct)(void*));

// Queues a registration; it runs at the first use of any reflected type.
class FRegistration {
 public:
  // Meant for a static object, as the IMPLEMENT macros below declare it. The callback is a plain
  // function pointer, so the lambda given to it must capture nothing.
  explicit FRegistration(void (*Register)());
};
// TNativeClass::Get and GetNativeStruct call this after storing their instance, so a callback that
// asks for the same type again gets the stored one instead of making a second.
void RunPendingRegistrations();

// The stand-in's internal construction of reflection data.
class FReflectionAccess {
 public:
  // First half of making a class, with no superclass yet. FinishNativeClass supplies the
  // superclass and package, so the caller can publish the pointer between the two steps.
  static UClass* CreateNativeClass(const TCHAR* CppName, int32 Size, int32 Alignment,
                                   UClass::FClassConstructor Constructor);
  static void FinishNativeClass(UClass* Class, UClass* Super, const TCHAR* Package);
  static UScriptStruct* CreateNativeStruct(const TCHAR* CppName, const TCHAR* Package, int32 Size, int32 Alignment,
                                           const UScriptStruct::ICppStructOps* Ops);
  static UEnum* CreateEnum(const TCHAR* CppName, const TCHAR* Package,
                           std::initializer_list<std::pair<const TCHAR*, int64>> Entries);
  // Lays out the parameters (aligned, in order, return value last) and adds the function to Class.
  static UFunction* CreateFunction(UClass* Class, const TCHAR* Name, EFunctionFlags Flags,
                                   const TArray<FProperty*>& Parameters, UFunction::FNativeThunk Thunk);
  static void SetOffset(FProperty* Property, int32 Offset) { Property->Offset_Internal = Offset; }
  // Returns a reference to the class's own slot, so callers can fill or clear the default object
  // as well as read it.
  static UObject*& DefaultObjectOf(UClass* Class) { return Class->ClassDefaultObject; }
  static UClass::FClassConstructor ConstructorOf(const UClass* Class) { return Class->ClassConstructor; }
  static int32& NameCounterOf(UClass* Class) { return Class->NameCounter; }
  static void SetSuperStruct(UStruct* Struct, UStruct* Super) { Struct->SuperStruct = Super; }
  // A class that adds variables behind its parent's memory (a Blueprint's generated class): an object of
  // MetaClass in the package named by PathName up to its last ".", named after the rest. Fatal for a path
  // that is taken or has no package part, and for a parent without a constructor.
  static UClass* CreateScriptClass(UClass* MetaClass, const TCHAR* PathName, UClass* Parent);
  // Appends Property to a script class's variables, aligned behind its memory so far; fatal once the class
  // has made an object or has a script child.
  static void AddScriptVariable(UClass* Class, FProperty* Property);
  static void SealLayout(UClass* Class) { Class->bLayoutSealed = true; }
  // How many type constructions are in progress. Making a class fetches its superclass inside the
  // counted section, so the nested Get() reaches RunPendingRegistrations while the depth is still
  // above zero.
  static int32& BootstrapDepth();
};

// Holds the one UClass of T in a function-local static and makes it on the first Get(). A root
// class names itself as Super, which leaves its superclass null.
template <typename T, typename Super>
struct TNativeClass {
  // Builds T in memory the caller provides, which must have T's size and alignment. For an
  // abstract T the body is empty, and Get() registers a null constructor instead.
  static void Construct(void* Memory) {
    if constexpr (!std::is_abstract_v<T>) ::new (Memory) T();
  }
  static UClass* Get(const TCHAR* CppName, const TCHAR* Package) {
    static UClass* Instance = nullptr;
    if (Instance == nullptr) {
      ++FReflectionAccess::BootstrapDepth();
      // Assigned before finishing, so that classes reached while finishing find this one.
      Instance = FReflectionAccess::CreateNativeClass(CppName, sizeof(T), alignof(T),
                                                      std::is_abstract_v<T> ? nullptr : &Construct);
      UClass* SuperClass = nullptr;
      // Recursion up the hierarchy: asking for a class first asks for its superclass, so
      // FinishNativeClass has a class to link to.
      if constexpr (!std::is_same_v<T, Super>) SuperClass = Super::StaticClass();
      FReflectionAccess::FinishNativeClass(Instance, SuperClass, Package);
      --FReflectionAccess::BootstrapDepth();
    }
    // Runs on every call, not just the first, and only after this class's depth count has been
    // given back. Callbacks may call StaticClass() on this type again, because Instance is already
    // set.
    RunPendingRegistrations();
    return Instance;
  }
};

// Type-erased operations of a struct, letting code that has only a UScriptStruct handle its values
// through void pointers. Dest must have T's alignment.
template <typename T>
struct TCppStructOps final : UScriptStruct::ICppStructOps {
  void Construct(void* Dest) const override { ::new (Dest) T(); }
  void Destruct(void* Dest) const override { static_cast<T*>(Dest)->~T(); }
  // Assigns rather than constructs, so Dest must already hold a live T; raw memory needs Construct
  // first.
  void Copy(void* Dest, const void* Src) const override { *static_cast<T*>(Dest) = *static_cast<const T*>(Src); }
};

// The traits from here on recognise a member's type and expose its parts to MakeProperty. They
// match exact types only: a const or reference type falls to the false case, which is why
// RegisterDeducedFunction strips both before asking.
template <typename T>
struct TIsTArray : std::false_type {};
template <typename E>
struct TIsTArray<TArray<E>> : std::true_type {
  using Element = E;
};
template <typename T>
struct TIsTSet : std::false_type {};
template <typename E>
struct TIsTSet<TSet<E>> : std::true_type {
  using Element = E;
};
template <typename T>
struct TIsTMap : std::false_type {};
template <typename K, typename V>
struct TIsTMap<TMap<K, V>> : std::true_type {
  using Key = K;
  using Value = V;
};
// The pointee of a raw pointer or TObjectPtr, and void for all else. It accepts a pointer to any
// type (int32* gives int32), so MakeProperty also checks that the target derives from UObject.
template <typename T>
struct TObjectTarget {
  using Type = void;
};
template <typename T>
struct TObjectTarget<T*> {
  using Type = T;
};
template <typename T>
struct TObjectTarget<TObjectPtr<T>> {
  using Type = T;
};
template <typename T>
struct TIsSubclassOf : std::false_type {};
template <typename T>
struct TIsSubclassOf<TSubclassOf<T>> : std::true_type {
  using Base = T;
};
template <typename T>
struct TIsWeakObjectPtr : std::false_type {};
template <typename T>
struct TIsWeakObjectPtr<TWeakObjectPtr<T>> : std::true_type {
  using Target = T;
};
template <typename T>
struct TIsEnumAsByte : std::false_type {};
template <typename E>
struct TIsEnumAsByte<TEnumAsByte<E>> : std::true_type {
  using Enum = E;
};
// A struct that carries its own StaticStruct(), such as one defined with IMPLEMENT_NOLVA_STRUCT.
template <typename T>
concept CHasStaticStruct = requires {
  { T::StaticStruct() } -> std::convertible_to<UScriptStruct*>;
};
// A struct described from outside through TBaseStructure, for types with no StaticStruct() member.
// MakeProperty prefers StaticStruct() when a type has both.
template <typename T>
concept CHasBaseStructure = requires {
  { TBaseStructure<T>::Get() } -> std::convertible_to<UScriptStruct*>;
};

template <typename P, typename T>
P* NewTypedProperty(FFieldVariant Owner, FName Name, EPropertyFlags Flags) {
  // P is the property class that code will see, while T is the C++ type that the implementation
  // stores and handles.
  return new TPropertyImpl<T, P>(P::StaticClass(), Owner, Name, Flags);
}

// The property the engine would choose for the C++ type M.
template <typename M>
FProperty* MakeProperty(FFieldVariant Owner, FName Name, EPropertyFlags Flags) {
  using O = typename TObjectTarget<M>::Type;
  if constexpr (std::is_same_v<M, bool>) {
    // A native bool owns its whole byte, hence the mask 0xFF and the true flag. BoolBitfield
    // passes a single bit and false instead.
    return new FBoolProperty(Owner, Name, Flags, 0xFF, true);
  } else if constexpr (std::is_same_v<M, int8>) {
    return NewTypedProperty<FInt8Property, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, int16>) {
    return NewTypedProperty<FInt16Property, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, int32>) {
    return NewTypedProperty<FIntProperty, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, int64>) {
    return NewTypedProperty<FInt64Property, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, uint8>) {
    return NewTypedProperty<FByteProperty, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, uint16>) {
    return NewTypedProperty<FUInt16Property, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, uint32>) {
    return NewTypedProperty<FUInt32Property, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, uint64>) {
    return NewTypedProperty<FUInt64Property, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, float>) {
    return NewTypedProperty<FFloatProperty, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, double>) {
    return NewTypedProperty<FDoubleProperty, M>(Owner, Name, Flags);
  } else if constexpr (std::is_enum_v<M>) {
    auto* Property = NewTypedProperty<FEnumProperty, M>(Owner, Name, Flags);
    // The enum's number is handled by a child property owned by this one: an enum class based on
    // uint8 gets an FByteProperty. The cast relies on the underlying type having a numeric
    // property.
    Property->UnderlyingProp = static_cast<FNumericProperty*>(
        MakeProperty<std::underlying_type_t<M>>(FFieldVariant(Property), FName(u"UnderlyingType"), CPF_None));
    Property->Enum = StaticEnum<M>();
    return Property;
  } else if constexpr (TIsEnumAsByte<M>::value) {
    // TEnumAsByte is reflected as a byte property that also knows its enum, not as an
    // FEnumProperty with a child.
    auto* Property = NewTypedProperty<FByteProperty, M>(Owner, Name, Flags);
    Property->Enum = StaticEnum<typename TIsEnumAsByte<M>::Enum>();
    return Property;
  } else if constexpr (std::is_same_v<M, FString>) {
    return NewTypedProperty<FStrProperty, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, FName>) {
    return NewTypedProperty<FNameProperty, M>(Owner, Name, Flags);
  } else if constexpr (std::is_same_v<M, FText>) {
    return NewTypedProperty<FTextProperty, M>(Owner, Name, Flags);
  } else if constexpr (TIsTArray<M>::value) {
    auto* Property = NewTypedProperty<FArrayProperty, M>(Owner, Name, Flags);
    // Recurses for the element type: TArray<FString> gives an array property whose Inner is an
    // FStrProperty. The caller's flags stay on the container, and the element gets CPF_None.
    Property->Inner = MakeProperty<typename TIsTArray<M>::Element>(FFieldVariant(Property), Name, CPF_None);
    return Property;
  } else if constexpr (TIsTSet<M>::value) {
    auto* Property = NewTypedProperty<FSetProperty, M>(Owner, Name, Flags);
    Property->ElementProp = MakeProperty<typename TIsTSet<M>::Element>(FFieldVariant(Property), Name, CPF_None);
    return Property;
  } else if constexpr (TIsTMap<M>::value) {
    using K = typename TIsTMap<M>::Key;
    using V = typename TIsTMap<M>::Value;
    auto* Property = NewTypedProperty<FMapProperty, M>(Owner, Name, Flags);
    Property->KeyProp = MakeProperty<K>(FFieldVariant(Property), FName(u"Key"), CPF_None);
    Property->ValueProp = MakeProperty<V>(FFieldVariant(Property), FName(u"Value"), CPF_None);
    // A real pair is measured, so padding is included. If the pair lays out a uint8 key followed
    // by an int32 value, ValueOffset is 4 and PairStride is 8. Both key and value must be
    // default-constructible.
    const TPair<K, V> Sample;
    Property->PairStride = sizeof(TPair<K, V>);
    Property->ValueOffset =
        static_cast<int32>(reinterpret_cast<const uint8*>(&Sample.Value) - reinterpret_cast<const uint8*>(&Sample));
    return Property;
  } else if constexpr (!std::is_void_v<O> && std::is_base_of_v<UClass, O>) {
    // Tested before the general object case because UClass is itself a UObject, so the next branch
    // would also accept it. A bare UClass* names no base class, so MetaClass is UObject.
    auto* Property = NewTypedProperty<FClassProperty, M>(Owner, Name, Flags);
    Property->PropertyClass = UClass::StaticClass();
    Property->MetaClass = UObject::StaticClass();
    return Property;
  } else if constexpr (!std::is_void_v<O> && std::is_base_of_v<UObject, O>) {
    auto* Property = NewTypedProperty<FObjectProperty, M>(Owner, Name, Flags);
    // Creates the target class if this is its first use. A class with a member pointing to its own
    // type works, since its instance is stored before its registration adds properties.
    Property->PropertyClass = O::StaticClass();
    return Property;
  } else if constexpr (TIsSubclassOf<M>::value) {
    auto* Property = NewTypedProperty<FClassProperty, M>(Owner, Name, Flags);
    Property->PropertyClass = UClass::StaticClass();
    // The template argument limits which classes the value may name: TSubclassOf<AActor> sets
    // MetaClass to AActor, while PropertyClass stays UClass because the value is a class.
    Property->MetaClass = TIsSubclassOf<M>::Base::StaticClass();
    return Property;
  } else if constexpr (TIsWeakObjectPtr<M>::value) {
    auto* Property = NewTypedProperty<FWeakObjectProperty, M>(Owner, Name, Flags);
    Property->PropertyClass = TIsWeakObjectPtr<M>::Target::StaticClass();
    return Property;
  } else if constexpr (std::is_base_of_v<FMulticastScriptDelegateTag, M>) {
    return NewTypedProperty<FMulticastInlineDelegateProperty, M>(Owner, Name, Flags);
  } else if constexpr (std::is_base_of_v<FScriptDelegateTag, M>) {
    return NewTypedProperty<FDelegateProperty, M>(Owner, Name, Flags);
  } else if constexpr (CHasStaticStruct<M> || CHasBaseStructure<M>) {
    auto* Property = NewTypedProperty<FStructProperty, M>(Owner, Name, Flags);
    if constexpr (CHasStaticStruct<M>) {
      Property->Struct = M::StaticStruct();
    } else {
      Property->Struct = TBaseStructure<M>::Get();
    }
    return Property;
  } else {
    // The condition depends on M, so it is checked only when an unsupported type reaches this
    // branch, and the build then stops there.
    static_assert(sizeof(M) == 0, "no engine property for this member type");
  }
}

// Adds the member of type M (a C array sets ArrayDim) at Offset of Struct.
template <typename M>
FProperty& AddMemberProperty(UStruct* Struct, const TCHAR* Name, int32 Offset, EPropertyFlags Flags,
                             const TCHAR* RepNotifyFunc) {
  FProperty* Property = nullptr;
  // A C array becomes one property of its element type with a count. int32[4] gives 16 / 4 = 4,
  // and int32[2][3] is flattened to 24 / 4 = 6 elements.
  if constexpr (std::is_array_v<M>) {
    Property = MakeProperty<std::remove_all_extents_t<M>>(FFieldVariant(Struct), FName(Name), Flags);
    Property->ArrayDim = static_cast<int32>(sizeof(M) / sizeof(std::remove_all_extents_t<M>));
  } else {
    Property = MakeProperty<M>(FFieldVariant(Struct), FName(Name), Flags);
  }
  // Offset and notify name are set before AddField, so the struct receives a property that is
  // already complete.
  FReflectionAccess::SetOffset(Property, Offset);
  if (RepNotifyFunc != nullptr) Property->RepNotifyFunc = FName(RepNotifyFunc);
  Struct->AddField(Property);
  return *Property;
}

// One parameter of an explicit function layout.
struct FParamSpec {
  // Points to a MakeProperty instantiation. That erases the C++ type, so parameters of different
  // types fit in one initializer list, and the property itself is made only when the function is
  // registered.
  FProperty* (*Make)(FFieldVariant Owner, FName Name, EPropertyFlags Flags);
  const TCHAR* Name;
  EPropertyFlags Flags;
};
template <typename T>
FParamSpec Param(const TCHAR* Name, EPropertyFlags Flags = CPF_None) {
  // CPF_Parm is always added, so callers pass only the extra flags, such as those for an output or
  // return value.
  return FParamSpec{&MakeProperty<T>, Name, Flags | CPF_Parm};
}

template <typename A>
EPropertyFlags ParameterFlags() {
  static_assert(!std::is_rvalue_reference_v<A>, "rvalue reference parameters are not reflected");
  EPropertyFlags Flags = CPF_Parm;
  // By value, int32 gets CPF_Parm alone. FString& adds the out and reference flags, and const
  // FString& adds CPF_ConstParm to those, so a const reference still carries CPF_OutParm.
  if constexpr (std::is_lvalue_reference_v<A>) {
    Flags |= CPF_OutParm | CPF_ReferenceParm;
    if constexpr (std::is_const_v<std::remove_reference_t<A>>) Flags |= CPF_ConstParm;
  }
  return Flags;
}

[[noreturn]] void FailParameterNames(const TCHAR* Function, int32 Expected, int32 Given);

// Builds the parameter properties of R(A...) and the thunk that calls Invoke(Object, Args...) with the
// values read from the parameter block.
template <typename R, typename... A, typename F>
UFunction* RegisterDeducedFunction(UClass* Class, const TCHAR* Name, std::initializer_list<const TCHAR*> ParamNames,
                                   EFunctionFlags Flags, F Invoke) {
  // Must come before the expansion below, which reads one name per parameter type without checking
  // for the end of the list.
  if (static_cast<int32>(ParamNames.size()) != static_cast<int32>(sizeof...(A)))
    FailParameterNames(Name, static_cast<int32>(sizeof...(A)), static_cast<int32>(ParamNames.size()));
  TArray<FProperty*> Parameters;
  // The comma fold runs left to right, so the first name goes with the first parameter type and so
  // on. The owner is empty because the function does not exist until CreateFunction makes it.
  const TCHAR* const* NextName = ParamNames.begin();
  ((Parameters.Add(MakeProperty<std::remove_cvref_t<A>>(FFieldVariant(), FName(*NextName++), ParameterFlags<A>()))),
   ...);
  if constexpr (!std::is_void_v<R>) {
    // Appended last, at index sizeof...(A), which is where the thunk looks for the return slot.
    Parameters.Add(MakeProperty<std::remove_cvref_t<R>>(FFieldVariant(), FName(u"ReturnValue"),
                                                        CPF_Parm | CPF_OutParm | CPF_ReturnParm));
  }
  // Captures the property pointers, not their offsets, because CreateFunction lays out the block
  // only after this lambda is made. Offsets are therefore read at each call, and the properties
  // must live as long as the thunk.
  UFunction::FNativeThunk Thunk = [Invoke, Parameters](UObject* Object, void* Parms) {
    uint8* Block = static_cast<uint8*>(Parms);
    // The index sequence pairs each type A with Parameters[I]. Arguments are passed as references
    // into the block, so what the function writes to a reference parameter is there for the caller
    // afterwards. The result is assigned, so the return slot, like each argument, must already
    // hold a constructed value.
    [&]<size_t... I>(std::index_sequence<I...>) {
      if constexpr (std::is_void_v<R>) {
        Invoke(Object, *reinterpret_cast<std::remove_cvref_t<A>*>(Block + Parameters[I]->GetOffset_ForInternal())...);
      } else {
        *reinterpret_cast<std::remove_cvref_t<R>*>(Block + Parameters[sizeof...(A)]->GetOffset_ForInternal()) = Invoke(
            Object, *reinterpret_cast<std::remove_cvref_t<A>*>(Block + Parameters[I]->GetOffset_ForInternal())...);
      }
    }
    (std::index_sequence_for<A...>{});
  };
  return FReflectionAccess::CreateFunction(Class, Name, Flags, Parameters, std::move(Thunk));
}

template <typename C>
class TClassBuilder {
 public:
  // Adds members to an existing class and holds nothing else, so it can be a temporary on the
  // stack of a registration callback.
  explicit TClassBuilder(UClass* InClass) : Class(InClass) {}
  UClass* GetClass() const { return Class; }

  template <typename M, typename Owner>
  FProperty& Property(const TCHAR* Name, M Owner::*Member, EPropertyFlags Flags = CPF_None,
                      const TCHAR* RepNotifyFunc = nullptr) {
    static_assert(std::is_base_of_v<Owner, C>, "the member belongs to another class");
    // The offset is measured on the live default object, so that object must be available before
    // any property is added.
    C* Default = static_cast<C*>(Class->GetDefaultObject());
    NOLVA_ENGINE_CHECK(Default != nullptr, "a class with properties needs a default object");
    // Distance in bytes from the start of the object to the member: with the object at 1000 and
    // the member at 1024, the offset is 24. The cast to Owner accounts for a base that does not
    // start at the object's address.
    const int32 Offset = static_cast<int32>(reinterpret_cast<uint8*>(&(static_cast<Owner*>(Default)->*Member)) -
                                            reinterpret_cast<uint8*>(Default));
    return AddMemberProperty<M>(Class, Name, Offset, Flags, RepNotifyFunc);
  }
  // A bit-field bool: Mask is the bit within the byte at ByteOffset.
  FBoolProperty& BoolBitfield(const TCHAR* Name, int32 ByteOffset, uint8 Mask, EPropertyFlags Flags = CPF_None) {
    // C++ has no pointer to a bit-field, so the caller gives the byte and bit directly: the second
    // bit of a byte is Mask 0x02.
    auto* Property = new FBoolProperty(FFieldVariant(Class), FName(Name), Flags, Mask, false);
    FReflectionAccess::SetOffset(Property, ByteOffset);
    Class->AddField(Property);
    return *Property;
  }

  template <typename R, typename Owner, typename... A>
  UFunction& Function(const TCHAR* Name, R (Owner::*Fn)(A...), std::initializer_list<const TCHAR*> ParamNames,
                      EFunctionFlags Flags = FUNC_None) {
    // Accepts a method declared in a base of C or in a class derived from it. The thunk casts the
    // object unchecked, so it must be called on an object that really is an Owner.
    static_assert(std::is_base_of_v<Owner, C> || std::is_base_of_v<C, Owner>);
    return *RegisterDeducedFunction<R, A...>(Class, Name, ParamNames, Flags, [Fn](UObject* Object, auto&... Args) -> R {
      return (static_cast<Owner*>(Object)->*Fn)(Args...);
    });
  }
  template <typename R, typename Owner, typename... A>
  UFunction& Function(const TCHAR* Name, R (Owner::*Fn)(A...) const, std::initializer_list<const TCHAR*> ParamNames,
                      EFunctionFlags Flags = FUNC_None) {
    // A pointer to a const method has its own type and needs this overload, which adds FUNC_Const
    // to the caller's flags so the constness is visible in reflection.
    return *RegisterDeducedFunction<R, A...>(
        Class, Name, ParamNames, Flags | FUNC_Const,
        [Fn](UObject* Object, auto&... Args) -> R { return (static_cast<const Owner*>(Object)->*Fn)(Args...); });
  }
  // A static function (Blueprint function libraries); the object is ignored.
  template <typename R, typename... A>
  UFunction& Function(const TCHAR* Name, R (*Fn)(A...), std::initializer_list<const TCHAR*> ParamNames,
                      EFunctionFlags Flags = FUNC_None) {
    // Adds FUNC_Static and drops the object argument, so the thunk never touches the object it is
    // given.
    return *RegisterDeducedFunction<R, A...>(Class, Name, ParamNames, Flags | FUNC_Static,
                                             [Fn](UObject*, auto&... Args) -> R { return Fn(Args...); });
  }
  // An explicit layout with its own thunk.
  UFunction& Function(const TCHAR* Name, std::initializer_list<FParamSpec> Params, UFunction::FNativeThunk Thunk,
                      EFunctionFlags Flags = FUNC_None) {
    TArray<FProperty*> Parameters;
    // Properties are made in list order with no owner yet. The thunk receives the raw parameter
    // block and must find its values there by itself, since nothing is unpacked for it.
    for (const FParamSpec& Spec : Params) Parameters.Add(Spec.Make(FFieldVariant(), FName(Spec.Name), Spec.Flags));
    return *FReflectionAccess::CreateFunction(Class, Name, Flags, Parameters, std::move(Thunk));
  }

 private:
  UClass* Class;
};

// The struct counterpart of TClassBuilder. It has properties but no functions, and passes no
// notify name.
template <typename S>
class TStructBuilder {
 public:
  explicit TStructBuilder(UScriptStruct* InStruct) : Struct(InStruct) {}
  template <typename M, typename Owner>
  FProperty& Property(const TCHAR* Name, M Owner::*Member, EPropertyFlags Flags = CPF_None) {
    // A struct has no default object to measure, so a value-initialised S stands in, and S must be
    // default-constructible. It is built once per combination of member and owner type.
    static const S Default{};
    const int32 Offset =
        static_cast<int32>(reinterpret_cast<const uint8*>(&(static_cast<const Owner&>(Default).*Member)) -
                           reinterpret_cast<const uint8*>(&Default));
    return AddMemberProperty<M>(Struct, Name, Offset, Flags, nullptr);
  }

 private:
  UScriptStruct* Struct;
};

// Works like TNativeClass::Get, but in one step: there is no superclass to fetch, so creation
// needs no separate finish.
template <typename S>
UScriptStruct* GetNativeStruct(const TCHAR* CppName, const TCHAR* Package) {
  static UScriptStruct* Instance = nullptr;
  if (Instance == nullptr) {
    // Static because only its address is handed over, and the UScriptStruct may use it for as long
    // as it exists.
    static const TCppStructOps<S> Ops;
    ++FReflectionAccess::BootstrapDepth();
    Instance = FReflectionAccess::CreateNativeStruct(CppName, Package, sizeof(S), alignof(S), &Ops);
    --FReflectionAccess::BootstrapDepth();
  }
  // Outside the counted section and after Instance is set, so the struct's own builder callback
  // can call StaticStruct() and get this instance.
  RunPendingRegistrations();
  return Instance;
}

}  // namespace nolva::platform::engine

// Defines Class::StaticClass() and queues the builder lambda (optional) that adds properties and functions.
#define IMPLEMENT_NOLVA_CLASS(Class, SuperClass, PackageName, ...)                                           \
  UClass* Class::StaticClass() {                                                                             \
    return ::nolva::platform::engine::TNativeClass<Class, SuperClass>::Get(TEXT(#Class), TEXT(PackageName)); \
  }                                                                                                          \
  static ::nolva::platform::engine::FRegistration NolvaClassRegistration_##Class([] {                        \
    [[maybe_unused]] ::nolva::platform::engine::TClassBuilder<Class> Builder(Class::StaticClass());          \
    __VA_OPT__((__VA_ARGS__)(Builder);)                                                                      \
  });

// Struct is pasted into a variable name, so it must be a plain identifier without a namespace
// qualifier. The optional last argument is a callable taking the builder by reference; it is
// variadic so that commas inside a lambda do not split it.
#define IMPLEMENT_NOLVA_STRUCT(Struct, PackageName, ...)                                                \
  UScriptStruct* Struct::StaticStruct() {                                                               \
    return ::nolva::platform::engine::GetNativeStruct<Struct>(TEXT(#Struct), TEXT(PackageName));        \
  }                                                                                                     \
  static ::nolva::platform::engine::FRegistration NolvaStructRegistration_##Struct([] {                 \
    [[maybe_unused]] ::nolva::platform::engine::TStructBuilder<Struct> Builder(Struct::StaticStruct()); \
    __VA_OPT__((__VA_ARGS__)(Builder);)                                                                 \
  });

// The entries are a braced list, whose commas pass through the variadic part. The static makes
// CreateEnum run once, whether the queued registration or a MakeProperty for a member of this type
// asks first. The registration only forces creation, as there is no builder to run.
#define IMPLEMENT_NOLVA_ENUM(Enum, PackageName, ...)                                                           \
  template <>                                                                                                  \
  UEnum* StaticEnum<Enum>() {                                                                                  \
    static UEnum* Instance =                                                                                   \
        ::nolva::platform::engine::FReflectionAccess::CreateEnum(TEXT(#Enum), TEXT(PackageName), __VA_ARGS__); \
    return Instance;                                                                                           \
  }                                                                                                            \
  static ::nolva::platform::engine::FRegistration NolvaEnumRegistration_##Enum([] { (void)StaticEnum<Enum>(); });
