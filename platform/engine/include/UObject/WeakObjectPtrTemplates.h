// TWeakObjectPtr: an object index and serial number. Get() is null once the object is garbage or gone.
#pragma once

#include "Templates/TypeHash.h"
#include "UObject/Object.h"

namespace nolva::platform::engine {
// Null unless the slot still holds the object of that serial number and it is not garbage.
UObject* ResolveWeakObject(int32 Index, int32 SerialNumber);
int32 GetObjectSerialNumber(const UObject* Object);
}  // namespace nolva::platform::engine

// Holds no pointer, only the two numbers, so it does not keep the object alive and cannot dangle:
// each Get() resolves them again. A default-constructed pointer, one set from null and one after
// Reset() hold the same values.
struct FWeakObjectPtr {
  FWeakObjectPtr() = default;
  FWeakObjectPtr(const UObject* Object) { *this = Object; }
  FWeakObjectPtr& operator=(const UObject* Object) {
    // Both fields come from the same object. Null gives INDEX_NONE and 0, so IsStale() is false
    // for a pointer that was cleared on purpose.
    ObjectIndex = Object != nullptr ? Object->GetUniqueID() : INDEX_NONE;
    ObjectSerialNumber = Object != nullptr ? nolva::platform::engine::GetObjectSerialNumber(Object) : 0;
    return *this;
  }
  UObject* Get() const {
    return ObjectIndex == INDEX_NONE ? nullptr
                                     : nolva::platform::engine::ResolveWeakObject(ObjectIndex, ObjectSerialNumber);
  }
  bool IsValid() const { return Get() != nullptr; }
  // Set once, now gone.
  bool IsStale() const { return ObjectIndex != INDEX_NONE && Get() == nullptr; }
  void Reset() { *this = nullptr; }
  // Compares identity, not liveness: two pointers to the same destroyed object stay equal, and
  // neither equals a null pointer.
  friend bool operator==(const FWeakObjectPtr& A, const FWeakObjectPtr& B) {
    return A.ObjectIndex == B.ObjectIndex && A.ObjectSerialNumber == B.ObjectSerialNumber;
  }
  friend uint32 GetTypeHash(const FWeakObjectPtr& P) {
    // Hashes exactly the fields that equality compares, so the hash does not change when the
    // object dies.
    return HashCombine(::GetTypeHash(P.ObjectIndex), ::GetTypeHash(P.ObjectSerialNumber));
  }

  int32 ObjectIndex = INDEX_NONE;
  int32 ObjectSerialNumber = 0;
};

template <typename T>
class TWeakObjectPtr {
 public:
  TWeakObjectPtr() = default;
  TWeakObjectPtr(std::nullptr_t) {}
  TWeakObjectPtr(const T* Object) : Weak(Object) {}
  // Copies the index and serial number without resolving them, so a stale pointer converts to a
  // stale pointer.
  template <typename U>
  requires std::is_convertible_v<U*, T*> TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.GetWeak()) {}
  TWeakObjectPtr& operator=(const T* Object) {
    Weak = Object;
    return *this;
  }
  T* Get() const { return static_cast<T*>(Weak.Get()); }
  bool IsValid() const { return Weak.IsValid(); }
  bool IsStale() const { return Weak.IsStale(); }
  void Reset() { Weak.Reset(); }
  T* operator->() const { return Get(); }
  // The caller must know the object is alive, since Get() may return null.
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return IsValid(); }
  const FWeakObjectPtr& GetWeak() const { return Weak; }
  friend bool operator==(const TWeakObjectPtr& A, const TWeakObjectPtr& B) { return A.Weak == B.Weak; }
  friend uint32 GetTypeHash(const TWeakObjectPtr& P) { return GetTypeHash(P.Weak); }

 private:
  FWeakObjectPtr Weak;
};
