// TObjectPtr: a plain pointer wrapper with the layout of T*, so reflection reads it as an object reference.
#pragma once

#include <cstddef>

template <typename T>
class TObjectPtr {
 public:
  TObjectPtr() = default;
  TObjectPtr(std::nullptr_t) {}
  TObjectPtr(T* InObject) : Object(InObject) {}
  template <typename U>
  TObjectPtr(const TObjectPtr<U>& Other) : Object(Other.Get()) {}
  T* Get() const { return Object; }
  operator T*() const { return Object; }
  T* operator->() const { return Object; }
  T& operator*() const { return *Object; }
  explicit operator bool() const { return Object != nullptr; }
  friend bool operator==(const TObjectPtr& A, const TObjectPtr& B) { return A.Object == B.Object; }
  friend bool operator==(const TObjectPtr& A, const T* B) { return A.Object == B; }

 private:
  T* Object = nullptr;
};
static_assert(sizeof(TObjectPtr<int>) == sizeof(int*));
