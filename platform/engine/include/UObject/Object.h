// UObject: the base of every reflected object. Objects are made only by NewObject (or as default
// subobjects in constructors); their memory is freed only by garbage collection (UObjectGlobals.h).
#pragma once

#include "Containers/UnrealString.h"
#include "UObject/NameTypes.h"
#include "UObject/ObjectMacros.h"
#include "UObject/ObjectPtr.h"

class UClass;
class UFunction;
class UWorld;
class UPackage;

namespace nolva::platform::engine {
class FObjectRegistry;
class FReflectionAccess;
}  // namespace nolva::platform::engine

class UObject {
 public:
  UObject();
  virtual ~UObject();
  UObject(const UObject&) = delete;
  UObject& operator=(const UObject&) = delete;

  static UClass* StaticClass();

  UClass* GetClass() const { return ClassPrivate; }
  FName GetFName() const { return NamePrivate; }
  FString GetName() const { return NamePrivate.ToString(); }
  UObject* GetOuter() const { return OuterPrivate; }
  // Outer path + "." + name; a package's path is its name.
  FString GetPathName() const;
  UPackage* GetOutermost() const;
  // The world of an actor, of a component's owner, else of the outer; null when none.
  virtual UWorld* GetWorld() const;
  bool IsA(const UClass* SomeBase) const;
  template <typename T>
  bool IsA() const {
    return IsA(T::StaticClass());
  }
  EObjectFlags GetFlags() const { return ObjectFlags; }
  bool HasAnyFlags(EObjectFlags Flags) const { return (ObjectFlags & Flags) != RF_NoFlags; }
  void SetFlags(EObjectFlags Flags) { ObjectFlags |= Flags; }
  void ClearFlags(EObjectFlags Flags) { ObjectFlags &= ~Flags; }
  int32 GetUniqueID() const { return InternalIndex; }

  void AddToRoot();
  void RemoveFromRoot();
  bool IsRooted() const;
  // From here IsValid is false and weak pointers are null; the memory stays until the next collection.
  void MarkAsGarbage();
  bool IsGarbage() const { return bGarbage; }

  // Each override must reach the base, else the collection raises "failed to route BeginDestroy".
  virtual void BeginDestroy();
  virtual void FinishDestroy();

  // Searches the class, then its supers, by name ignoring case; null when absent.
  UFunction* FindFunction(FName Name) const;
  UFunction* FindFunctionChecked(FName Name) const;
  // Runs the function's thunk with the caller's parameter block. A null block for a function with
  // parameters, or a function of a class this object does not derive from, is a fatal error.
  virtual void ProcessEvent(UFunction* Function, void* Parms);

  template <typename T>
  T* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false);

 private:
  friend class nolva::platform::engine::FObjectRegistry;
  friend class nolva::platform::engine::FReflectionAccess;

  UClass* ClassPrivate = nullptr;
  FName NamePrivate;
  UObject* OuterPrivate = nullptr;
  EObjectFlags ObjectFlags = RF_NoFlags;
  int32 InternalIndex = INDEX_NONE;
  bool bGarbage = false;
};

// False for null and for objects marked as garbage.
inline bool IsValid(const UObject* Object) { return Object != nullptr && !Object->IsGarbage(); }

#include "UObject/UObjectGlobals.h"

template <typename T>
T* UObject::CreateDefaultSubobject(FName SubobjectName, bool bTransient) {
  const EObjectFlags Flags = RF_DefaultSubObject | (bTransient ? RF_Transient : RF_NoFlags) |
                             (HasAnyFlags(RF_ClassDefaultObject) ? RF_ArchetypeObject : RF_NoFlags);
  return NewObject<T>(this, T::StaticClass(), SubobjectName, Flags);
}
