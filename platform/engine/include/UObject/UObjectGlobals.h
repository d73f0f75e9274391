// Making, finding, casting and collecting objects. Garbage collection is explicit: CollectGarbage runs when a
// test, the headless game or shutdown asks; memory is freed only there, so a raw pointer stays readable until
// the next collection and is a use after free after it.
#pragma once

#include <type_traits>

#include "UObject/Object.h"

namespace nolva::platform::engine {
// Allocates Class's full size, runs its constructor and registers the object. Fatal for a null or abstract
// class, or one that is not a Required.
UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags, const UClass* Required);
// The class default object, made on first request.
UObject* GetClassDefaultObject(UClass* Class);
}  // namespace nolva::platform::engine

UPackage* GetTransientPackage();

template <typename T>
T* NewObject(UObject* Outer = nullptr, UClass* Class = T::StaticClass(), FName Name = NAME_None,
             EObjectFlags Flags = RF_NoFlags) {
  return static_cast<T*>(nolva::platform::engine::StaticConstructObject(Class, Outer, Name, Flags, T::StaticClass()));
}

template <typename T>
const T* GetDefault() {
  return static_cast<const T*>(nolva::platform::engine::GetClassDefaultObject(T::StaticClass()));
}
template <typename T>
T* GetMutableDefault() {
  return static_cast<T*>(nolva::platform::engine::GetClassDefaultObject(T::StaticClass()));
}

template <typename T, typename U>
T* Cast(U* Object) {
  static_assert(std::is_base_of_v<UObject, U> && std::is_base_of_v<UObject, T>, "Cast is for objects");
  return Object != nullptr && Object->IsA(T::StaticClass()) ? static_cast<T*>(Object) : nullptr;
}
template <typename T, typename U>
const T* Cast(const U* Object) {
  return Cast<T>(const_cast<U*>(Object));
}
namespace nolva::platform::engine {
[[noreturn]] void FailCastChecked(const UObject* Object, const UClass* Target);
}
template <typename T, typename U>
T* CastChecked(U* Object) {
  T* Result = Cast<T>(Object);
  if (Result == nullptr) nolva::platform::engine::FailCastChecked(Object, T::StaticClass());
  return Result;
}

// Destroys every object that is not reached from the roots, or is marked as garbage; KeepFlags adds roots.
void CollectGarbage(EObjectFlags KeepFlags = GARBAGE_COLLECTION_KEEPFLAGS, bool bPerformFullPurge = true);

// Finds a registered class, struct or enum by path, ignoring case; null when absent or not a Class.
UObject* StaticLoadObject(UClass* Class, UObject* InOuter, const TCHAR* Name, const TCHAR* Filename = nullptr,
                          uint32 LoadFlags = 0, void* Sandbox = nullptr, bool bAllowObjectReconciliation = true,
                          void* InstancingContext = nullptr);
template <typename T>
T* LoadObject(UObject* Outer, const TCHAR* Name, const TCHAR* Filename = nullptr, uint32 LoadFlags = 0,
              void* Sandbox = nullptr) {
  return static_cast<T*>(StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox));
}
