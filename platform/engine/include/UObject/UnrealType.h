// Fields and properties: FField/FProperty with the engine's property classes, their typed value access, and
// TFieldIterator. Properties are made from C++ member types by the builder (nolva/platform/engine/Reflection.h),
// which supplies each one's value operations; CastField tests cast flags, so subclasses count.
#pragma once

#include <new>
#include <type_traits>

#include "Internationalization/Text.h"
#include "UObject/Class.h"
#include "UObject/WeakObjectPtrTemplates.h"

// Describes the fields of reflected structs at run time and reads or writes their values in raw
// memory. Each field points to an FFieldClass whose bit mask decides what CastField accepts.
// TPropertyImpl completes an abstract property class with the size, alignment, type id and
// lifetime operations of a C++ type, while the typed classes add access by value. Fields form a
// list through Next, which TFieldIterator walks from a struct up through its supers. Access by
// container adds the property's offset to the container's address, so the offset must be set
// first.
class FFieldClass {
 public:
  // The super's mask is copied here, so the super must be constructed first. An own flag of 0x8
  // under a super whose mask is 0x3 gives 0xB, and a test for either of the super's bits then
  // succeeds on this class too.
  FFieldClass(const TCHAR* InName, uint64 InOwnFlag, FFieldClass* InSuper)
      : Name(InName),
        OwnFlag(InOwnFlag),
        CastFlags(InOwnFlag | (InSuper != nullptr ? InSuper->CastFlags : 0)),
        Super(InSuper) {}
  // The one bit that marks this class in the cast flags of itself and its subclasses.
  uint64 GetOwnFlag() const { return OwnFlag; }
  FName GetFName() const { return Name; }
  FString GetName() const { return Name.ToString(); }
  uint64 GetCastFlags() const { return CastFlags; }
  // One shared bit is enough, so a mask of two own flags asks whether the field is either kind.
  bool HasAnyCastFlags(uint64 Flags) const { return (CastFlags & Flags) != 0; }
  FFieldClass* GetSuperClass() const { return Super; }

 private:
  FName Name;
  uint64 OwnFlag;
  uint64 CastFlags;
  FFieldClass* Super;
};

// The cast flag is the class's own bit, not its accumulated mask. With the mask, siblings 0x3 and
// 0x5 would match each other through the base bit 0x1 they share.
#define NOLVA_DECLARE_FIELD_CLASS()  \
 public:                             \
  static FFieldClass* StaticClass(); \
  static uint64 StaticClassCastFlags() { return StaticClass()->GetOwnFlag(); }

// An owner is a struct (class, struct, function) or, for container inner properties, another field.
struct FFieldVariant {
  FFieldVariant() = default;
  // The owner constructors are implicit, so a struct or field pointer can be passed directly as an
  // owner. They fill one pointer and leave the other null, which is how a reader tells the two
  // kinds apart.
  FFieldVariant(UStruct* InStruct) : Struct(InStruct) {}
  FFieldVariant(FField* InField) : Field(InField) {}
  UStruct* Struct = nullptr;
  FField* Field = nullptr;
};

namespace nolva::platform::engine {
// Each instantiation has its own static, so its address identifies T. Compare the returned
// pointers and not what they point to. The match is exact: int32 and int64 give different ids,
// even where a conversion exists.
template <typename T>
const void* CppTypeId() {
  static const char Id = 0;
  return &Id;
}
// Called with each object reference slot; may set it to null.
using FReferenceVisitor = TFunction<void(UObject*& Slot)>;
}  // namespace nolva::platform::engine

// A field has one identity: list links and inner properties point at this very object, so copying
// is deleted. The virtual destructor lets an owner holding only an FField pointer delete any kind
// of field.
class FField {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  FField(FFieldClass* InClass, FFieldVariant InOwner, FName InName);
  virtual ~FField() = default;
  FField(const FField&) = delete;
  FField& operator=(const FField&) = delete;

  FFieldClass* GetClass() const { return ClassPrivate; }
  FName GetFName() const { return NamePrivate; }
  FString GetName() const { return NamePrivate.ToString(); }
  FFieldVariant GetOwnerVariant() const { return Owner; }
  UStruct* GetOwnerStruct() const;
  // The declaring class; for a parameter the function's class; null for struct members.
  UClass* GetOwnerClass() const;
  bool IsA(const FFieldClass* Class) const { return ClassPrivate->HasAnyCastFlags(Class->GetOwnFlag()); }

  // Links the fields of one struct only and is null at the last one. Reaching inherited fields
  // takes a move to the super struct, which TFieldIterator does.
  FField* Next = nullptr;

 private:
  friend class nolva::platform::engine::FReflectionAccess;
  FFieldClass* ClassPrivate;
  FFieldVariant Owner;
  FName NamePrivate;
};

// Null in gives null out, so the result of a failed search can be passed straight in. The flag
// test is what makes the static_cast valid. T must declare its own field class: a type that only
// inherits one is tested against its parent's bit, and would then accept the parent's other
// subclasses as well.
template <typename T>
T* CastField(FField* Field) {
  return Field != nullptr && Field->GetClass()->HasAnyCastFlags(T::StaticClassCastFlags()) ? static_cast<T*>(Field)
                                                                                           : nullptr;
}
template <typename T>
const T* CastField(const FField* Field) {
  return CastField<T>(const_cast<FField*>(Field));
}
// A null field fails the check too, so use CastField where a field may be absent.
template <typename T>
T* CastFieldChecked(FField* Field) {
  T* Result = CastField<T>(Field);
  NOLVA_ENGINE_CHECK(Result != nullptr, "CastFieldChecked to a field class the field is not");
  return Result;
}

class FProperty : public FField {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  FProperty(FFieldClass* InClass, FFieldVariant InOwner, FName InName, EPropertyFlags InFlags);

  int32 ArrayDim = 1;
  // Stays 0 until TPropertyImpl or the concrete class sets it. It is the stride between elements
  // of a fixed C array as well as the size of one value.
  int32 ElementSize = 0;
  EPropertyFlags PropertyFlags = CPF_None;
  FName RepNotifyFunc;

  int32 GetOffset_ForInternal() const { return Offset_Internal; }
  void SetOffset_Internal(int32 Offset) { Offset_Internal = Offset; }
  // Four int32 elements give 4 * 4 = 16 bytes. For a container property this counts the container
  // object itself, not the elements it has allocated.
  int32 GetSize() const { return ArrayDim * ElementSize; }
  int32 GetMinAlignment() const { return MinAlignment; }
  bool HasAnyPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) != CPF_None; }
  // With an empty mask this is true while HasAnyPropertyFlags is false.
  bool HasAllPropertyFlags(EPropertyFlags Flags) const { return (PropertyFlags & Flags) == Flags; }
  void SetPropertyFlags(EPropertyFlags Flags) { PropertyFlags |= Flags; }
  // The C++ type the property was made from, to check call signatures.
  const void* GetCppTypeId() const { return CppType; }

  // Container must be the address the offset was measured from, since a void pointer gets no
  // base-class adjustment. With offset 16 and element size 4, index 2 gives Container + 24.
  // Neither a null container nor an index outside 0 to ArrayDim - 1 is caught.
  template <typename T = void>
  T* ContainerPtrToValuePtr(void* Container, int32 ArrayIndex = 0) const {
    return reinterpret_cast<T*>(static_cast<uint8*>(Container) + Offset_Internal + ArrayIndex * ElementSize);
  }
  template <typename T = void>
  const T* ContainerPtrToValuePtr(const void* Container, int32 ArrayIndex = 0) const {
    return reinterpret_cast<const T*>(static_cast<const uint8*>(Container) + Offset_Internal +
                                      ArrayIndex * ElementSize);
  }

  // Value operations on ArrayDim elements at Dest.
  void InitializeValue(void* Dest) const;
  void DestroyValue(void* Dest) const;
  void CopyCompleteValue(void* Dest, const void* Src) const;
  // Copies one element whatever ArrayDim is. With ArrayDim 4, the other three elements keep their
  // old values, so whole members need CopyCompleteValue.
  void CopySingleValue(void* Dest, const void* Src) const { CopyValueImpl(Dest, Src); }
  void InitializeValue_InContainer(void* Container) const { InitializeValue(ContainerPtrToValuePtr(Container)); }
  void DestroyValue_InContainer(void* Container) const { DestroyValue(ContainerPtrToValuePtr(Container)); }
  void CopyCompleteValue_InContainer(void* Dest, const void* Src) const {
    CopyCompleteValue(ContainerPtrToValuePtr(Dest), ContainerPtrToValuePtr(Src));
  }
  // Visits the object references in one element at Value (for the collector).
  virtual void VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const;

 protected:
  friend class nolva::platform::engine::FReflectionAccess;
  // These work on one element at the given address, without adding the offset or looping over
  // ArrayDim.
  virtual void InitializeValueImpl(void* Dest) const = 0;
  virtual void DestroyValueImpl(void* Dest) const = 0;
  virtual void CopyValueImpl(void* Dest, const void* Src) const = 0;

  int32 Offset_Internal = 0;
  int32 MinAlignment = 1;
  const void* CppType = nullptr;
};

// The value operations of a property made from the C++ type T.
template <typename T, typename Base>
class TPropertyImpl final : public Base {
 public:
  // The base constructor runs first with the forwarded arguments, then the body replaces the
  // defaults of 0, 1 and null. For int32 the size and alignment both become 4. T must have the
  // same layout as the value type Base reads, because Base's typed accessors cast the same address
  // to that type.
  template <typename... A>
  explicit TPropertyImpl(A&&... Args) : Base(std::forward<A>(Args)...) {
    this->ElementSize = sizeof(T);
    this->MinAlignment = alignof(T);
    this->CppType = nolva::platform::engine::CppTypeId<T>();
  }

 protected:
  // Constructs in raw memory, and the empty parentheses make plain numbers and pointers start at
  // zero. Calling it on a live value would skip that value's destructor and leak whatever it owns.
  void InitializeValueImpl(void* Dest) const override { ::new (Dest) T(); }
  void DestroyValueImpl(void* Dest) const override { static_cast<T*>(Dest)->~T(); }
  // This is an assignment, so Dest must already hold a constructed value; raw memory has to go
  // through InitializeValueImpl first.
  void CopyValueImpl(void* Dest, const void* Src) const override {
    *static_cast<T*>(Dest) = *static_cast<const T*>(Src);
  }
};

// Typed access shared by the property classes of one C++ type.
template <typename T, typename Base>
class TProperty : public Base {
 public:
  using TCppType = T;
  using Base::Base;
  // Takes the address of the value itself, not of its container, and trusts that a T lives there.
  // The reference is good only as long as that storage, whereas GetPropertyValue_InContainer
  // returns a copy.
  static const T& GetPropertyValue(const void* Address) { return *static_cast<const T*>(Address); }
  // Assigns over a live value, so for strings and other owning types the address must not be
  // uninitialised memory.
  static void SetPropertyValue(void* Address, const T& Value) { *static_cast<T*>(Address) = Value; }
  static T* GetPropertyValuePtr(void* Address) { return static_cast<T*>(Address); }
  T GetPropertyValue_InContainer(const void* Container, int32 ArrayIndex = 0) const {
    return GetPropertyValue(this->template ContainerPtrToValuePtr<void>(Container, ArrayIndex));
  }
  void SetPropertyValue_InContainer(void* Container, const T& Value, int32 ArrayIndex = 0) const {
    SetPropertyValue(this->template ContainerPtrToValuePtr<void>(Container, ArrayIndex), Value);
  }
  T* GetPropertyValuePtr_InContainer(void* Container, int32 ArrayIndex = 0) const {
    return this->template ContainerPtrToValuePtr<T>(Container, ArrayIndex);
  }
};

// Lets a caller read or write a number without knowing its width, converting through the widest
// type of each kind.
class FNumericProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  virtual bool IsFloatingPoint() const = 0;
  virtual bool IsInteger() const = 0;
  // Null means a plain number. FByteProperty overrides this to return its enum.
  virtual UEnum* GetIntPropertyEnum() const { return nullptr; }
  virtual int64 GetSignedIntPropertyValue(const void* Address) const = 0;
  virtual uint64 GetUnsignedIntPropertyValue(const void* Address) const = 0;
  virtual double GetFloatingPointPropertyValue(const void* Address) const = 0;
  // A plain int argument matches this overload and the unsigned one equally well and will not
  // compile, so cast to int64 or uint64 at the call.
  virtual void SetIntPropertyValue(void* Address, int64 Value) const = 0;
  virtual void SetIntPropertyValue(void* Address, uint64 Value) const = 0;
  virtual void SetFloatingPointPropertyValue(void* Address, double Value) const = 0;
};

// Numbers touch exactly their own width.
template <typename T>
class TProperty_Numeric : public TProperty<T, FNumericProperty> {
 public:
  using TProperty<T, FNumericProperty>::TProperty;
  bool IsFloatingPoint() const override { return std::is_floating_point_v<T>; }
  bool IsInteger() const override { return std::is_integral_v<T>; }
  int64 GetSignedIntPropertyValue(const void* A) const override {
    return static_cast<int64>(*static_cast<const T*>(A));
  }
  // A negative value wraps: an int8 of -1 reads as 18446744073709551615 here, but as -1 through
  // the signed getter.
  uint64 GetUnsignedIntPropertyValue(const void* A) const override {
    return static_cast<uint64>(*static_cast<const T*>(A));
  }
  // A double holds integers exactly only up to 2^53, so larger 64-bit values may come back
  // rounded.
  double GetFloatingPointPropertyValue(const void* A) const override {
    return static_cast<double>(*static_cast<const T*>(A));
  }
  // Narrowing keeps the low bits without any range check: 300 written to a uint8 is stored as 44.
  void SetIntPropertyValue(void* A, int64 V) const override { *static_cast<T*>(A) = static_cast<T>(V); }
  void SetIntPropertyValue(void* A, uint64 V) const override { *static_cast<T*>(A) = static_cast<T>(V); }
  // For an integer T the fraction is cut off, so 2.9 becomes 2. The caller must keep the truncated
  // value within T's range, because the conversion is undefined outside it.
  void SetFloatingPointPropertyValue(void* A, double V) const override { *static_cast<T*>(A) = static_cast<T>(V); }
};

// Each named class gets its own cast bit. TProperty_Numeric has none, so cast to the named class
// for one width or to FNumericProperty for any number.
#define NOLVA_NUMERIC_PROPERTY(Class, Type)           \
  class Class : public TProperty_Numeric<Type> {      \
    NOLVA_DECLARE_FIELD_CLASS()                       \
   public:                                            \
    using TProperty_Numeric<Type>::TProperty_Numeric; \
  };
NOLVA_NUMERIC_PROPERTY(FInt8Property, int8)
NOLVA_NUMERIC_PROPERTY(FInt16Property, int16)
NOLVA_NUMERIC_PROPERTY(FIntProperty, int32)
NOLVA_NUMERIC_PROPERTY(FInt64Property, int64)
NOLVA_NUMERIC_PROPERTY(FUInt16Property, uint16)
NOLVA_NUMERIC_PROPERTY(FUInt32Property, uint32)
NOLVA_NUMERIC_PROPERTY(FUInt64Property, uint64)
NOLVA_NUMERIC_PROPERTY(FFloatProperty, float)
NOLVA_NUMERIC_PROPERTY(FDoubleProperty, double)
#undef NOLVA_NUMERIC_PROPERTY

class FByteProperty : public TProperty_Numeric<uint8> {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using TProperty_Numeric<uint8>::TProperty_Numeric;
  UEnum* GetIntPropertyEnum() const override { return Enum; }
  // Set for a TEnumAsByte member.
  UEnum* Enum = nullptr;
};

// A native bool (mask 0xff: any nonzero byte reads true; written as 0 or 1) or one bit of a bit-field, of which
// only that bit is read or written.
class FBoolProperty final : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  FBoolProperty(FFieldVariant InOwner, FName InName, EPropertyFlags InFlags, uint8 InByteMask, bool bInNative);
  bool IsNativeBool() const { return bNative; }
  uint8 GetByteMask() const { return ByteMask; }
  // Address is the byte that holds the bit. With mask 0x04, a byte of 0x0C gives 0x04 and reads
  // true, while 0x08 gives 0 and reads false.
  bool GetPropertyValue(const void* Address) const { return (*static_cast<const uint8*>(Address) & ByteMask) != 0; }
  void SetPropertyValue(void* Address, bool bValue) const;
  bool GetPropertyValue_InContainer(const void* Container, int32 ArrayIndex = 0) const {
    return GetPropertyValue(ContainerPtrToValuePtr(Container, ArrayIndex));
  }
  void SetPropertyValue_InContainer(void* Container, bool bValue, int32 ArrayIndex = 0) const {
    SetPropertyValue(ContainerPtrToValuePtr(Container, ArrayIndex), bValue);
  }

 protected:
  // Clearing through SetPropertyValue leaves the other bits of a shared byte alone, so bit-field
  // neighbours can be initialised in any order without undoing each other.
  void InitializeValueImpl(void* Dest) const override { SetPropertyValue(Dest, false); }
  void DestroyValueImpl(void*) const override {}
  // Goes through bool instead of copying the byte, so neighbouring bits in Dest survive and a
  // native source byte of 2 arrives as 1. Both sides are read with this property's mask.
  void CopyValueImpl(void* Dest, const void* Src) const override { SetPropertyValue(Dest, GetPropertyValue(Src)); }

 private:
  uint8 ByteMask;
  bool bNative;
};

// Not an FNumericProperty, so code that handles numbers must go through the underlying property,
// passing it the address of this value. Enum then turns the number into a name.
class FEnumProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  ~FEnumProperty() override;
  FNumericProperty* GetUnderlyingProperty() const { return UnderlyingProp; }
  UEnum* GetEnum() const { return Enum; }
  FNumericProperty* UnderlyingProp = nullptr;
  UEnum* Enum = nullptr;
};

class FStrProperty : public TProperty<FString, FProperty> {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using TProperty::TProperty;
};
class FNameProperty : public TProperty<FName, FProperty> {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using TProperty::TProperty;
};
class FTextProperty : public TProperty<FText, FProperty> {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using TProperty::TProperty;
};

class FObjectPropertyBase : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  UClass* PropertyClass = nullptr;
  // Virtual because subclasses store the reference differently: a weak slot does not hold a plain
  // object pointer. Code that works through this base can read both kinds.
  virtual UObject* GetObjectPropertyValue(const void* Address) const;
  virtual void SetObjectPropertyValue(void* Address, UObject* Value) const;
  UObject* GetObjectPropertyValue_InContainer(const void* Container, int32 ArrayIndex = 0) const {
    return GetObjectPropertyValue(ContainerPtrToValuePtr(Container, ArrayIndex));
  }
};

// Strong references: the collector follows them and nulls them when their object is destroyed.
class FObjectProperty : public FObjectPropertyBase {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FObjectPropertyBase::FObjectPropertyBase;
  void VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const override;
};

// The stored value is itself an object, a UClass, so the reference visiting of FObjectProperty
// applies to it.
class FClassProperty : public FObjectProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FObjectProperty::FObjectProperty;
  UClass* MetaClass = nullptr;
};

// Sits beside FObjectProperty, not under it. A cast to FObjectProperty therefore passes over weak
// members, and the override that reports strong references does not apply to them.
class FWeakObjectProperty : public FObjectPropertyBase {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FObjectPropertyBase::FObjectPropertyBase;
  UObject* GetObjectPropertyValue(const void* Address) const override;
  void SetObjectPropertyValue(void* Address, UObject* Value) const override;
};

class FStructProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  // Describes the members inside the value, whose offsets count from the start of that value. A
  // member at 8 in a struct property at 32 lies at 40 in the outer container.
  UScriptStruct* Struct = nullptr;
  void VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const override;
};

// The value is the TArray<E> itself at its offset.
class FArrayProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  ~FArrayProperty() override;
  // Describes one element. This property's ElementSize covers the array object alone, so stepping
  // between elements uses Inner's ElementSize.
  FProperty* Inner = nullptr;
  void VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const override;
};

class FSetProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  ~FSetProperty() override;
  FProperty* ElementProp = nullptr;
  void VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const override;
};

class FMapProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  ~FMapProperty() override;
  FProperty* KeyProp = nullptr;
  FProperty* ValueProp = nullptr;
  // The layout of one pair in the map's dense pair array.
  int32 PairStride = 0;
  // Keys start each pair, so only the value needs an offset. With a one-byte key and a value of
  // four bytes aligned to four, the offset is 4 and the stride 8: pair 2 has its key at 16 and its
  // value at 20.
  int32 ValueOffset = 0;
  void VisitReferences(void* Value, const nolva::platform::engine::FReferenceVisitor& Visitor) const override;
};

class FDelegateProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  UFunction* SignatureFunction = nullptr;
};
class FMulticastDelegateProperty : public FProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FProperty::FProperty;
  UFunction* SignatureFunction = nullptr;
};
// As a subclass it is also found by a cast to FMulticastDelegateProperty, but not by one to
// FDelegateProperty, which is a separate kind.
class FMulticastInlineDelegateProperty : public FMulticastDelegateProperty {
  NOLVA_DECLARE_FIELD_CLASS()
 public:
  using FMulticastDelegateProperty::FMulticastDelegateProperty;
};

// A struct's or class's own fields in declaration order, then those of each super in turn; on a function
// its parameters, the return value, then (with supers) those of the function it overrides. For UFunction,
// a class's functions in registration order, then its supers'.
template <typename T>
class TFieldIterator {
 public:
  explicit TFieldIterator(
      const UStruct* InStruct, EFieldIteratorFlags::SuperClassFlags InSuper = EFieldIteratorFlags::IncludeSuper,
      EFieldIteratorFlags::DeprecatedPropertyFlags InDeprecated = EFieldIteratorFlags::IncludeDeprecated,
      EFieldIteratorFlags::InterfaceClassFlags = EFieldIteratorFlags::ExcludeInterfaces)
      : Struct(InStruct),
        bSuper(InSuper == EFieldIteratorFlags::IncludeSuper),
        bDeprecated(InDeprecated == EFieldIteratorFlags::IncludeDeprecated) {
    // The first list may be empty or begin with an unwanted field, so loading it is not enough.
    // After the skip the iterator is on a match or already finished; a null struct finishes at
    // once.
    Start();
    SkipUnwanted();
  }
  explicit operator bool() const { return Current != nullptr; }
  // Null once the walk has ended, so test the iterator before using it.
  T* operator*() const { return Current; }
  T* operator->() const { return Current; }
  TFieldIterator& operator++() {
    Advance();
    SkipUnwanted();
    return *this;
  }
  // The struct whose list is being walked now, which changes as the walk climbs. It tells which
  // level declared the current field and may differ from the struct passed in.
  const UStruct* GetStruct() const { return Struct; }

 private:
  void Start() {
    if constexpr (std::is_base_of_v<FField, T>) {
      Field = Struct != nullptr ? Struct->ChildProperties : nullptr;
    } else {
      // Must restart for every class, or the climb would skip the first functions of each super.
      FunctionIndex = 0;
    }
    Resolve();
  }
  // Sets Current from the cursor. A field of another type leaves Current null while Field still
  // points at it, so the two must be kept apart.
  void Resolve() {
    if constexpr (std::is_base_of_v<FField, T>) {
      Current = Field != nullptr ? CastField<T>(Field) : nullptr;
    } else {
      // The iterator accepts any UStruct, but only a UClass has a function list, so the type is
      // tested before the cast. Other structs simply yield no functions.
      const UClass* Class =
          Struct != nullptr && Struct->IsA(UClass::StaticClass()) ? static_cast<const UClass*>(Struct) : nullptr;
      Current = Class != nullptr && FunctionIndex < Class->GetFunctions().Num() ? Class->GetFunctions()[FunctionIndex]
                                                                                : nullptr;
    }
  }
  // For fields the cursor decides, not Current: a null Current may just be a field of another
  // type, and stopping there would lose the rest of the list.
  bool AtEnd() const {
    if constexpr (std::is_base_of_v<FField, T>) {
      return Field == nullptr;
    } else {
      return Current == nullptr;
    }
  }
  void Step() {
    if constexpr (std::is_base_of_v<FField, T>) {
      Field = Field->Next;
    } else {
      ++FunctionIndex;
    }
    Resolve();
  }
  // Moves to the next field, continuing with the super struct when one list ends.
  void Advance() {
    // Stepping needs a live cursor, hence the guard. The loop then passes over empty levels: if a
    // class has A and B, its super nothing and the next super C, advancing from B climbs twice and
    // lands on C. Struct is left at the topmost level when no super remains.
    if (!AtEnd()) Step();
    while (AtEnd() && bSuper && Struct != nullptr && Struct->GetSuperStruct() != nullptr) {
      Struct = Struct->GetSuperStruct();
      Start();
    }
  }
  bool Wanted() const {
    if (Current == nullptr) return false;
    // Only properties carry property flags, so this test must be compiled out for functions and
    // plain fields.
    if constexpr (std::is_base_of_v<FProperty, T>) {
      if (!bDeprecated && Current->HasAnyPropertyFlags(CPF_Deprecated)) return false;
    }
    return true;
  }
  void SkipUnwanted() {
    // Needed when the very first list is empty, since the filter loop below runs only while the
    // cursor is live. Later climbs are made by Advance, so that loop continues across supers until
    // it finds a match or runs out.
    while (AtEnd() && bSuper && Struct != nullptr && Struct->GetSuperStruct() != nullptr) {
      Struct = Struct->GetSuperStruct();
      Start();
    }
    while (!AtEnd() && !Wanted()) Advance();
    if (AtEnd()) Current = nullptr;
  }

  const UStruct* Struct;
  bool bSuper;
  bool bDeprecated;
  // The cursor for field walks; FunctionIndex is its counterpart for functions, and T decides
  // which one is used.
  FField* Field = nullptr;
  int32 FunctionIndex = 0;
  T* Current = nullptr;
};
