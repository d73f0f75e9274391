// The printf-like formatter behind FString::Printf, UE_LOG and LowLevelFatalError. Each argument is
// captured with its type, and each specifier is checked against it: a mismatch or a wrong argument count
// gives "<bad format>" instead of a misread value.
#pragma once

#include <type_traits>

#include "CoreTypes.h"

class FString;

namespace nolva::platform::engine {

struct FFormatArg {
  enum class EKind : uint8 { Signed, Unsigned, Float, String, Char, Pointer, Unsupported };
  EKind Kind = EKind::Unsupported;
  uint8 Size = 0;  // bytes of the integer argument
  union {
    int64 Signed;
    uint64 Unsigned;
    double Float;
    const TCHAR* String;
    const void* Pointer;
  };
  FFormatArg() : Signed(0) {}
};

template <typename T>
FFormatArg MakeFormatArg(const T& Value) {
  using D = std::decay_t<T>;
  FFormatArg Arg;
  if constexpr (std::is_same_v<D, TCHAR*> || std::is_same_v<D, const TCHAR*>) {
    Arg.Kind = FFormatArg::EKind::String;
    Arg.String = Value;
  } else if constexpr (std::is_same_v<D, TCHAR> || std::is_same_v<D, char>) {
    Arg.Kind = FFormatArg::EKind::Char;
    Arg.Unsigned = static_cast<uint64>(static_cast<std::make_unsigned_t<D>>(Value));
  } else if constexpr (std::is_same_v<D, bool>) {
    Arg.Kind = FFormatArg::EKind::Unsupported;
  } else if constexpr (std::is_enum_v<D>) {
    return MakeFormatArg(static_cast<std::underlying_type_t<D>>(Value));
  } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
    Arg.Kind = FFormatArg::EKind::Signed;
    Arg.Size = sizeof(D);
    Arg.Signed = Value;
  } else if constexpr (std::is_integral_v<D>) {
    Arg.Kind = FFormatArg::EKind::Unsigned;
    Arg.Size = sizeof(D);
    Arg.Unsigned = Value;
  } else if constexpr (std::is_floating_point_v<D>) {
    Arg.Kind = FFormatArg::EKind::Float;
    Arg.Float = static_cast<double>(Value);
  } else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>) {
    Arg.Kind = FFormatArg::EKind::Pointer;
    Arg.Pointer = reinterpret_cast<const void*>(Value);
  }
  return Arg;
}

FString FormatWithArgs(const TCHAR* Format, const FFormatArg* Args, int32 Count);

template <typename... A>
FString Format(const TCHAR* Fmt, const A&... Values);

}  // namespace nolva::platform::engine
