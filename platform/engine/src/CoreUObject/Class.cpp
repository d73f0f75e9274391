// The reflection types, the registration queue, the core classes and the built-in math structs.
#include <memory>
#include <new>

#include "Misc/AssertionMacros.h"
#include "UObject/UnrealType.h"
#include "nolva/platform/engine/Reflection.h"

namespace nolva::platform::engine {
namespace {

// Collects the registrations that FRegistration objects hand in, until RunPendingRegistrations
// works them off.
struct FQueue {
  TArray<void (*)()> Pending;
  bool bRunning = false;
};

FQueue& Queue() {
  // A local static is built on first use, so a registration may arrive from another source file's
  // static initialisation.
  static FQueue Instance;
  return Instance;
}

// "UNolvaReplicatorComponent" -> "NolvaReplicatorComponent".
FString StripPrefix(const TCHAR* CppName) {
  // The second letter must be a capital too, so "Actor" keeps its A while "UEnum" becomes "Enum".
  // An empty name matches no prefix, so its second character is not read.
  const TCHAR First = CppName[0];
  const bool bPrefixed =
      (First == u'U' || First == u'A' || First == u'F' || First == u'E') && CppName[1] >= u'A' && CppName[1] <= u'Z';
  return FString(bPrefixed ? CppName + 1 : CppName);
}

// Keeps one package per name. The map's keys ignore ASCII case, so two spellings that differ just
// in case share the package made first.
UPackage* FindOrCreatePackage(const TCHAR* Name) {
  static TMap<FString, UPackage*>* Packages = new TMap<FString, UPackage*>;
  if (UPackage** Found = Packages->Find(FString(Name))) return *Found;
  auto* Package =
      static_cast<UPackage*>(StaticConstructObject(UPackage::StaticClass(), nullptr, FName(Name), RF_Public, nullptr));
  Packages->Add(FString(Name), Package);
  return Package;
}

template <typename T>
void ConstructInPlace(void* Memory) {
  ::new (Memory) T();
}

}  // namespace

FRegistration::FRegistration(void (*Register)()) { Queue().Pending.Add(Register); }

void RunPendingRegistrations() {
  FQueue& Q = Queue();
  // Does nothing during a run, so a nested call cannot start the queue over, and nothing while
  // BootstrapDepth is raised, so queued work does not meet half-built reflection objects.
  // Held-back entries stay for a later call.
  if (Q.bRunning || Q.Pending.Num() == 0 || FReflectionAccess::BootstrapDepth() > 0) return;
  Q.bRunning = true;
  // Goes by index and reads Num on each turn, because an append may move the array and would break
  // an iterator.
  for (int32 I = 0; I < Q.Pending.Num(); ++I) Q.Pending[I]();  // registrations may queue more
  // Emptied while bRunning is still set, and after the loop, so entries added during the run are
  // done before they are dropped.
  Q.Pending.Empty();
  Q.bRunning = false;
}

// A counter rather than a flag, so that nested sections can each raise and lower it; registrations
// are held back until it is zero again.
int32& FReflectionAccess::BootstrapDepth() {
  static int32 Depth = 0;
  return Depth;
}

// First half of making a native class: size, alignment and constructor. The class pointer is
// passed as null and super and package are left out, since UClass is itself described by a UClass;
// FinishNativeClass fills in those three.
UClass* FReflectionAccess::CreateNativeClass(const TCHAR* CppName, int32 Size, int32 Alignment,
                                             UClass::FClassConstructor Constructor) {
  auto* Class = static_cast<UClass*>(ConstructReflectionObject(nullptr, FName(StripPrefix(CppName)), sizeof(UClass),
                                                               alignof(UClass), &ConstructInPlace<UClass>));
  Class->PropertiesSize = Size;
  Class->MinAlignment = Alignment;
  Class->ClassConstructor = Constructor;
  // A class without a constructor cannot be instantiated, so it is marked abstract.
  Class->ClassFlags = CLASS_Native | (Constructor == nullptr ? CLASS_Abstract : CLASS_None);
  return Class;
}

// Must follow CreateNativeClass for the same class. Until it has run, the object has no class,
// super or package to ask for.
void FReflectionAccess::FinishNativeClass(UClass* Class, UClass* Super, const TCHAR* Package) {
  Class->ClassPrivate = UClass::StaticClass();
  Class->SuperStruct = Super;
  Class->OuterPrivate = FindOrCreatePackage(Package);
}

// PropertiesSize set here is also the step from one array element to the next in InitializeStruct,
// DestroyStruct and CopyScriptStruct. Ops is kept as a pointer, so it must outlive the struct.
UScriptStruct* FReflectionAccess::CreateNativeStruct(const TCHAR* CppName, const TCHAR* Package, int32 Size,
                                                     int32 Alignment, const UScriptStruct::ICppStructOps* Ops) {
  auto* Struct = static_cast<UScriptStruct*>(
      ConstructReflectionObject(UScriptStruct::StaticClass(), FName(StripPrefix(CppName)), sizeof(UScriptStruct),
                                alignof(UScriptStruct), &ConstructInPlace<UScriptStruct>));
  Struct->PropertiesSize = Size;
  Struct->MinAlignment = Alignment;
  Struct->CppStructOps = Ops;
  Struct->OuterPrivate = FindOrCreatePackage(Package);
  return Struct;
}

UEnum* FReflectionAccess::CreateEnum(const TCHAR* CppName, const TCHAR* Package,
                                     std::initializer_list<std::pair<const TCHAR*, int64>> Entries) {
  // Keeps RunPendingRegistrations from starting queued work while the enum still lacks its names
  // and package. The decrement below must match it, or the queue would stay blocked.
  ++BootstrapDepth();
  // The name is used whole here; unlike classes and structs, enums do not go through StripPrefix.
  auto* Enum = static_cast<UEnum*>(ConstructReflectionObject(UEnum::StaticClass(), FName(CppName), sizeof(UEnum),
                                                             alignof(UEnum), &ConstructInPlace<UEnum>));
  for (const auto& Entry : Entries) Enum->Names.Add(TPair<FName, int64>(FName(Entry.first), Entry.second));
  Enum->OuterPrivate = FindOrCreatePackage(Package);
  --BootstrapDepth();
  return Enum;
}

// Lays the parameters out in one frame, as a C struct would be. With sizes and alignments of 4, 8
// and 1, the offsets are 0, 8 and 16; the end at 17 is rounded up to 24, a multiple of the largest
// alignment.
UFunction* FReflectionAccess::CreateFunction(UClass* Class, const TCHAR* Name, EFunctionFlags Flags,
                                             const TArray<FProperty*>& Parameters, UFunction::FNativeThunk Thunk) {
  auto* Function = static_cast<UFunction*>(ConstructReflectionObject(
      UFunction::StaticClass(), FName(Name), sizeof(UFunction), alignof(UFunction), &ConstructInPlace<UFunction>));
  Function->OuterPrivate = Class;
  Function->FunctionFlags = Flags | FUNC_Native;
  int32 Offset = 0;
  int32 MaxAlignment = 1;
  for (FProperty* Parameter : Parameters) {
    Parameter->Owner = FFieldVariant(Function);
    // A return value may carry CPF_OutParm as well, but does not by itself make the function one
    // with out parameters.
    if (Parameter->HasAnyPropertyFlags(CPF_OutParm) && !Parameter->HasAnyPropertyFlags(CPF_ReturnParm))
      Function->FunctionFlags |= FUNC_HasOutParms;
    const int32 Alignment = Parameter->GetMinAlignment();
    Offset = (Offset + Alignment - 1) / Alignment * Alignment;
    Parameter->Offset_Internal = Offset;
    if (Parameter->HasAnyPropertyFlags(CPF_ReturnParm)) Function->ReturnValueOffset = static_cast<uint16>(Offset);
    Offset += Parameter->GetSize();
    if (Alignment > MaxAlignment) MaxAlignment = Alignment;
    // Links the parameter into the function's own chain, from which ~UStruct later deletes it.
    Function->AddField(Parameter);
  }
  const int32 Size = (Offset + MaxAlignment - 1) / MaxAlignment * MaxAlignment;
  // Checked before the size is narrowed to 16 bits and the count to 8, where larger values would
  // wrap.
  if (Size > 0xFFFF || Parameters.Num() > 255) LowLevelFatalError(TEXT("%s has too many parameters"), Name);
  Function->ParmsSize = static_cast<uint16>(Size);
  Function->PropertiesSize = Size;
  Function->MinAlignment = MaxAlignment;
  Function->NumParms = static_cast<uint8>(Parameters.Num());
  Function->Thunk = std::move(Thunk);
  // Points at the function of the same name that this one overrides, or at null. The superclass
  // must have its functions by now, or the link is missed.
  if (UClass* Super = Class->GetSuperClass()) Function->SuperStruct = Super->FindFunctionByName(FName(Name));
  Class->Functions.Add(Function);
  return Function;
}

UClass* FReflectionAccess::CreateScriptClass(UClass* MetaClass, const TCHAR* PathName, UClass* Parent) {
  // Works off what is still queued before the path is tested for a clash.
  RunPendingRegistrations();
  const FString Path(PathName);
  // Searched from the end, so "/Game/Door.Door_C" gives the package "/Game/Door" and the class
  // "Door_C".
  const int32 Dot = Path.Find(u".", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
  // The first test catches a missing dot as well as a leading one, since INDEX_NONE is negative;
  // the second catches a path with no class name after the dot.
  if (Dot <= 0 || Dot == Path.Len() - 1) LowLevelFatalError(TEXT("the class path %s names no package"), PathName);
  if (StaticLoadObject(nullptr, nullptr, PathName) != nullptr)
    LowLevelFatalError(TEXT("a class of the path %s exists already"), PathName);
  if (Parent == nullptr || Parent->ClassConstructor == nullptr)
    LowLevelFatalError(TEXT("the class %s needs a parent that can be constructed"), PathName);
  // Size, alignment and constructor come from MetaClass, so a class derived from UClass gets its
  // full object. The cast holds just for such metaclasses.
  auto* Class = static_cast<UClass*>(ConstructReflectionObject(
      MetaClass, FName(Path.Mid(Dot + 1)), static_cast<size_t>(MetaClass->GetPropertiesSize()),
      static_cast<size_t>(MetaClass->GetMinAlignment()), MetaClass->ClassConstructor));
  Class->OuterPrivate = FindOrCreatePackage(*Path.Left(Dot));
  Parent->bLayoutSealed = true;  // the child's variables start where the parent's end now
  Class->SuperStruct = Parent;
  // Objects of the new class are built by the parent's constructor. Size and alignment start as
  // the parent's too, and AddScriptVariable extends them.
  Class->ClassConstructor = Parent->ClassConstructor;
  Class->PropertiesSize = Parent->PropertiesSize;
  Class->MinAlignment = Parent->MinAlignment;
  Class->ClassFlags = CLASS_CompiledFromBlueprint;
  return Class;
}

// Appends one variable behind the present end of the class and takes ownership of Property. With a
// size of 20, a variable of size and alignment 8 goes to offset 24 and the class grows to 32.
void FReflectionAccess::AddScriptVariable(UClass* Class, FProperty* Property) {
  // Existing objects would be too small for another variable, and a subclass has already placed
  // its own from the old end on.
  if (Class->bLayoutSealed) {
    const std::unique_ptr<FProperty> Refused(Property);  // freed when a test's handler throws
    LowLevelFatalError(TEXT("%s gets the variable %s after its first object or subclass"), *Class->GetName(),
                       *Property->GetName());
  }
  const int32 Alignment = Property->GetMinAlignment();
  const int32 Offset = (Class->PropertiesSize + Alignment - 1) / Alignment * Alignment;
  Property->Offset_Internal = Offset;
  // The class must be aligned as strictly as its strictest member, or the offset would not align
  // the variable in memory.
  if (Alignment > Class->MinAlignment) Class->MinAlignment = Alignment;
  Class->PropertiesSize = Offset + Property->GetSize();
  Class->AddField(Property);
}

void FailParameterNames(const TCHAR* Function, int32 Expected, int32 Given) {
  LowLevelFatalError(TEXT("%s has %d parameters but %d names"), Function, Expected, Given);
}

}  // namespace nolva::platform::engine

using nolva::platform::engine::FReflectionAccess;
using nolva::platform::engine::TNativeClass;

// The second template argument names the superclass. UObject, the root, names itself, as there is
// nothing above it.
UClass* UObject::StaticClass() { return TNativeClass<UObject, UObject>::Get(u"UObject", u"/Script/CoreUObject"); }
UClass* UField::StaticClass() { return TNativeClass<UField, UObject>::Get(u"UField", u"/Script/CoreUObject"); }
UClass* UStruct::StaticClass() { return TNativeClass<UStruct, UField>::Get(u"UStruct", u"/Script/CoreUObject"); }
UClass* UScriptStruct::StaticClass() {
  return TNativeClass<UScriptStruct, UStruct>::Get(u"UScriptStruct", u"/Script/CoreUObject");
}
UClass* UClass::StaticClass() { return TNativeClass<UClass, UStruct>::Get(u"UClass", u"/Script/CoreUObject"); }
UClass* UFunction::StaticClass() { return TNativeClass<UFunction, UStruct>::Get(u"UFunction", u"/Script/CoreUObject"); }
UClass* UEnum::StaticClass() { return TNativeClass<UEnum, UField>::Get(u"UEnum", u"/Script/CoreUObject"); }
UClass* UPackage::StaticClass() { return TNativeClass<UPackage, UObject>::Get(u"UPackage", u"/Script/CoreUObject"); }

// A struct owns the fields in its own chain; those of the super belong to the super.
UStruct::~UStruct() {
  for (FField* Field = ChildProperties; Field != nullptr;) {
    // Read before the delete, because the link lies inside the field being freed.
    FField* Next = Field->Next;
    delete Field;
    Field = Next;
  }
}

// A struct counts as a child of itself. A null base gives false, because the walk stops before
// comparing null.
bool UStruct::IsChildOf(const UStruct* SomeBase) const {
  for (const UStruct* S = this; S != nullptr; S = S->SuperStruct)
    if (S == SomeBase) return true;
  return false;
}

FProperty* UStruct::FindPropertyByName(FName Name) const {
  for (TFieldIterator<FProperty> It(this); It; ++It)
    if (It->GetFName() == Name) return *It;
  return nullptr;
}

// Appends at the tail, so the chain keeps the order of the calls, and LastChild saves walking it.
// Next is cleared first: the field must not be part of another chain, and the struct deletes it in
// the end.
void UStruct::AddField(FField* Field) {
  Field->Next = nullptr;
  if (LastChild == nullptr) {
    ChildProperties = Field;
  } else {
    LastChild->Next = Field;
  }
  LastChild = Field;
}

// Dest must have room for ArrayDim elements lying PropertiesSize apart: with a size of 24, the
// third starts at byte 48. An ArrayDim of zero touches nothing.
void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const {
  for (int32 I = 0; I < ArrayDim; ++I) CppStructOps->Construct(static_cast<uint8*>(Dest) + I * PropertiesSize);
}

void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const {
  for (int32 I = 0; I < ArrayDim; ++I) CppStructOps->Destruct(static_cast<uint8*>(Dest) + I * PropertiesSize);
}

// Copies element by element through the struct's own copy operation rather than as raw bytes, so
// types that own something are copied properly.
void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const {
  for (int32 I = 0; I < ArrayDim; ++I)
    CppStructOps->Copy(static_cast<uint8*>(Dest) + I * PropertiesSize,
                       static_cast<const uint8*>(Src) + I * PropertiesSize);
}

UClass* UFunction::GetOuterUClass() const { return Cast<UClass>(GetOuter()); }

// Looks through the function's own chain, skipping fields that are not properties. Null means that
// the function returns nothing.
FProperty* UFunction::GetReturnProperty() const {
  for (FField* Field = ChildProperties; Field != nullptr; Field = Field->Next) {
    auto* Property = CastField<FProperty>(Field);
    if (Property != nullptr && Property->HasAnyPropertyFlags(CPF_ReturnParm)) return Property;
  }
  return nullptr;
}

// With false this just reads the stored pointer, which is null if no default object has been made.
UObject* UClass::GetDefaultObject(bool bCreateIfNeeded) {
  return bCreateIfNeeded ? nolva::platform::engine::GetClassDefaultObject(this) : ClassDefaultObject;
}

// Searches the class before its supers, so an override is found ahead of what it overrides.
// Without IncludeSuper the step yields null and the walk ends after the first class.
UFunction* UClass::FindFunctionByName(FName Name, EIncludeSuperFlag::Type Super) const {
  for (const UClass* C = this; C != nullptr;
       C = Super == EIncludeSuperFlag::IncludeSuper ? C->GetSuperClass() : nullptr)
    for (UFunction* Function : C->Functions)
      if (Function->GetFName() == Name) return Function;
  return nullptr;
}

FName UEnum::GetNameByIndex(int32 Index) const { return Names.IsValidIndex(Index) ? Names[Index].Key : FName(); }

int64 UEnum::GetValueByIndex(int32 Index) const { return Names.IsValidIndex(Index) ? Names[Index].Value : INDEX_NONE; }

// Where two entries share a value, the one listed first wins, also for the name lookups built on
// this.
int32 UEnum::GetIndexByValue(int64 Value) const {
  for (int32 I = 0; I < Names.Num(); ++I)
    if (Names[I].Value == Value) return I;
  return INDEX_NONE;
}

// An unknown value becomes INDEX_NONE, which GetNameByIndex rejects as invalid, so the result is a
// default FName.
FName UEnum::GetNameByValue(int64 Value) const { return GetNameByIndex(GetIndexByValue(Value)); }

// Gives an empty string for an unknown value, where going through GetNameByValue would give the
// text of the default name.
FString UEnum::GetNameStringByValue(int64 Value) const {
  const int32 Index = GetIndexByValue(Value);
  return Index == INDEX_NONE ? FString() : Names[Index].Key.ToString();
}

int64 UEnum::GetValueByName(FName Name) const {
  for (const auto& Entry : Names)
    if (Entry.Key == Name) return Entry.Value;
  return INDEX_NONE;
}

namespace {

using nolva::platform::engine::GetNativeStruct;
using nolva::platform::engine::TStructBuilder;
using UE::Math::TTransformMembers;

// Each type V has its own instantiation and so its own bBuilt: the properties are added on the
// first call, and later calls just return the struct.
template <typename V>
UScriptStruct* VectorStruct(const TCHAR* Name) {
  static bool bBuilt = false;
  UScriptStruct* Struct = GetNativeStruct<V>(Name, u"/Script/CoreUObject");
  if (!bBuilt) {
    // Set before the properties are added, so that a nested request for the same struct returns it
    // and does not add them twice.
    bBuilt = true;
    TStructBuilder<V> Builder(Struct);
    // Picks the members by what V has: Pitch marks the rotators, while the others have X, Y and Z,
    // and W where the type declares it. The branch not taken is not compiled, so V need not have
    // its members.
    if constexpr (requires { V::Pitch; }) {
      Builder.Property(u"Pitch", &V::Pitch);
      Builder.Property(u"Yaw", &V::Yaw);
      Builder.Property(u"Roll", &V::Roll);
    } else {
      Builder.Property(u"X", &V::X);
      Builder.Property(u"Y", &V::Y);
      Builder.Property(u"Z", &V::Z);
      if constexpr (requires { V::W; }) Builder.Property(u"W", &V::W);
    }
  }
  return Struct;
}

// T is the component type, double for FTransform and float for FTransform3f; each gets its own
// bBuilt and struct.
template <typename T>
UScriptStruct* TransformStruct(const TCHAR* Name) {
  static bool bBuilt = false;
  UScriptStruct* Struct = GetNativeStruct<UE::Math::TTransform<T>>(Name, u"/Script/CoreUObject");
  if (!bBuilt) {
    bBuilt = true;
    TStructBuilder<UE::Math::TTransform<T>> Builder(Struct);
    Builder.Property(u"Rotation", TTransformMembers::Rotation<T>());
    Builder.Property(u"Translation", TTransformMembers::Translation<T>());
    Builder.Property(u"Scale3D", TTransformMembers::Scale3D<T>());
  }
  return Struct;
}

}  // namespace

UScriptStruct* TBaseStructure<FVector>::Get() { return VectorStruct<FVector>(u"Vector"); }
UScriptStruct* TBaseStructure<FVector3f>::Get() { return VectorStruct<FVector3f>(u"Vector3f"); }
UScriptStruct* TBaseStructure<FRotator>::Get() { return VectorStruct<FRotator>(u"Rotator"); }
UScriptStruct* TBaseStructure<FRotator3f>::Get() { return VectorStruct<FRotator3f>(u"Rotator3f"); }
UScriptStruct* TBaseStructure<FQuat>::Get() { return VectorStruct<FQuat>(u"Quat"); }
UScriptStruct* TBaseStructure<FQuat4f>::Get() { return VectorStruct<FQuat4f>(u"Quat4f"); }
UScriptStruct* TBaseStructure<FTransform>::Get() { return TransformStruct<double>(u"Transform"); }
UScriptStruct* TBaseStructure<FTransform3f>::Get() { return TransformStruct<float>(u"Transform3f"); }
UScriptStruct* TBaseStructure<FDateTime>::Get() {
  static bool bBuilt = false;
  UScriptStruct* Struct = GetNativeStruct<FDateTime>(u"DateTime", u"/Script/CoreUObject");
  if (!bBuilt) {
    // As in VectorStruct, marked first so that the single property cannot be added again.
    bBuilt = true;
    TStructBuilder<FDateTime>(Struct).Property(u"Ticks", FDateTimeMembers::Ticks());
  }
  return Struct;
}
