// Conversions between TCHAR (UTF-16) and UTF-8. A pointer alone stops at the first NUL; the (pointer,
// length) forms convert exactly that many units. Malformed UTF-8 gives U+FFFD per bad sequence and an
// unpaired surrogate gives U+FFFD; valid text round-trips unchanged. Results are NUL-terminated.
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"

class FTCHARToUTF8 {
 public:
  explicit FTCHARToUTF8(const TCHAR* Source);
  FTCHARToUTF8(const TCHAR* Source, int32 Length);
  const ANSICHAR* Get() const { return Buffer.GetData(); }
  // Bytes without the terminator.
  int32 Length() const { return Buffer.Num() - 1; }

 private:
  TArray<ANSICHAR> Buffer;
};

class FUTF8ToTCHAR {
 public:
  explicit FUTF8ToTCHAR(const ANSICHAR* Source);
  FUTF8ToTCHAR(const ANSICHAR* Source, int32 Length);
  const TCHAR* Get() const { return Buffer.GetData(); }
  // Code units without the terminator.
  int32 Length() const { return Buffer.Num() - 1; }

 private:
  TArray<TCHAR> Buffer;
};

// The temporaries live to the end of the full expression.
#define TCHAR_TO_UTF8(Text) (FTCHARToUTF8(static_cast<const TCHAR*>(Text)).Get())
#define UTF8_TO_TCHAR(Text) (FUTF8ToTCHAR(static_cast<const ANSICHAR*>(Text)).Get())
