// FText's shared empty data and FromString.
#include "Internationalization/Text.h"

namespace {
// Shared by empty texts, so making one needs no new string and Data still points at something.
const std::shared_ptr<const FString>& EmptyData() {
  static const std::shared_ptr<const FString> Empty = std::make_shared<const FString>();
  return Empty;
}
}  // namespace

FText::FText() : Data(EmptyData()) {}

const FText& FText::GetEmpty() {
  static const FText Empty;
  return Empty;
}

// Makes a temporary copy, which selects the overload below and leaves the caller's string
// untouched.
FText FText::FromString(const FString& Source) { return FromString(FString(Source)); }

FText FText::FromString(FString&& Source) {
  if (Source.IsEmpty()) return FText(EmptyData(), ETextFlag::CultureInvariant);
  return FText(std::make_shared<const FString>(std::move(Source)), ETextFlag::CultureInvariant);
}
