// FText: a shared pointer to immutable text data (the display string) plus a 32-bit flags word. Copies share
// the data; FText() and GetEmpty() share one empty data; FromString gives culture-invariant data.
#pragma once

#include <memory>

#include "Containers/UnrealString.h"

namespace ETextFlag {
enum Type : uint32 { Transient = 1u << 0, CultureInvariant = 1u << 1 };
}

namespace nolva::platform::engine {
class FTextAccess;
}

class FText {
 public:
  FText();
  static const FText& GetEmpty();
  static FText FromString(const FString& Source);
  static FText FromString(FString&& Source);

  const FString& ToString() const { return *Data; }
  bool IsEmpty() const { return Data->IsEmpty(); }
  bool IsCultureInvariant() const { return (Flags & ETextFlag::CultureInvariant) != 0; }
  // Same display string.
  bool EqualTo(const FText& Other) const { return Data->Equals(*Other.Data, ESearchCase::CaseSensitive); }
  // Same text data.
  bool IdenticalTo(const FText& Other) const { return Data == Other.Data; }

 private:
  friend class nolva::platform::engine::FTextAccess;
  FText(std::shared_ptr<const FString> InData, uint32 InFlags) : Data(std::move(InData)), Flags(InFlags) {}

  std::shared_ptr<const FString> Data;
  uint32 Flags = 0;
};
