// Test hook into FText: its flags word and the use count of its shared text data.
#pragma once

#include "Internationalization/Text.h"

namespace nolva::platform::engine {

class FTextAccess {
 public:
  static uint32 GetFlags(const FText& Text) { return Text.Flags; }
  static void SetFlags(FText& Text, uint32 Flags) { Text.Flags = Flags; }
  static long GetUseCount(const FText& Text) { return Text.Data.use_count(); }
  static const void* GetDataAddress(const FText& Text) { return Text.Data.get(); }
};

}  // namespace nolva::platform::engine
