// GetTypeHash for the built-in types, the hash TMap and TSet use. Floats fold -0.0 to 0.0 so that values
// that compare equal hash equally; NaN compares unequal to everything and may hash anywhere.
#pragma once

#include <cstring>
#include <type_traits>

#include "CoreTypes.h"

inline constexpr uint32 HashCombine(uint32 A, uint32 B) { return A ^ (B + 0x9e3779b9u + (A << 6) + (A >> 2)); }

template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) inline uint32 GetTypeHash(T Value) {
  const uint64 V = static_cast<uint64>(Value);
  return static_cast<uint32>(V) ^ static_cast<uint32>(V >> 32) * 23u;
}

inline uint32 GetTypeHash(float Value) {
  if (Value == 0.0f) Value = 0.0f;
  uint32 Bits;
  std::memcpy(&Bits, &Value, sizeof(Bits));
  return Bits;
}

inline uint32 GetTypeHash(double Value) {
  if (Value == 0.0) Value = 0.0;
  uint64 Bits;
  std::memcpy(&Bits, &Value, sizeof(Bits));
  return GetTypeHash(Bits);
}

template <typename T>
inline uint32 GetTypeHash(T* Pointer) {
  return GetTypeHash(reinterpret_cast<UPTRINT>(Pointer) >> 4);
}
