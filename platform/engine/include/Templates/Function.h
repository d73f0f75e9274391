// Callable wrappers: TFunction (copyable) and TUniqueFunction (move-only), thin over the standard library.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "nolva/platform/engine/FatalErrorCore.h"

// Wraps callables behind a fixed signature. TFunction is std::function itself, so its target must
// be copyable; TUniqueFunction keeps its target on the heap behind IImpl and calls it through a
// virtual method, which lets it own move-only captures such as a std::unique_ptr.
template <typename Signature>
using TFunction = std::function<Signature>;

template <typename Signature>
class TUniqueFunction;

template <typename R, typename... Args>
class TUniqueFunction<R(Args...)> {
 public:
  TUniqueFunction() = default;
  TUniqueFunction(std::nullptr_t) {}
  // The first condition keeps a TUniqueFunction from being wrapped inside another one; the second
  // rejects callables that do not fit the signature at overload resolution.
  template <typename F>
  requires(!std::is_same_v<std::decay_t<F>, TUniqueFunction> && std::is_invocable_r_v<R, F&, Args...>)
      TUniqueFunction(F&& Callable)
      : Impl(std::make_unique<TImpl<std::decay_t<F>>>(std::forward<F>(Callable))) {}
  TUniqueFunction(TUniqueFunction&&) noexcept = default;
  TUniqueFunction& operator=(TUniqueFunction&&) noexcept = default;

  explicit operator bool() const { return Impl != nullptr; }
  bool IsSet() const { return Impl != nullptr; }
  // The const covers only the pointer, not the target, so a mutable lambda can still change its
  // own state here.
  R operator()(Args... Values) const {
    NOLVA_ENGINE_CHECK(Impl != nullptr, "TUniqueFunction called while empty");
    return Impl->Call(std::forward<Args>(Values)...);
  }

 private:
  struct IImpl {
    // Impl deletes a TImpl through this base, so the destructor must be virtual for the stored
    // callable to be destroyed.
    virtual ~IImpl() = default;
    virtual R Call(Args... Values) = 0;
  };
  template <typename F>
  struct TImpl final : IImpl {
    template <typename G>
    explicit TImpl(G&& Callable) : Fn(std::forward<G>(Callable)) {}
    R Call(Args... Values) override { return std::invoke(Fn, std::forward<Args>(Values)...); }
    F Fn;
  };
  std::unique_ptr<IImpl> Impl;
};
