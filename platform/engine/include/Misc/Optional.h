// TOptional: an optional value with the engine's member names, over std::optional.
#pragma once

#include <optional>
#include <utility>

#include "nolva/platform/engine/FatalErrorCore.h"

// Extends std::optional with checked access: GetValue is fatal on an unset value, while Get falls
// back to a default. The standard operators stay available, and a plain * does not go through that
// check.
template <typename T>
class TOptional : public std::optional<T> {
 public:
  using std::optional<T>::optional;
  bool IsSet() const { return this->has_value(); }
  const T& GetValue() const {
    NOLVA_ENGINE_CHECK(this->has_value(), "TOptional::GetValue on an unset optional");
    return **this;
  }
  T& GetValue() {
    NOLVA_ENGINE_CHECK(this->has_value(), "TOptional::GetValue on an unset optional");
    return **this;
  }
  // The result may refer to DefaultValue itself, so with a temporary default it must be copied
  // before the full expression ends.
  const T& Get(const T& DefaultValue) const { return this->has_value() ? **this : DefaultValue; }
  void Reset() { this->reset(); }
  template <typename... A>
  T& Emplace(A&&... Args) {
    return this->emplace(std::forward<A>(Args)...);
  }
};
