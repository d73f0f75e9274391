// The object registry (index, serial number, roots), object construction and the garbage collector.
#include <algorithm>
#include <cstring>
#include <new>

#include "Misc/AssertionMacros.h"
#include "UObject/UnrealType.h"
#include "nolva/platform/engine/GarbageCollection.h"
#include "nolva/platform/engine/Reflection.h"

namespace nolva::platform::engine {

namespace {

// The classes of Object's class chain that add variables behind their native ancestor, nearest first.
TArray<UClass*> ScriptClassesOf(const UObject* Object) {
  TArray<UClass*> Chain;
  // The walk stops at the first native class, so an object of a native class gets an empty chain
  // and both functions below do nothing for it.
  for (UClass* Class = Object->GetClass(); Class != nullptr && !Class->HasAnyClassFlags(CLASS_Native);
       Class = Class->GetSuperClass())
    Chain.Add(Class);
  return Chain;
}

// After the native constructor: each variable in place, the farthest class's first, in declaration order; an
// instanced object variable gets its own object, named after the variable.
void InitializeScriptVariables(UObject* Object) {
  const TArray<UClass*> Chain = ScriptClassesOf(Object);
  // The chain is nearest first, so it is read backwards: for {C, B} the variables of B are
  // initialized before those of C.
  for (int32 C = Chain.Num() - 1; C >= 0; --C) {
    for (TFieldIterator<FProperty> It(Chain[C], EFieldIteratorFlags::ExcludeSuper); It; ++It) {
      It->InitializeValue_InContainer(Object);
      auto* Reference = CastField<FObjectProperty>(*It);
      if (Reference == nullptr || !Reference->HasAnyPropertyFlags(CPF_InstancedReference)) continue;
      // A subobject of a class default object is marked as an archetype too, which tells it apart
      // from the subobjects of ordinary instances.
      const EObjectFlags Flags =
          RF_DefaultSubObject | (Object->HasAnyFlags(RF_ClassDefaultObject) ? RF_ArchetypeObject : RF_NoFlags);
      // This recurses: the new object runs through InitializeScriptVariables itself before its
      // pointer is stored. The null last argument skips the base class check.
      UObject* Made = StaticConstructObject(Reference->PropertyClass, Object, It->GetFName(), Flags, nullptr);
      Reference->SetObjectPropertyValue(Reference->ContainerPtrToValuePtr<void>(Object), Made);
    }
  }
}

// Before the native destructor: the reverse of InitializeScriptVariables.
void DestroyScriptVariables(UObject* Object) {
  for (UClass* Class : ScriptClassesOf(Object)) {
    // The field iterator only runs forwards, so the properties are gathered first and then
    // destroyed from last to first. The chain itself is already nearest class first, the opposite
    // of construction.
    TArray<FProperty*> Own;
    for (TFieldIterator<FProperty> It(Class, EFieldIteratorFlags::ExcludeSuper); It; ++It) Own.Add(*It);
    for (int32 I = Own.Num() - 1; I >= 0; --I) Own[I]->DestroyValue_InContainer(Object);
  }
}

}  // namespace

// Gives each object a slot in Items and stores the slot's index in the object. A slot is reused
// after its object dies, so an index alone does not identify an object; index and serial together
// do.
class FObjectRegistry {
 public:
  struct FItem {
    UObject* Object = nullptr;
    // Taken from a counter that starts at 1, so 0 means "no object". A reused slot gets a new
    // serial, which makes old weak handles to it fail.
    int32 Serial = 0;
    // Creation sequence, which slot reuse does not disturb. Collect destroys in descending Order.
    uint64 Order = 0;
    bool bRooted = false;
    bool bPermanent = false;  // reflection data and packages
  };
  // Carries the identity of an object to the UObject constructor, which takes no arguments and
  // picks the record up through Adopt.
  struct FPending {
    UClass* Class;
    UObject* Outer;
    FName Name;
    EObjectFlags Flags;
    bool bPermanent;
    // Null until the UObject constructor has run. This shows Adopt that the record is unused and
    // Construct that an object was really made.
    UObject* Adopted;
  };

  // Never destroyed: objects may outlive static destruction, and stay reachable for leak checks.
  static FObjectRegistry& Get() {
    static FObjectRegistry* Instance = new FObjectRegistry;
    return *Instance;
  }

  // Slots are reset but not removed, so the index held by a live object stays valid. Pointers into
  // the array do not survive an Add that reallocates.
  TArray<FItem> Items;
  TArray<int32> FreeSlots;
  // A stack, because a constructor may create subobjects: their records lie above the outer
  // object's record and are popped before its constructor goes on.
  TArray<FPending> Pending;
  TArray<TPair<int32, FRootProvider>> RootProviders;
  int32 NextSerial = 1;
  int32 NextProvider = 1;
  uint64 NextOrder = 0;

  void Adopt(UObject* Object) {
    // An object made outside Construct finds no record, or one that is already taken, and stops
    // here instead of receiving another object's identity.
    NOLVA_ENGINE_CHECK(Pending.Num() > 0 && Pending.Last().Adopted == nullptr,
                       "objects are made with NewObject or CreateDefaultSubobject");
    FPending& P = Pending.Last();
    P.Adopted = Object;
    Object->ClassPrivate = P.Class;
    Object->OuterPrivate = P.Outer;
    Object->NamePrivate = P.Name;
    Object->ObjectFlags = P.Flags;
    int32 Index;
    if (FreeSlots.Num() > 0) {
      Index = FreeSlots.Pop();
    } else {
      Index = Items.Add(FItem());
    }
    Items[Index] = FItem{Object, NextSerial++, NextOrder++, false, P.bPermanent};
    Object->InternalIndex = Index;
  }

  // Runs Construct with a pending record the object's UObject constructor takes.
  template <typename F>
  UObject* Construct(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, bool bPermanent, F&& Run) {
    // Nested constructions push and pop their own records during Run, so the last record is this
    // one again afterwards. It is looked up anew because the array may have been reallocated
    // meanwhile.
    Pending.Add(FPending{Class, Outer, Name, Flags, bPermanent, nullptr});
    Run();
    UObject* Made = Pending.Last().Adopted;
    NOLVA_ENGINE_CHECK(Made != nullptr, "a class constructor did not make its object");
    Pending.Pop();
    return Made;
  }

  // The slot must point back at the object, so an index that is out of range or belongs to another
  // object yields null. The pointer must still be readable, since its index is read before the
  // comparison.
  FItem* ItemOf(const UObject* Object) {
    return Object != nullptr && Items.IsValidIndex(Object->InternalIndex) &&
                   Items[Object->InternalIndex].Object == Object
               ? &Items[Object->InternalIndex]
               : nullptr;
  }

  // Visits the reflected variables of the class and its ancestors, and each element of a
  // fixed-size array. The visitor gets the pointer slot itself, so it can follow the pointer or
  // overwrite it.
  static void VisitObjectReferences(UObject* Object, const FReferenceVisitor& Visitor) {
    UClass* Class = Object->GetClass();
    if (Class == nullptr) return;
    for (TFieldIterator<FProperty> It(Class); It; ++It) {
      for (int32 I = 0; I < It->ArrayDim; ++I) It->VisitReferences(It->ContainerPtrToValuePtr(Object, I), Visitor);
    }
  }

  // Marks what the roots reach, clears survivors' pointers to the rest, then destroys the rest in
  // stages. With bDestroyAll only permanent items are roots, so rooted objects, default objects
  // and those matching KeepFlags go as well.
  void Collect(EObjectFlags KeepFlags, bool bDestroyAll) {
    TArray<bool> Reached;
    Reached.SetNum(Items.Num());
    TArray<UObject*> Stack;
    auto Reach = [&](UObject* Object) {
      FItem* Item = ItemOf(Object);
      // Garbage objects are refused even when they are roots or still referenced, which is how
      // MarkAsGarbage gets an object destroyed. The Reached test pushes each object at most once,
      // so reference cycles end.
      if (Item == nullptr || Object->IsGarbage() || Reached[Object->InternalIndex]) return;
      Reached[Object->InternalIndex] = true;
      Stack.Add(Object);
    };
    for (FItem& Item : Items) {
      if (Item.Object == nullptr) continue;
      const bool bRoot =
          Item.bPermanent || (!bDestroyAll && (Item.bRooted || Item.Object->HasAnyFlags(RF_ClassDefaultObject) ||
                                               (KeepFlags != RF_NoFlags && Item.Object->HasAnyFlags(KeepFlags))));
      if (bRoot) Reach(Item.Object);
    }
    if (!bDestroyAll) {
      TArray<UObject*> Extra;
      const auto Providers = RootProviders;  // a provider may add or remove providers
      for (const auto& Provider : Providers) Provider.Value(Extra);
      for (UObject* Object : Extra) Reach(Object);
    }
    // An explicit stack replaces recursion, so a long chain of references cannot exhaust the call
    // stack.
    while (Stack.Num() > 0) {
      UObject* Object = Stack.Pop();
      // An inner keeps its outer; the transient package keeps no inner alive.
      Reach(Object->GetOuter());
      VisitObjectReferences(Object, [&](UObject*& Slot) { Reach(Slot); });
    }

    TArray<UObject*> Dead;
    for (FItem& Item : Items)
      if (Item.Object != nullptr && !Reached[Item.Object->InternalIndex]) Dead.Add(Item.Object);
    if (Dead.Num() == 0) return;
    // Reverse creation order.
    Dead.Sort([this](UObject* A, UObject* B) { return Items[A->InternalIndex].Order > Items[B->InternalIndex].Order; });

    // Survivors' reflected pointers to the dead are set to null.
    for (FItem& Item : Items) {
      if (Item.Object == nullptr || !Reached[Item.Object->InternalIndex]) continue;
      // A pointer to a garbage object is cleared here too, because Reach never marked its target.
      // Pointers between dead objects keep their values, so BeginDestroy can still follow them.
      VisitObjectReferences(Item.Object, [&](UObject*& Slot) {
        if (Slot != nullptr && (ItemOf(Slot) == nullptr || !Reached[Slot->InternalIndex])) Slot = nullptr;
      });
    }
    for (UObject* Object : Dead) {
      // UObject::BeginDestroy sets this flag. Clearing it first exposes an override that does not
      // call its base.
      Object->ClearFlags(RF_BeginDestroyed);
      Object->BeginDestroy();
      if (!Object->HasAnyFlags(RF_BeginDestroyed))
        LowLevelFatalError(TEXT("%s failed to route BeginDestroy"), *Object->GetName());
    }
    // Separate loops: each dead object has had BeginDestroy before the first FinishDestroy, and no
    // memory is released until both stages are over.
    for (UObject* Object : Dead) Object->FinishDestroy();
    for (UObject* Object : Dead) {
      UClass* Class = Object->GetClass();
      // The class would otherwise keep a dangling pointer. With null there, GetClassDefaultObject
      // builds a new default object on the next request.
      if (Object->HasAnyFlags(RF_ClassDefaultObject) && Class != nullptr)
        FReflectionAccess::DefaultObjectOf(Class) = nullptr;
      // Index and alignment are read now because the object no longer exists after its destructor.
      // The aligned delete needs the same alignment that operator new was given.
      const int32 Index = Object->InternalIndex;
      const size_t Alignment = static_cast<size_t>(Class != nullptr ? Class->GetMinAlignment() : alignof(UObject));
      // Has to precede the destructor, since it reads the object's class to find the variables.
      DestroyScriptVariables(Object);
      Object->~UObject();
      ::operator delete (static_cast<void*>(Object), std::align_val_t{Alignment});
      // The empty item has serial 0 and a null object, so weak handles to the slot fail at once,
      // before it is reused.
      Items[Index] = FItem();
      FreeSlots.Add(Index);
    }
  }
};

}  // namespace nolva::platform::engine

using nolva::platform::engine::FObjectRegistry;
using nolva::platform::engine::FReflectionAccess;

// The identity is set in this base constructor, so constructors of derived classes can already use
// the name, outer and class.
UObject::UObject() { FObjectRegistry::Get().Adopt(this); }

UObject::~UObject() = default;

// Recurses to the outermost object and appends on the way back: C inside B inside A gives "A.B.C".
FString UObject::GetPathName() const {
  if (OuterPrivate == nullptr) return GetName();
  return OuterPrivate->GetPathName() + u"." + GetName();
}

// The cast relies on the outermost object being a package. StaticConstructObject supports this by
// putting other objects without an outer into the transient package.
UPackage* UObject::GetOutermost() const {
  const UObject* Top = this;
  while (Top->OuterPrivate != nullptr) Top = Top->OuterPrivate;
  return const_cast<UPackage*>(static_cast<const UPackage*>(Top));
}

// The question climbs the outer chain and ends in null at an object that has no outer.
UWorld* UObject::GetWorld() const { return OuterPrivate != nullptr ? OuterPrivate->GetWorld() : nullptr; }

bool UObject::IsA(const UClass* SomeBase) const { return ClassPrivate != nullptr && ClassPrivate->IsChildOf(SomeBase); }

// The root mark lives in the registry item, not in the object, so the call does nothing for an
// object without an item.
void UObject::AddToRoot() {
  if (auto* Item = FObjectRegistry::Get().ItemOf(this)) Item->bRooted = true;
}

void UObject::RemoveFromRoot() {
  if (auto* Item = FObjectRegistry::Get().ItemOf(this)) Item->bRooted = false;
}

bool UObject::IsRooted() const {
  const auto* Item = FObjectRegistry::Get().ItemOf(this);
  return Item != nullptr && (Item->bRooted || Item->bPermanent);
}

// Nothing is freed here. The mark makes weak handles resolve to null at once, and the next Collect
// destroys the object.
void UObject::MarkAsGarbage() {
  const auto* Item = FObjectRegistry::Get().ItemOf(this);
  if (Item != nullptr && Item->bPermanent)
    LowLevelFatalError(TEXT("%s is reflection data and cannot be garbage"), *GetName());
  bGarbage = true;
}

// Overrides must call up to this one: Collect treats a missing flag as a fatal error.
void UObject::BeginDestroy() { SetFlags(RF_BeginDestroyed); }

void UObject::FinishDestroy() { SetFlags(RF_FinishDestroyed); }

UFunction* UObject::FindFunction(FName Name) const {
  return ClassPrivate != nullptr ? ClassPrivate->FindFunctionByName(Name) : nullptr;
}

UFunction* UObject::FindFunctionChecked(FName Name) const {
  UFunction* Function = FindFunction(Name);
  if (Function == nullptr) LowLevelFatalError(TEXT("no function %s on %s"), *Name.ToString(), *GetName());
  return Function;
}

// Parms may be null only for a function whose parameter block is empty. A function with an owner
// class runs only on objects of that class, since the thunk receives the object unchecked. Without
// a native thunk the call has no effect.
void UObject::ProcessEvent(UFunction* Function, void* Parms) {
  if (Function == nullptr) LowLevelFatalError(TEXT("ProcessEvent with a null function on %s"), *GetName());
  if (Parms == nullptr && Function->ParmsSize != 0)
    LowLevelFatalError(TEXT("ProcessEvent of %s without its parameter block"), *Function->GetName());
  UClass* Owner = Function->GetOuterUClass();
  if (Owner != nullptr && !IsA(Owner))
    LowLevelFatalError(TEXT("ProcessEvent of %s on %s, which is not a %s"), *Function->GetName(), *GetName(),
                       *Owner->GetName());
  if (Function->GetNativeThunk()) Function->GetNativeThunk()(this, Parms);
}

namespace nolva::platform::engine {

// Makes any object that is not reflection data: checks the class, fills in outer and name, then
// constructs into zeroed memory. A null Required skips the base check.
UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, const UClass* Required) {
  RunPendingRegistrations();
  if (Class == nullptr) LowLevelFatalError(TEXT("NewObject with a null class"));
  if (Required != nullptr && !Class->IsChildOf(Required))
    LowLevelFatalError(TEXT("NewObject of %s, which is not a %s"), *Class->GetName(), *Required->GetName());
  UClass::FClassConstructor Constructor = FReflectionAccess::ConstructorOf(Class);
  // An abstract class may still have a default object, so the flag exempts it. A class without a
  // constructor is refused in both cases.
  if (Constructor == nullptr ||
      (Class->HasAnyClassFlags(CLASS_Abstract) && (Flags & RF_ClassDefaultObject) == RF_NoFlags))
    LowLevelFatalError(TEXT("NewObject of the abstract class %s"), *Class->GetName());
  const bool bPackage = Class->IsChildOf(UPackage::StaticClass());
  if (Outer == nullptr && !bPackage) Outer = GetTransientPackage();
  // The counter belongs to the class: with Foo's counter at 2 the name is Foo_2 and the counter
  // becomes 3.
  if (Name.IsNone())
    Name = FName(Class->GetName() + u"_" + FString::FromInt(FReflectionAccess::NameCounterOf(Class)++));
  const size_t Alignment = static_cast<size_t>(Class->GetMinAlignment());
  // The class's own size is used rather than a C++ sizeof, because script variables lie behind the
  // native part.
  const size_t Size = static_cast<size_t>(Class->GetPropertiesSize());
  void* Memory = ::operator new (Size, std::align_val_t{Alignment});
  std::memset(Memory, 0, Size);
  FReflectionAccess::SealLayout(Class);
  // Packages are registered as permanent, so the collector does not destroy them.
  UObject* Made = FObjectRegistry::Get().Construct(Class, Outer, Name, Flags, bPackage, [&] { Constructor(Memory); });
  InitializeScriptVariables(Made);
  return Made;
}

// Skips the class checks, the generated name and the script variables of StaticConstructObject;
// the caller supplies size and alignment. The object starts without an outer and is permanent, so
// it outlives even DestroyAllObjects.
UObject* ConstructReflectionObject(UClass* Class, FName Name, size_t Size, size_t Alignment, void (*Construct)(void*)) {
  void* Memory = ::operator new (Size, std::align_val_t{Alignment});
  std::memset(Memory, 0, Size);
  return FObjectRegistry::Get().Construct(Class, nullptr, Name, RF_Public, true, [&] { Construct(Memory); });
}

UObject* GetClassDefaultObject(UClass* Class) {
  if (Class == nullptr) return nullptr;
  // A reference into the class, so the assignment below caches the object there. A class without a
  // constructor leaves it null, and null is returned.
  UObject*& Default = FReflectionAccess::DefaultObjectOf(Class);
  if (Default == nullptr && FReflectionAccess::ConstructorOf(Class) != nullptr) {
    Default = StaticConstructObject(Class, Class->GetOuter(), FName(FString(u"Default__") + Class->GetName()),
                                    RF_ClassDefaultObject | RF_Public, nullptr);
  }
  return Default;
}

void FailCastChecked(const UObject* Object, const UClass* Target) {
  LowLevelFatalError(TEXT("CastChecked of %s to %s failed"), Object != nullptr ? *Object->GetName() : TEXT("null"),
                     *Target->GetName());
}

// The serial guards against reuse: if slot 7 held serial 12 and now holds serial 40, the handle
// (7, 12) gives null. Garbage objects give null as well, before they are collected.
UObject* ResolveWeakObject(int32 Index, int32 SerialNumber) {
  FObjectRegistry& Registry = FObjectRegistry::Get();
  if (!Registry.Items.IsValidIndex(Index)) return nullptr;
  const FObjectRegistry::FItem& Item = Registry.Items[Index];
  return Item.Object != nullptr && Item.Serial == SerialNumber && !Item.Object->IsGarbage() ? Item.Object : nullptr;
}

// Returns 0 for null or an unregistered object, a value no live object has because the counter
// starts at 1.
int32 GetObjectSerialNumber(const UObject* Object) {
  const auto* Item = FObjectRegistry::Get().ItemOf(Object);
  return Item != nullptr ? Item->Serial : 0;
}

// The handle is what RemoveGarbageCollectionRoots needs later. Handles start at 1 and are not
// reused; removing an unknown one changes nothing.
int32 AddGarbageCollectionRoots(FRootProvider Provider) {
  FObjectRegistry& Registry = FObjectRegistry::Get();
  const int32 Handle = Registry.NextProvider++;
  Registry.RootProviders.Add(TPair<int32, FRootProvider>(Handle, std::move(Provider)));
  return Handle;
}

void RemoveGarbageCollectionRoots(int32 Handle) {
  FObjectRegistry::Get().RootProviders.RemoveAll([Handle](const auto& P) { return P.Key == Handle; });
}

void DestroyAllObjects() {
  FObjectRegistry& Registry = FObjectRegistry::Get();
  Registry.Collect(RF_NoFlags, true);
  // Generated names start again at 0 for the classes that survive, so a following run gets the
  // same names as the first.
  for (auto& Item : Registry.Items) {
    if (Item.Object != nullptr && Item.Object->IsA(UClass::StaticClass()))
      FReflectionAccess::NameCounterOf(static_cast<UClass*>(Item.Object)) = 0;
  }
}

// Counts occupied slots, including permanent objects and garbage that has not been collected yet.
int32 GetLiveObjectCount() {
  int32 Count = 0;
  for (const auto& Item : FObjectRegistry::Get().Items)
    if (Item.Object != nullptr) ++Count;
  return Count;
}

}  // namespace nolva::platform::engine

void CollectGarbage(EObjectFlags KeepFlags, bool) { FObjectRegistry::Get().Collect(KeepFlags, false); }

// Made on first use. StaticConstructObject asks for this package only when a non-package has no
// outer, so building the package does not call back into this function.
UPackage* GetTransientPackage() {
  static UPackage* Transient = nullptr;
  if (Transient == nullptr) {
    Transient = static_cast<UPackage*>(nolva::platform::engine::StaticConstructObject(
        UPackage::StaticClass(), nullptr, FName(u"/Engine/Transient"), RF_Public | RF_Transient, nullptr));
  }
  return Transient;
}

// Reads nothing from storage: it searches the permanent reflection objects for an exact full path.
// A null Class accepts any of them, and the unnamed parameters have no effect.
UObject* StaticLoadObject(UClass* Class, UObject*, const TCHAR* Name, const TCHAR*, uint32, void*, bool, void*) {
  nolva::platform::engine::RunPendingRegistrations();
  if (Name == nullptr) return nullptr;
  const FString Path(Name);
  for (const auto& Item : FObjectRegistry::Get().Items) {
    UObject* Object = Item.Object;
    if (Object == nullptr || !Item.bPermanent || !Object->IsA(UField::StaticClass())) continue;
    if ((Class == nullptr || Object->IsA(Class)) && Object->GetPathName() == Path) return Object;
  }
  return nullptr;
}
