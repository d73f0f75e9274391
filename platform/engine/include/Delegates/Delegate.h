// Native and dynamic delegates. Native bindings are lambdas, raw or static functions, or weak object
// bindings skipped once the object is gone. A multicast broadcast walks a snapshot in the order of adding:
// a binding removed during it is not called after its removal; one added is first called by the next one.
// Dynamic bindings are a weak object plus a function name, called through ProcessEvent.
#pragma once

#include <array>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "Misc/AssertionMacros.h"
#include "UObject/UnrealType.h"
#include "nolva/platform/engine/Reflection.h"

// Provides callbacks in two families. Native delegates hide any callable behind a shared binding
// object, and their multicast form wraps each in a shared entry with a handle, so that a running
// broadcast sees removals. Dynamic delegates store only a weak object and a function name, look
// the function up at each call and pass the arguments through a parameter block that CallDynamic
// lays out from reflection data. The macros at the end supply a dynamic binding with both the
// method pointer, for compile-time checks, and its text, for the name.
class FDelegateHandle {
 public:
  FDelegateHandle() = default;
  bool IsValid() const { return Id != 0; }
  void Reset() { Id = 0; }
  friend bool operator==(const FDelegateHandle& A, const FDelegateHandle& B) { return A.Id == B.Id; }

 private:
  // Only the multicast delegates can make a handle with an Id; others can just copy, compare or
  // reset one.
  template <typename>
  friend class TMulticastDelegate;
  explicit FDelegateHandle(uint64 InId) : Id(InId) {}
  // Counts up before returning, so the first Id is 1 and 0 stays free to mean invalid. The counter
  // is shared by all signatures, so a handle from one multicast delegate matches no entry of
  // another.
  static uint64 NextId() {
    static uint64 Counter = 0;
    return ++Counter;
  }
  uint64 Id = 0;
};

template <typename Signature>
class TDelegate;

// Copies of a delegate share one binding object, including any state a lambda keeps; Unbind or a
// new bind on one copy leaves the others as they were.
template <typename R, typename... A>
class TDelegate<R(A...)> {
 public:
  TDelegate() = default;

  // Stores a decayed copy of the functor, but whatever it captures by reference or pointer is not
  // watched: the binding always counts as bound.
  template <typename F>
  void BindLambda(F&& Functor) {
    Binding = std::make_shared<TLambda<std::decay_t<F>>>(std::forward<F>(Functor));
  }
  // C may be a base class of U, so inherited methods can be bound; the stored UObject pointer is
  // cast back to U for the call.
  template <typename U, typename C>
  void BindUObject(U* Object, R (C::*Method)(A...)) {
    BindWeak(Object,
             [Method](UObject* O, A... Args) -> R { return (static_cast<U*>(O)->*Method)(std::forward<A>(Args)...); });
  }
  template <typename U, typename C>
  void BindUObject(U* Object, R (C::*Method)(A...) const) {
    BindWeak(Object, [Method](UObject* O, A... Args) -> R {
      return (static_cast<const U*>(O)->*Method)(std::forward<A>(Args)...);
    });
  }
  // Holds a plain pointer and cannot notice the object's end, so the owner must remove the binding
  // before the object dies. The pointer is also stored beside the functor so that RemoveAll can
  // find it.
  template <typename U, typename C>
  void BindRaw(U* Object, R (C::*Method)(A...)) {
    Binding = std::make_shared<TLambda<std::function<R(A...)>>>(
        [Object, Method](A... Args) -> R { return (Object->*Method)(std::forward<A>(Args)...); }, Object);
  }
  void BindStatic(R (*Function)(A...)) { Binding = std::make_shared<TLambda<R (*)(A...)>>(Function); }

  template <typename F>
  static TDelegate CreateLambda(F&& Functor) {
    TDelegate D;
    D.BindLambda(std::forward<F>(Functor));
    return D;
  }
  template <typename U, typename M>
  static TDelegate CreateUObject(U* Object, M Method) {
    TDelegate D;
    D.BindUObject(Object, Method);
    return D;
  }
  template <typename U, typename M>
  static TDelegate CreateRaw(U* Object, M Method) {
    TDelegate D;
    D.BindRaw(Object, Method);
    return D;
  }
  static TDelegate CreateStatic(R (*Function)(A...)) {
    TDelegate D;
    D.BindStatic(Function);
    return D;
  }

  // For a weak binding the answer can turn false without any call to Unbind, once the object is
  // gone.
  bool IsBound() const { return Binding != nullptr && Binding->IsSafe(); }
  bool IsBoundToObject(const void* Object) const { return Binding != nullptr && Binding->Object() == Object; }
  void Unbind() { Binding.reset(); }
  // Fatal when unbound.
  R Execute(A... Args) const {
    if (!IsBound()) LowLevelFatalError(TEXT("Execute of an unbound delegate"));
    return Binding->Call(std::forward<A>(Args)...);
  }
  // Offered for void signatures only, because a call that was skipped would have no R to return.
  bool ExecuteIfBound(A... Args) const requires std::is_void_v<R> {
    if (!IsBound()) return false;
    Binding->Call(std::forward<A>(Args)...);
    return true;
  }

 private:
  // Hides the kind of callable behind virtual calls, so TDelegate itself depends on the signature
  // alone.
  struct IBinding {
    virtual ~IBinding() = default;
    virtual bool IsSafe() const = 0;
    virtual R Call(A... Args) const = 0;
    virtual const void* Object() const = 0;
  };
  template <typename F>
  struct TLambda final : IBinding {
    explicit TLambda(F InFn, const void* InObject = nullptr) : Fn(std::move(InFn)), Raw(InObject) {}
    bool IsSafe() const override { return true; }
    R Call(A... Args) const override { return Fn(std::forward<A>(Args)...); }
    const void* Object() const override { return Raw; }
    // Mutable because Call is const while a lambda declared mutable changes its own captures when
    // called.
    mutable F Fn;
    const void* Raw;
  };
  struct FWeak final : IBinding {
    TWeakObjectPtr<UObject> Target;
    std::function<R(UObject*, A...)> Fn;
    bool IsSafe() const override { return Target.IsValid(); }
    R Call(A... Args) const override { return Fn(Target.Get(), std::forward<A>(Args)...); }
    // Gives null once the object is gone, so a dead binding no longer matches the object's old
    // address.
    const void* Object() const override { return Target.Get(); }
  };
  template <typename F>
  void BindWeak(UObject* Object, F&& Fn) {
    auto Weak = std::make_shared<FWeak>();
    Weak->Target = Object;
    Weak->Fn = std::forward<F>(Fn);
    // Set last, so an earlier binding is replaced only when the new one is complete.
    Binding = std::move(Weak);
  }

  std::shared_ptr<IBinding> Binding;
};

template <typename Signature>
class TMulticastDelegate;

template <typename... A>
class TMulticastDelegate<void(A...)> {
 public:
  using FDelegate = TDelegate<void(A...)>;

  FDelegateHandle Add(FDelegate Delegate) {
    // Entries are shared rather than held by value so that the list and each broadcast's snapshot
    // refer to the same bRemoved flag.
    auto Entry = std::make_shared<FEntry>();
    Entry->Handle = FDelegateHandle(FDelegateHandle::NextId());
    Entry->Delegate = std::move(Delegate);
    Entries.Add(Entry);
    return Entry->Handle;
  }
  template <typename F>
  FDelegateHandle AddLambda(F&& Functor) {
    return Add(FDelegate::CreateLambda(std::forward<F>(Functor)));
  }
  template <typename U, typename M>
  FDelegateHandle AddUObject(U* Object, M Method) {
    return Add(FDelegate::CreateUObject(Object, Method));
  }
  template <typename U, typename M>
  FDelegateHandle AddRaw(U* Object, M Method) {
    return Add(FDelegate::CreateRaw(Object, Method));
  }
  FDelegateHandle AddStatic(void (*Function)(A...)) { return Add(FDelegate::CreateStatic(Function)); }

  // A default handle removes nothing, since no entry ever has Id 0. Returns whether an entry was
  // found.
  bool Remove(FDelegateHandle Handle) {
    return RemoveWhere([&](const FEntry& E) { return E.Handle == Handle; }) > 0;
  }
  int32 RemoveAll(const void* Object) {
    // Lambda and static bindings report a null object, so without the null test RemoveAll(nullptr)
    // would drop all of them.
    return RemoveWhere([&](const FEntry& E) { return Object != nullptr && E.Delegate.IsBoundToObject(Object); });
  }
  void Clear() {
    RemoveWhere([](const FEntry&) { return true; });
  }
  // True only if at least one binding can still be called; entries whose object is gone stay in
  // the list but do not count.
  bool IsBound() const {
    for (const auto& E : Entries)
      if (E->Delegate.IsBound()) return true;
    return false;
  }
  bool IsBoundToObject(const void* Object) const {
    for (const auto& E : Entries)
      if (E->Delegate.IsBoundToObject(Object)) return true;
    return false;
  }
  void Broadcast(A... Args) const {
    // Callbacks may add or remove bindings and so reshape Entries; the copy keeps the loop's
    // iterators and the entries themselves alive.
    const TArray<std::shared_ptr<FEntry>> Snapshot = Entries;
    // The flag is read just before each call, so a callback can still stop a later one. Args are
    // passed on as lvalues, not forwarded, because a moved-from argument would reach the second
    // binding empty.
    for (const auto& E : Snapshot)
      if (!E->bRemoved && E->Delegate.IsBound()) E->Delegate.Execute(Args...);
  }

 private:
  struct FEntry {
    FDelegateHandle Handle;
    FDelegate Delegate;
    bool bRemoved = false;
  };
  template <typename P>
  int32 RemoveWhere(const P& Predicate) {
    // Marking comes before erasing: a broadcast in progress holds its own list and learns of the
    // removal only through the flag.
    for (const auto& E : Entries)
      if (Predicate(*E)) E->bRemoved = true;
    return Entries.RemoveAll([](const std::shared_ptr<FEntry>& E) { return E->bRemoved; });
  }
  TArray<std::shared_ptr<FEntry>> Entries;
};

namespace nolva::platform::engine {

// "&UMyClass::OnThing" -> "OnThing".
FName FunctionNameFromQualified(const TCHAR* Qualified);
// Never returns, so callers may use the object and function after the check without a further
// test.
[[noreturn]] void FailDynamicBinding(const UObject* Object, FName Function);
[[noreturn]] void FailSignature(const UFunction* Function);

// Copy-constructs each argument at its parameter's offset in a block of the function's layout, calls
// ProcessEvent and destroys the block; parameters that differ from the signature are a fatal error.
template <typename... A>
void CallDynamic(UObject* Object, UFunction* Function, const A&... Args) {
  TArray<FProperty*> Parameters;
  FProperty* Return = nullptr;
  // Walks the function's own properties in order, skipping locals, and keeps the return value
  // apart since callers pass no argument for it.
  for (TFieldIterator<FProperty> It(Function, EFieldIteratorFlags::ExcludeSuper); It; ++It) {
    if (!It->HasAnyPropertyFlags(CPF_Parm)) continue;
    if (It->HasAnyPropertyFlags(CPF_ReturnParm)) {
      Return = *It;
    } else {
      Parameters.Add(*It);
    }
  }
  constexpr int32 Count = static_cast<int32>(sizeof...(A));
  const std::array<const void*, sizeof...(A)> Types = {CppTypeId<std::remove_cvref_t<A>>()...};
  // Count and types are checked before any memory is taken. Types must match exactly after const
  // and reference are stripped; no conversion is tried, so an int32 for a float parameter is
  // fatal.
  if (Parameters.Num() != Count) FailSignature(Function);
  for (int32 I = 0; I < Count; ++I)
    if (Parameters[I]->GetCppTypeId() != Types[static_cast<size_t>(I)]) FailSignature(Function);
  const size_t Alignment = static_cast<size_t>(Function->GetMinAlignment());
  // A function with neither parameters nor a return value gets a null block and no allocation.
  void* Block = Function->ParmsSize > 0 ? ::operator new (Function->ParmsSize, std::align_val_t{Alignment}) : nullptr;
  // The comma fold below runs left to right, so Index pairs the first argument with the first
  // parameter, the second with the second, and so on.
  int32 Index = 0;
  ((::new (static_cast<uint8*>(Block) + Parameters[Index++]->GetOffset_ForInternal()) std::remove_cvref_t<A>(Args)),
   ...);
  // The return slot needs a live value before the call, as the function writes to it and FRelease
  // destroys it afterwards; the result itself is discarded.
  if (Return != nullptr) Return->InitializeValue_InContainer(Block);
  // Cleans up when the scope ends, also if the call throws. Values are destroyed before the memory
  // goes, and by their properties, since the function may have changed them.
  struct FRelease {
    void* Block;
    size_t Alignment;
    const TArray<FProperty*>& Parameters;
    FProperty* Return;
    ~FRelease() {
      for (FProperty* P : Parameters) P->DestroyValue_InContainer(Block);
      if (Return != nullptr) Return->DestroyValue_InContainer(Block);
      if (Block != nullptr) ::operator delete (Block, std::align_val_t{Alignment});
    }
  } Release{Block, Alignment, Parameters, Return};
  Object->ProcessEvent(Function, Block);
}

class FScriptDelegate : public FScriptDelegateTag {
 public:
  // Checks nothing: a wrong name is accepted and simply leaves IsBound false, whereas the macro
  // route fails at once.
  void BindUFunction(UObject* Object, const FName& Name) {
    Target = Object;
    FunctionName = Name;
  }
  void Unbind() {
    Target.Reset();
    FunctionName = FName();
  }
  // A name, a live object and FindFunction finding it.
  bool IsBound() const { return Resolve() != nullptr; }
  UObject* GetUObject() const { return Target.Get(); }
  FName GetFunctionName() const { return FunctionName; }
  bool IsBoundTo(const UObject* Object, FName Name) const { return Target.Get() == Object && FunctionName == Name; }
  friend bool operator==(const FScriptDelegate& A, const FScriptDelegate& B) {
    return A.Target == B.Target && A.FunctionName == B.FunctionName;
  }
  // Looks the function up by name each time and stores no pointer to it. Null covers a dead
  // object, no name and a name the object does not have.
  UFunction* Resolve() const {
    UObject* Object = Target.Get();
    return Object != nullptr && !FunctionName.IsNone() ? Object->FindFunction(FunctionName) : nullptr;
  }

 private:
  TWeakObjectPtr<UObject> Target;
  FName FunctionName;
};

template <typename... A>
class TBaseDynamicDelegate : public FScriptDelegate {
 public:
  // The unnamed method pointer is never called; it serves to deduce C and make the compiler check
  // the parameter types. The function that runs is found by name.
  template <typename U, typename C>
  void Internal_BindDynamic(U* Object, void (C::*)(A...), const TCHAR* QualifiedName) {
    static_assert(std::is_base_of_v<C, U>, "the function belongs to another class");
    const FName Name = FunctionNameFromQualified(QualifiedName);
    // Fails when binding, where the mistake was made, because a later call would silently skip a
    // function it cannot find.
    if (Object == nullptr || Object->FindFunction(Name) == nullptr) FailDynamicBinding(Object, Name);
    BindUFunction(Object, Name);
  }
  bool ExecuteIfBound(A... Args) const {
    UFunction* Function = Resolve();
    // False means nothing ran; Execute turns that same result into a fatal error.
    if (Function == nullptr) return false;
    CallDynamic(GetUObject(), Function, Args...);
    return true;
  }
  void Execute(A... Args) const {
    if (!ExecuteIfBound(Args...)) LowLevelFatalError(TEXT("Execute of an unbound dynamic delegate"));
  }
};

class FMulticastScriptDelegate : public FMulticastScriptDelegateTag {
 public:
  bool IsBound() const {
    for (const FScriptDelegate& D : InvocationList)
      if (D.IsBound()) return true;
    return false;
  }
  bool Contains(const UObject* Object, FName Name) const {
    for (const FScriptDelegate& D : InvocationList)
      if (D.IsBoundTo(Object, Name)) return true;
    return false;
  }
  // Drops every binding of the object, whatever the function. Bindings whose object is gone report
  // null, so a null argument clears those out.
  void RemoveAll(const UObject* Object) {
    InvocationList.RemoveAll([Object](const FScriptDelegate& D) { return D.GetUObject() == Object; });
  }
  void Clear() { InvocationList.Empty(); }
  const TArray<FScriptDelegate>& GetInvocationList() const { return InvocationList; }

 protected:
  TArray<FScriptDelegate> InvocationList;
};

template <typename... A>
class TBaseDynamicMulticastDelegate : public FMulticastScriptDelegate {
 public:
  // No uniqueness test: added twice, called twice.
  template <typename U, typename C>
  void Internal_AddDynamic(U* Object, void (C::*Method)(A...), const TCHAR* QualifiedName) {
    InvocationList.Add(Make(Object, Method, QualifiedName));
  }
  template <typename U, typename C>
  void Internal_AddUniqueDynamic(U* Object, void (C::*Method)(A...), const TCHAR* QualifiedName) {
    const FScriptDelegate D = Make(Object, Method, QualifiedName);
    // Two bindings are the same when object and function name both match, so one object may still
    // bind several functions.
    if (!InvocationList.Contains(D)) InvocationList.Add(D);
  }
  // Removes the first matching binding.
  template <typename U, typename C>
  void Internal_RemoveDynamic(U* Object, void (C::*)(A...), const TCHAR* QualifiedName) {
    // Unlike adding, removal does not require the function to exist; with no match the list stays
    // as it is.
    const FName Name = FunctionNameFromQualified(QualifiedName);
    const int32 Index =
        InvocationList.IndexOfByPredicate([&](const FScriptDelegate& D) { return D.IsBoundTo(Object, Name); });
    if (Index != INDEX_NONE) InvocationList.RemoveAt(Index);
  }
  template <typename U, typename C>
  bool Internal_IsAlreadyBound(U* Object, void (C::*)(A...), const TCHAR* QualifiedName) const {
    return Contains(Object, FunctionNameFromQualified(QualifiedName));
  }
  // Over a snapshot, skipping dead objects and missing functions.
  void Broadcast(A... Args) const {
    // The copy lets a called function change InvocationList without disturbing this loop.
    const TArray<FScriptDelegate> Snapshot = InvocationList;
    for (const FScriptDelegate& D : Snapshot) {
      UFunction* Function = D.Resolve();
      // Each call copies the arguments into a fresh block, so one function changing its parameters
      // does not affect the next.
      if (Function != nullptr) CallDynamic(D.GetUObject(), Function, Args...);
    }
  }

 private:
  // The shared path for both ways of adding, so they apply the same checks: C must be U or its
  // base, the object non-null and the function known to reflection.
  template <typename U, typename C>
  static FScriptDelegate Make(U* Object, void (C::*)(A...), const TCHAR* QualifiedName) {
    static_assert(std::is_base_of_v<C, U>, "the function belongs to another class");
    const FName Name = FunctionNameFromQualified(QualifiedName);
    if (Object == nullptr || Object->FindFunction(Name) == nullptr) FailDynamicBinding(Object, Name);
    FScriptDelegate D;
    D.BindUFunction(Object, Name);
    return D;
  }
};

}  // namespace nolva::platform::engine

// The # operator turns the argument into text, so AddDynamic(this, &UMyClass::OnThing) also passes
// "&UMyClass::OnThing", from which the bare name is taken. Write the qualified method directly: a
// variable holding the pointer would give its own name instead.
#define BindDynamic(UserObject, FuncName) Internal_BindDynamic(UserObject, FuncName, TEXT(#FuncName))
#define AddDynamic(UserObject, FuncName) Internal_AddDynamic(UserObject, FuncName, TEXT(#FuncName))
#define AddUniqueDynamic(UserObject, FuncName) Internal_AddUniqueDynamic(UserObject, FuncName, TEXT(#FuncName))
#define RemoveDynamic(UserObject, FuncName) Internal_RemoveDynamic(UserObject, FuncName, TEXT(#FuncName))
#define IsAlreadyBound(UserObject, FuncName) Internal_IsAlreadyBound(UserObject, FuncName, TEXT(#FuncName))

#include "Delegates/DelegateCombinations.h"
