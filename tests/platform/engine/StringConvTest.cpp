/*
 * Checks the conversions between UTF-16 and UTF-8 in both directions, above all what happens to
 * malformed input. Tables give the exact output for valid, broken and empty text with an explicit
 * length. Further tests cover the forms that take just a pointer and stop at a NUL, and a round
 * trip followed by input cut off at every possible length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Containers/StringConv.h"

namespace {

// Copies by length and not up to a NUL, so embedded NULs stay visible in the comparison.
std::string Bytes(const FTCHARToUTF8& Converted) { return std::string(Converted.Get(), Converted.Length()); }
std::u16string Units(const FUTF8ToTCHAR& Converted) { return std::u16string(Converted.Get(), Converted.Length()); }

TEST(StringConvTest, Utf16ToUtf8Table) {
  struct Case {
    const char* Name;
    std::u16string Input;
    std::string Expected;
  };
  // A surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8, one for each stray
  // unit. A reversed pair therefore gives two, while a proper pair joins into one four-byte
  // sequence.
  const Case Cases[] = {
      {"ascii", u"Hi", "Hi"},
      {"e acute", u"\u00e9", "\xc3\xa9"},
      {"three bytes", u"\u20ac", "\xe2\x82\xac"},
      {"astral pair", u"A\U0001F600", "\x41\xf0\x9f\x98\x80"},
      {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'},
       "a\xef\xbf\xbd"
       "b"},
      {"lone low surrogate", std::u16string{char16_t(0xDC00)}, "\xef\xbf\xbd"},
      {"high at the end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xef\xbf\xbd"},
      {"reversed pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xef\xbf\xbd\xef\xbf\xbd"},
      {"embedded NUL", std::u16string(u"ab\0cd", 5), std::string("ab\0cd", 5)},
      {"empty", u"", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Bytes(FTCHARToUTF8(C.Input.data(), static_cast<int32>(C.Input.size()))), C.Expected);
  }
}

TEST(StringConvTest, Utf8ToUtf16Table) {
  struct Case {
    const char* Name;
    std::string Input;
    std::u16string Expected;
  };
  const std::u16string Bad(1, char16_t(0xFFFD));
  // The number of replacements matters. F0 9F 98 is a correct start that breaks off, so it counts
  // as one. In ED A0 80 the second byte may not follow ED, so all three bytes are replaced one by
  // one.
  const Case Cases[] = {
      {"e acute", "\xc3\xa9", u"\u00e9"},
      {"astral", "\x41\xf0\x9f\x98\x80", u"A\U0001F600"},
      {"stray continuation", "a\x80z", u"a" + Bad + u"z"},
      {"truncated two-byte", "a\xc3", u"a" + Bad},
      {"truncated four-byte is one bad sequence", "\xf0\x9f\x98z", Bad + u"z"},
      {"overlong slash", "\xc0\xaf", Bad + Bad},
      {"overlong three-byte", "\xe0\x80\xaf", Bad + Bad + Bad},
      {"encoded surrogate", "\xed\xa0\x80", Bad + Bad + Bad},
      {"above U+10FFFF", "\xf4\x90\x80\x80", Bad + Bad + Bad + Bad},
      {"invalid lead bytes", "\xff\xfe", Bad + Bad},
      {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"largest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Units(FUTF8ToTCHAR(C.Input.data(), static_cast<int32>(C.Input.size()))), C.Expected);
  }
}

TEST(StringConvTest, PointerFormsStopAtTheFirstNul) {
  const TCHAR Wide[] = u"ab\0cd";
  EXPECT_EQ(Bytes(FTCHARToUTF8(Wide)), "ab");
  const char Narrow[] = "ab\0cd";
  EXPECT_EQ(Units(FUTF8ToTCHAR(Narrow)), u"ab");
  // The macro's result points into a temporary that lives until the end of the full expression, so
  // it is copied into a string at once.
  EXPECT_EQ(std::string(TCHAR_TO_UTF8(u"\u00e9t\u00e9")), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(std::u16string(UTF8_TO_TCHAR("\xc3\xa9")), u"\u00e9");
  EXPECT_EQ(FTCHARToUTF8(static_cast<const TCHAR*>(nullptr)).Length(), 0);
}

TEST(StringConvTest, ValidTextRoundTripsAndNothingIsReadPastTheEnd) {
  // Every code point class once, then every prefix converted on an exact-size heap copy (ASan checks bounds).
  const std::u16string Text = u"a\u00e9\u0800\uffff\U00010000\U0010FFFF";
  // The six code points take 1, 2, 3, 3, 4 and 4 bytes, 17 in all, against 8 units in UTF-16.
  const std::string Utf8 = Bytes(FTCHARToUTF8(Text.data(), static_cast<int32>(Text.size())));
  EXPECT_EQ(Units(FUTF8ToTCHAR(Utf8.data(), static_cast<int32>(Utf8.size()))), Text);
  // Runs from the empty input up to and including the whole text, so cuts fall inside the
  // multi-byte sequences as well as between them.
  for (size_t Cut = 0; Cut <= Utf8.size(); ++Cut) {
    std::vector<char> Exact(Utf8.begin(), Utf8.begin() + static_cast<long>(Cut));
    const FUTF8ToTCHAR Converted(Exact.data(), static_cast<int32>(Cut));
    // A byte yields at most one UTF-16 unit, even when it is replaced, so the byte count bounds
    // the output length.
    EXPECT_LE(Converted.Length(), static_cast<int32>(Cut));
  }
}

}  // namespace
