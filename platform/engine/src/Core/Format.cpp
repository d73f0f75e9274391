// The checked printf-like formatter: every specifier is matched against the captured argument kind.
#include <cstdio>
#include <string>

#include "Containers/UnrealString.h"

namespace nolva::platform::engine {
namespace {

using EKind = FFormatArg::EKind;

bool IsInteger(const FFormatArg& A) { return A.Kind == EKind::Signed || A.Kind == EKind::Unsigned; }

void AppendAscii(FString& Out, const char* Text) {
  // Going through unsigned char keeps a byte above 127 from being sign-extended when widened.
  for (; *Text != 0; ++Text) Out.AppendChar(static_cast<TCHAR>(static_cast<unsigned char>(*Text)));
}

// Pads for %c and %s, whose TCHAR text does not go through snprintf. Text longer than the width is
// not cut.
void AppendPadded(FString& Out, const TCHAR* Text, int32 Length, int32 Width, bool bLeft) {
  const int32 Pad = Width > Length ? Width - Length : 0;
  if (!bLeft)
    for (int32 I = 0; I < Pad; ++I) Out.AppendChar(u' ');
  Out.AppendChars(Text, Length);
  if (bLeft)
    for (int32 I = 0; I < Pad; ++I) Out.AppendChar(u' ');
}

}  // namespace

// Rebuilds each specifier as a narrow one for snprintf once the argument's kind and size fit. Any
// mismatch returns the bad-format text and drops the output gathered so far.
FString FormatWithArgs(const TCHAR* Format, const FFormatArg* Args, int32 Count) {
  static const FString Bad(u"<bad format>");
  if (Format == nullptr) return Bad;
  FString Out;
  int32 Next = 0;
  for (const TCHAR* P = Format; *P != 0; ++P) {
    if (*P != u'%') {
      Out.AppendChar(*P);
      continue;
    }
    ++P;
    if (*P == u'%') {
      Out.AppendChar(u'%');
      continue;
    }
    std::string Spec = "%";
    bool bLeft = false;
    while (*P == u'-' || *P == u'+' || *P == u' ' || *P == u'0' || *P == u'#') {
      if (*P == u'-') bLeft = true;
      Spec += static_cast<char>(*P++);
    }
    int32 Width = 0;
    while (FChar::IsDigit(*P)) {
      // Tested before the multiplication, so the number cannot overflow: 10000 may still take one
      // more digit, and a further one is refused.
      if (Width > 10000) return Bad;
      Width = Width * 10 + (*P - u'0');
      Spec += static_cast<char>(*P++);
    }
    // -1 means that no precision was given; a bare "." means 0, which makes %s print nothing.
    int32 Precision = -1;
    if (*P == u'.') {
      Spec += static_cast<char>(*P++);
      Precision = 0;
      while (FChar::IsDigit(*P)) {
        if (Precision > 1000) return Bad;
        Precision = Precision * 10 + (*P - u'0');
        Spec += static_cast<char>(*P++);
      }
    }
    bool bLong = false;
    // "ll" is the one length modifier accepted; a single "l" ends up in the default case and is
    // refused.
    if (P[0] == u'l' && P[1] == u'l') {
      bLong = true;
      P += 2;
    }
    const TCHAR Conversion = *P;
    // A format that ends inside a specifier has to return here, before the loop steps past the
    // terminator.
    if (Conversion == 0 || Next >= Count) return Bad;
    const FFormatArg& Arg = Args[Next++];
    char Buffer[512];
    switch (Conversion) {
      case u'd':
      case u'i':
        // A 64-bit argument needs "ll", so it is refused rather than truncated; a smaller one may
        // be printed with "ll".
        if (!IsInteger(Arg) || (!bLong && Arg.Size > 4)) return Bad;
        // The value is passed as long long in both cases, so the narrow specifier has to say so
        // whatever the caller wrote.
        Spec += "lld";
        std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(),
                      bLong ? Arg.Signed : static_cast<long long>(static_cast<int32>(Arg.Signed)));
        AppendAscii(Out, Buffer);
        break;
      case u'u':
      case u'x':
      case u'X':
        if (!IsInteger(Arg) || (!bLong && Arg.Size > 4)) return Bad;
        Spec += "ll";
        Spec += static_cast<char>(Conversion);
        std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(),
                      bLong ? Arg.Unsigned : static_cast<unsigned long long>(static_cast<uint32>(Arg.Unsigned)));
        AppendAscii(Out, Buffer);
        break;
      case u'f':
      case u'g':
      case u'e':
        if (Arg.Kind != EKind::Float || bLong) return Bad;
        Spec += static_cast<char>(Conversion);
        std::snprintf(Buffer, sizeof(Buffer), Spec.c_str(), Arg.Float);
        AppendAscii(Out, Buffer);
        break;
      case u'c': {
        if ((Arg.Kind != EKind::Char && !IsInteger(Arg)) || bLong) return Bad;
        const TCHAR C = static_cast<TCHAR>(Arg.Unsigned);
        AppendPadded(Out, &C, 1, Width, bLeft);
        break;
      }
      case u's': {
        if (Arg.Kind != EKind::String || bLong) return Bad;
        const TCHAR* S = Arg.String != nullptr ? Arg.String : u"(null)";
        // Measured before the precision applies, so the string must be terminated even when just a
        // part is printed. With "%5.2s", "abc" becomes three spaces and "ab".
        int32 Length = FCString::Strlen(S);
        if (Precision >= 0 && Precision < Length) Length = Precision;
        AppendPadded(Out, S, Length, Width, bLeft);
        break;
      }
      case u'p':
        if (Arg.Kind != EKind::Pointer || bLong) return Bad;
        // Uses a fixed layout, so flags, width and precision are parsed but have no effect on
        // pointers.
        std::snprintf(Buffer, sizeof(Buffer), "0x%llx",
                      static_cast<unsigned long long>(reinterpret_cast<UPTRINT>(Arg.Pointer)));
        AppendAscii(Out, Buffer);
        break;
      default:
        return Bad;
    }
  }
  // Arguments left over are an error as well, just as too few are.
  return Next == Count ? Out : Bad;
}

}  // namespace nolva::platform::engine
