// UTF-16 <-> UTF-8 for the engine's string conversions, written here so that the kit's text converter is
// never involved. Bad UTF-8 decodes as U+FFFD per maximal bad subsequence, as Unicode recommends.
#include "Containers/StringConv.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The first byte carries the length mark and the top bits, the later ones six bits each. U+20AC
// takes the three-byte branch and gives E2 82 AC.
void PutUtf8(TArray<ANSICHAR>& Out, char32_t C) {
  auto Put = [&Out](uint32 B) { Out.Add(static_cast<ANSICHAR>(static_cast<unsigned char>(B))); };
  if (C < 0x80) {
    Put(C);
  } else if (C < 0x800) {
    Put(0xC0 | (C >> 6));
    Put(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Put(0xE0 | (C >> 12));
    Put(0x80 | ((C >> 6) & 0x3F));
    Put(0x80 | (C & 0x3F));
  } else {
    Put(0xF0 | (C >> 18));
    Put(0x80 | ((C >> 12) & 0x3F));
    Put(0x80 | ((C >> 6) & 0x3F));
    Put(0x80 | (C & 0x3F));
  }
}

// Above U+FFFF the value less 0x10000 is split into two halves of ten bits: U+1F600 leaves 0xF600,
// which gives D83D DE00.
void PutUtf16(TArray<TCHAR>& Out, char32_t C) {
  if (C < 0x10000) {
    Out.Add(static_cast<TCHAR>(C));
  } else {
    C -= 0x10000;
    Out.Add(static_cast<TCHAR>(0xD800 + (C >> 10)));
    Out.Add(static_cast<TCHAR>(0xDC00 + (C & 0x3FF)));
  }
}

void EncodeUtf8(TArray<ANSICHAR>& Out, const TCHAR* S, int32 N) {
  // Three bytes per unit is the upper bound, as a surrogate pair makes four bytes out of two
  // units. The sum is done in 64 bits and capped, so a large N cannot overflow it.
  Out.Reserve(static_cast<int32>(int64{N} * 3 + 1 < MAX_int32 ? int64{N} * 3 + 1 : MAX_int32));
  for (int32 I = 0; I < N; ++I) {
    const char32_t U = S[I];
    if (U >= 0xD800 && U <= 0xDBFF && I + 1 < N && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
      PutUtf8(Out, 0x10000 + ((U - 0xD800) << 10) + (S[I + 1] - 0xDC00));
      // The pair used up two units; the loop itself steps over the first.
      ++I;
    } else if (U >= 0xD800 && U <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form.
      PutUtf8(Out, Replacement);
    } else {
      PutUtf8(Out, U);
    }
  }
  Out.Add(0);
}

void DecodeUtf8(TArray<TCHAR>& Out, const unsigned char* S, int32 N) {
  // One unit per byte is enough, since even a four-byte sequence yields just two units; the extra
  // one is for the terminator.
  Out.Reserve(N + 1);
  int32 I = 0;
  while (I < N) {
    const unsigned char B = S[I];
    if (B < 0x80) {
      PutUtf16(Out, B);
      ++I;
      continue;
    }
    int32 Extra = 0;
    char32_t C = 0;
    unsigned char Low = 0x80, High = 0xBF;  // the allowed range of the second byte
    // C0 and C1 could just start overlong forms, so they fall through to the replacement branch.
    if (B >= 0xC2 && B <= 0xDF) {
      Extra = 1;
      C = B & 0x1F;
    } else if (B >= 0xE0 && B <= 0xEF) {
      Extra = 2;
      C = B & 0x0F;
      // The narrower ranges for the second byte shut out overlong forms after E0 and F0, and
      // values above U+10FFFF after F4.
      if (B == 0xE0) Low = 0xA0;
      if (B == 0xED) High = 0x9F;  // no surrogates
    } else if (B >= 0xF0 && B <= 0xF4) {
      Extra = 3;
      C = B & 0x07;
      if (B == 0xF0) Low = 0x90;
      if (B == 0xF4) High = 0x8F;
    } else {
      PutUtf16(Out, Replacement);
      ++I;
      continue;
    }
    int32 Taken = 1;
    bool bValid = true;
    for (int32 K = 0; K < Extra; ++K) {
      if (I + Taken >= N) {
        bValid = false;
        break;
      }
      const unsigned char Next = S[I + Taken];
      const unsigned char Lo = K == 0 ? Low : 0x80;
      const unsigned char Hi = K == 0 ? High : 0xBF;
      // The offending byte is not counted in Taken, so the outer loop reads it afresh: E2 82 41
      // gives U+FFFD and then "A".
      if (Next < Lo || Next > Hi) {
        bValid = false;
        break;
      }
      C = (C << 6) | (Next & 0x3F);
      ++Taken;
    }
    PutUtf16(Out, bValid ? C : Replacement);
    I += Taken;
  }
  Out.Add(0);
}

template <typename C>
int32 LengthOf(const C* S) {
  int32 N = 0;
  while (S[N] != 0) ++N;
  return N;
}

}  // namespace

// A null source counts as length zero, which leaves just the terminator in the buffer.
FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Source) : FTCHARToUTF8(Source, Source == nullptr ? 0 : LengthOf(Source)) {}

FTCHARToUTF8::FTCHARToUTF8(const TCHAR* Source, int32 Length) {
  NOLVA_ENGINE_CHECK(Length >= 0, "FTCHARToUTF8 given a negative length");
  EncodeUtf8(Buffer, Source, Length);
}

FUTF8ToTCHAR::FUTF8ToTCHAR(const ANSICHAR* Source) : FUTF8ToTCHAR(Source, Source == nullptr ? 0 : LengthOf(Source)) {}

FUTF8ToTCHAR::FUTF8ToTCHAR(const ANSICHAR* Source, int32 Length) {
  NOLVA_ENGINE_CHECK(Length >= 0, "FUTF8ToTCHAR given a negative length");
  DecodeUtf8(Buffer, reinterpret_cast<const unsigned char*>(Source), Length);
}
