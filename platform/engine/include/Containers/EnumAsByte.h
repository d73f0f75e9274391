// TEnumAsByte: an enum stored in one byte, reflected as an FByteProperty with its enum.
#pragma once

#include "CoreTypes.h"

template <typename E>
class TEnumAsByte {
 public:
  TEnumAsByte() = default;
  TEnumAsByte(E InValue) : Value(static_cast<uint8>(InValue)) {}
  operator E() const { return static_cast<E>(Value); }
  E GetValue() const { return static_cast<E>(Value); }
  uint8 GetIntValue() const { return Value; }
  bool operator==(E Other) const { return Value == static_cast<uint8>(Other); }
  bool operator==(const TEnumAsByte& Other) const { return Value == Other.Value; }

 private:
  uint8 Value = 0;
};
