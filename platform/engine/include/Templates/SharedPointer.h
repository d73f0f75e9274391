// TSharedPtr, TSharedRef, TWeakPtr, MakeShared and TSharedFromThis: thin over std::shared_ptr. The thread
// mode is accepted and ignored (everything runs on the game thread). Dereferencing null is a fatal error.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "nolva/platform/engine/FatalErrorCore.h"

// Splits shared ownership over three handles: TSharedPtr may be null, TSharedRef is checked for
// null when made from a std::shared_ptr, and TWeakPtr observes without owning. MakeShared creates
// an object and returns a reference, which converts implicitly to the other two; ToSharedRef and
// Pin lead back. Conversions pass the underlying standard pointer through Std(), so all these
// handles share one count.
enum class ESPMode : unsigned char { NotThreadSafe = 0, ThreadSafe = 1 };

// The default mode may be given only once per template, so it stands on these declarations and the
// definitions below omit it.
template <typename T, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedRef;
template <typename T, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedPtr;
template <typename T, ESPMode Mode = ESPMode::ThreadSafe>
class TWeakPtr;

template <typename T, ESPMode Mode>
class TSharedPtr {
 public:
  TSharedPtr() = default;
  TSharedPtr(std::nullptr_t) {}
  // Starts a new count, so a raw pointer may be handed over only once; a second handle made this
  // way would delete the object again. The deleter remembers U, so the right destructor runs even
  // when T has no virtual one.
  template <typename U>
  requires std::is_convertible_v<U*, T*>
  explicit TSharedPtr(U* Object) : Ptr(Object) {}
  template <typename U, ESPMode M>
  requires std::is_convertible_v<U*, T*> TSharedPtr(const TSharedPtr<U, M>& Other) : Ptr(Other.Std()) {}
  template <typename U, ESPMode M>
  requires std::is_convertible_v<U*, T*> TSharedPtr(const TSharedRef<U, M>& Other) : Ptr(Other.Std()) {}
  explicit TSharedPtr(std::shared_ptr<T> Other) : Ptr(std::move(Other)) {}

  T* Get() const { return Ptr.get(); }
  bool IsValid() const { return Ptr != nullptr; }
  explicit operator bool() const { return Ptr != nullptr; }
  T& operator*() const {
    NOLVA_ENGINE_CHECK(Ptr != nullptr, "null TSharedPtr dereferenced");
    return *Ptr;
  }
  T* operator->() const {
    NOLVA_ENGINE_CHECK(Ptr != nullptr, "null TSharedPtr dereferenced");
    return Ptr.get();
  }
  void Reset() { Ptr.reset(); }
  TSharedRef<T, Mode> ToSharedRef() const;
  int32_t GetSharedReferenceCount() const { return static_cast<int32_t>(Ptr.use_count()); }
  const std::shared_ptr<T>& Std() const { return Ptr; }

  // Compares addresses, not the objects behind them.
  friend bool operator==(const TSharedPtr& A, const TSharedPtr& B) { return A.Ptr == B.Ptr; }
  friend bool operator==(const TSharedPtr& A, std::nullptr_t) { return A.Ptr == nullptr; }

 private:
  std::shared_ptr<T> Ptr;
};

template <typename T, ESPMode Mode>
class TSharedRef {
 public:
  // Accepts another reference without a test, since that one was checked when made. There is no
  // default or nullptr constructor, so a reference must be initialised.
  template <typename U, ESPMode M>
  requires std::is_convertible_v<U*, T*> TSharedRef(const TSharedRef<U, M>& Other) : Ptr(Other.Std()) {}
  explicit TSharedRef(std::shared_ptr<T> Other) : Ptr(std::move(Other)) {
    NOLVA_ENGINE_CHECK(Ptr != nullptr, "TSharedRef made from null");
  }

  // Access needs no null test because construction did it. A reference that was moved from no
  // longer holds an object and must not be dereferenced.
  T& Get() const { return *Ptr; }
  T& operator*() const { return *Ptr; }
  T* operator->() const { return Ptr.get(); }
  TSharedPtr<T, Mode> ToSharedPtr() const { return TSharedPtr<T, Mode>(Ptr); }
  int32_t GetSharedReferenceCount() const { return static_cast<int32_t>(Ptr.use_count()); }
  const std::shared_ptr<T>& Std() const { return Ptr; }

  friend bool operator==(const TSharedRef& A, const TSharedRef& B) { return A.Ptr == B.Ptr; }

 private:
  std::shared_ptr<T> Ptr;
};

template <typename T, ESPMode Mode>
TSharedRef<T, Mode> TSharedPtr<T, Mode>::ToSharedRef() const {
  // Copies the pointer, so this handle remains an owner. On null the constructor's check ends in a
  // fatal error, so test IsValid first where null is possible.
  return TSharedRef<T, Mode>(Ptr);
}

template <typename T, ESPMode Mode>
class TWeakPtr {
 public:
  TWeakPtr() = default;
  TWeakPtr(std::nullptr_t) {}
  template <typename U, ESPMode M>
  requires std::is_convertible_v<U*, T*> TWeakPtr(const TSharedPtr<U, M>& Other) : Ptr(Other.Std()) {}
  template <typename U, ESPMode M>
  requires std::is_convertible_v<U*, T*> TWeakPtr(const TSharedRef<U, M>& Other) : Ptr(Other.Std()) {}

  // lock() tests and takes ownership in one step: the result is null once the last owner has gone,
  // and otherwise keeps the object alive while held.
  TSharedPtr<T, Mode> Pin() const { return TSharedPtr<T, Mode>(Ptr.lock()); }
  bool IsValid() const { return !Ptr.expired(); }
  void Reset() { Ptr.reset(); }

 private:
  // Adds nothing to the owner count, which breaks cycles: a child can point back at the parent
  // that owns it without keeping it alive.
  std::weak_ptr<T> Ptr;
};

template <typename T, ESPMode Mode = ESPMode::ThreadSafe, typename... A>
TSharedRef<T, Mode> MakeShared(A&&... Args) {
  // Object and count share one allocation, so the object's memory is released only after the last
  // weak handle goes too, although its destructor runs with the last owner.
  return TSharedRef<T, Mode>(std::make_shared<T>(std::forward<A>(Args)...));
}

// Lets an object hand out handles that join its existing count. The hidden weak pointer is filled
// when the first shared owner is made, so AsShared called earlier, for example from the
// constructor, throws std::bad_weak_ptr. T must be the deriving class itself.
template <typename T, ESPMode Mode = ESPMode::ThreadSafe>
class TSharedFromThis : public std::enable_shared_from_this<T> {
 public:
  TSharedRef<T, Mode> AsShared() { return TSharedRef<T, Mode>(this->shared_from_this()); }
  TSharedRef<const T, Mode> AsShared() const { return TSharedRef<const T, Mode>(this->shared_from_this()); }
  // Goes through a temporary owner, so it has the same precondition as AsShared.
  TWeakPtr<T, Mode> AsWeak() { return TWeakPtr<T, Mode>(AsShared()); }
};

// There is no runtime type check: the object must really be a T. The result shares the source's
// count, and null stays null.
template <typename T, typename U, ESPMode M>
TSharedPtr<T, M> StaticCastSharedPtr(const TSharedPtr<U, M>& Other) {
  return TSharedPtr<T, M>(std::static_pointer_cast<T>(Other.Std()));
}
template <typename T, typename U, ESPMode M>
TSharedRef<T, M> StaticCastSharedRef(const TSharedRef<U, M>& Other) {
  return TSharedRef<T, M>(std::static_pointer_cast<T>(Other.Std()));
}
