// Field classes, property value operations and the collector's walk through property values.
#include "UObject/UnrealType.h"

#include "Misc/AssertionMacros.h"

// The instance is a function-local static, so it is built on first use, and evaluating Super first
// builds its base. This makes the order of static initialization irrelevant. Bits must be distinct
// and below 64, because the mask is a uint64.
#define NOLVA_DEFINE_FIELD_CLASS(Class, Name, Bit, Super)               \
  FFieldClass* Class::StaticClass() {                                   \
    static FFieldClass Instance(TEXT(Name), uint64{1} << (Bit), Super); \
    return &Instance;                                                   \
  }

// Each entry names its direct base, so the chain leads back to FField. Bit 5, for example, gives
// FIntProperty the mask 32.
NOLVA_DEFINE_FIELD_CLASS(FField, "Field", 0, nullptr)
NOLVA_DEFINE_FIELD_CLASS(FProperty, "Property", 1, FField::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FNumericProperty, "NumericProperty", 2, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FInt8Property, "Int8Property", 3, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FInt16Property, "Int16Property", 4, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FIntProperty, "IntProperty", 5, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FInt64Property, "Int64Property", 6, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FUInt16Property, "UInt16Property", 7, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FUInt32Property, "UInt32Property", 8, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FUInt64Property, "UInt64Property", 9, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FFloatProperty, "FloatProperty", 10, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FDoubleProperty, "DoubleProperty", 11, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FByteProperty, "ByteProperty", 12, FNumericProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FBoolProperty, "BoolProperty", 13, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FEnumProperty, "EnumProperty", 14, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FStrProperty, "StrProperty", 15, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FNameProperty, "NameProperty", 16, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FTextProperty, "TextProperty", 17, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FObjectPropertyBase, "ObjectPropertyBase", 18, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FObjectProperty, "ObjectProperty", 19, FObjectPropertyBase::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FClassProperty, "ClassProperty", 20, FObjectProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FWeakObjectProperty, "WeakObjectProperty", 21, FObjectPropertyBase::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FStructProperty, "StructProperty", 22, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FArrayProperty, "ArrayProperty", 23, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FSetProperty, "SetProperty", 24, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FMapProperty, "MapProperty", 25, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FDelegateProperty, "DelegateProperty", 26, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FMulticastDelegateProperty, "MulticastDelegateProperty", 27, FProperty::StaticClass())
NOLVA_DEFINE_FIELD_CLASS(FMulticastInlineDelegateProperty, "MulticastInlineDelegateProperty", 28,
                         FMulticastDelegateProperty::StaticClass())

namespace {

// The layout every TArray<E> shares: {Data, Num, Max}; TSet and TMap begin with their dense element array.
struct FScriptArrayView {
  uint8* Data;
  int32 Num;
  int32 Max;
};
// Compares the size only; the order of the members has to be kept in step with TArray by hand.
static_assert(sizeof(FScriptArrayView) == sizeof(TArray<int32>));

// Calls the element property on each of the Num elements. ElementOffset selects a part within the
// stride: with stride 24 and offset 8, element 2 is visited at byte 2 * 24 + 8 = 56. An empty
// container never touches Data.
void VisitElements(void* Value, int32 Stride, const FProperty* Element, int32 ElementOffset,
                   const nolva::platform::engine::FReferenceVisitor& Visitor) {
  const auto* View = static_cast<const FScriptArrayView*>(Value);
  for (int32 I = 0; I < View->Num; ++I) Element->VisitReferences(View->Data + I * Stride + ElementOffset, Visitor);
}

}  // namespace

FField::FField(FFieldClass* InClass, FFieldVariant InOwner, FName InName)
    : ClassPrivate(InClass), Owner(InOwner), NamePrivate(InName) {}

// An owner is either a struct or another field. A property nested in another one climbs through
// its owners until it meets a struct, and gives null if there is none.
UStruct* FField::GetOwnerStruct() const {
  if (Owner.Struct != nullptr) return Owner.Struct;
  return Owner.Field != nullptr ? Owner.Field->GetOwnerStruct() : nullptr;
}

// A parameter belongs to a function, so the class is found one step further out. Fields of any
// other kind of struct have no owner class.
UClass* FField::GetOwnerClass() const {
  UStruct* Struct = GetOwnerStruct();
  if (Struct == nullptr) return nullptr;
  if (Struct->IsA(UClass::StaticClass())) return static_cast<UClass*>(Struct);
  if (Struct->IsA(UFunction::StaticClass())) return static_cast<UFunction*>(Struct)->GetOuterUClass();
  return nullptr;
}

FProperty::FProperty(FFieldClass* InClass, FFieldVariant InOwner, FName InName, EPropertyFlags InFlags)
    : FField(InClass, InOwner, InName), PropertyFlags(InFlags) {}

// A fixed-size array is one property with ArrayDim elements: with ArrayDim 3 and ElementSize 4 the
// offsets are 0, 4 and 8. Dest is the start of the value, not of its container.
void FProperty::InitializeValue(void* Dest) const {
  for (int32 I = 0; I < ArrayDim; ++I) InitializeValueImpl(static_cast<uint8*>(Dest) + I * ElementSize);
}

void FProperty::DestroyValue(void* Dest) const {
  for (int32 I = 0; I < ArrayDim; ++I) DestroyValueImpl(static_cast<uint8*>(Dest) + I * ElementSize);
}

// Both sides must hold ArrayDim constructed elements. They are copied one by one through the
// type's own copy, so a value that owns memory is not duplicated bytewise.
void FProperty::CopyCompleteValue(void* Dest, const void* Src) const {
  for (int32 I = 0; I < ArrayDim; ++I)
    CopyValueImpl(static_cast<uint8*>(Dest) + I * ElementSize, static_cast<const uint8*>(Src) + I * ElementSize);
}

// The default for types that hold no object pointers: the collector finds nothing to follow or
// clear in them.
void FProperty::VisitReferences(void*, const nolva::platform::engine::FReferenceVisitor&) const {}

FBoolProperty::FBoolProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, uint8 InByteMask,
                             bool bInNative)
    : FProperty(StaticClass(), InOwner, InName, InFlags), ByteMask(InByteMask), bNative(bInNative) {
  ElementSize = 1;
  MinAlignment = 1;
  // Only a native bool is tagged with the C++ type bool; a bit within a shared byte cannot be
  // addressed as one.
  if (bNative) CppType = nolva::platform::engine::CppTypeId<bool>();
}

// The masked form leaves the neighbouring bits alone: with byte 0101 and mask 0010, true gives
// 0111 and false gives 0101 again.
void FBoolProperty::SetPropertyValue(void* Address, bool bValue) const {
  uint8* Byte = static_cast<uint8*>(Address);
  // A C++ bool holds only 0 or 1: any other byte read through a bool is undefined.
  if (bNative) {
    *Byte = bValue ? 1 : 0;
    return;
  }
  *Byte = static_cast<uint8>(bValue ? (*Byte | ByteMask) : (*Byte & ~ByteMask));
}

// A container property owns the properties that describe its contents, so they must not be deleted
// or shared elsewhere.
FEnumProperty::~FEnumProperty() { delete UnderlyingProp; }
FArrayProperty::~FArrayProperty() { delete Inner; }
FSetProperty::~FSetProperty() { delete ElementProp; }
FMapProperty::~FMapProperty() {
  delete KeyProp;
  delete ValueProp;
}

UObject* FObjectPropertyBase::GetObjectPropertyValue(const void* Address) const {
  return *static_cast<UObject* const*>(Address);
}

// Null is accepted, and a property without a PropertyClass takes any object. A value of the wrong
// class is fatal before anything is written, so the slot keeps its old value.
void FObjectPropertyBase::SetObjectPropertyValue(void* Address, UObject* Value) const {
  if (Value != nullptr && PropertyClass != nullptr && !Value->IsA(PropertyClass))
    LowLevelFatalError(TEXT("%s cannot hold a %s"), *GetName(), *Value->GetClass()->GetName());
  *static_cast<UObject**>(Address) = Value;
}

// Hands over the slot by reference: the marking pass of the collector reads it, and the clearing
// pass writes null into it.
void FObjectProperty::VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const {
  Visitor(*static_cast<UObject**>(Value));
}

// The memory holds a weak pointer, not a raw one, so the base version would misread it. A target
// that is gone gives null.
UObject* FWeakObjectProperty::GetObjectPropertyValue(const void* Address) const {
  return static_cast<const FWeakObjectPtr*>(Address)->Get();
}

// Assigns through FWeakObjectPtr to keep the stored form that the getter expects; writing a raw
// pointer would corrupt it.
void FWeakObjectProperty::SetObjectPropertyValue(void* Address, UObject* Value) const {
  *static_cast<FWeakObjectPtr*>(Address) = Value;
}

// The struct's members are offset from Value, the start of the struct. Members that are structs or
// containers recurse through their own VisitReferences.
void FStructProperty::VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const {
  for (TFieldIterator<FProperty> It(Struct); It; ++It)
    for (int32 I = 0; I < It->ArrayDim; ++I) It->VisitReferences(It->ContainerPtrToValuePtr(Value, I), Visitor);
}

void FArrayProperty::VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const {
  VisitElements(Value, Inner->ElementSize, Inner, 0, Visitor);
}

// The dense element array at the start of the set is enough here, so the elements are reached
// without using the hash.
void FSetProperty::VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const {
  VisitElements(Value, ElementProp->ElementSize, ElementProp, 0, Visitor);
}

// Keys and values share one array of pairs, so it is walked twice with the same stride: keys at
// offset 0, values at ValueOffset.
void FMapProperty::VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const {
  VisitElements(Value, PairStride, KeyProp, 0, Visitor);
  VisitElements(Value, PairStride, ValueProp, ValueOffset, Visitor);
}
