// Tables of the conversions between Windows-1252, UTF-8 and UTF-16, with the behaviour of the Win32 calls.
#include "nolva/platform/text/Conversion.h"

#include "TextTestSupport.h"

#include <string>

namespace nolva::platform::text::test
{
namespace
{

// The input is a std::string, not a char pointer, so that a row can hold an embedded NUL with its
// true length. The name only labels a failing row.
struct ToWideCase
{
    const char* name;
    std::string input;
    std::u16string expected;
};

struct ToNarrowCase
{
    const char* name;
    std::u16string input;
    std::string expected;
};

using ConversionTest = TextTest;

TEST_F(ConversionTest, Windows1252ToUtf16)
{
    // Windows-1252 differs from Latin-1 between 80 and 9F: byte 80 is U+20AC, for example. The
    // five bytes with no assigned character there map to the C1 control of the same value, so each
    // byte gives exactly one unit.
    const ToWideCase cases[] = {
        {"ascii", "Abc 123", u"Abc 123"},
        {"e acute", "\xe9", U16({0x00E9})},
        {"euro sign", "\x80", U16({0x20AC})},
        {"single low quote", "\x82", U16({0x201A})},
        {"y diaeresis at 9f", "\x9f", U16({0x0178})},
        {"undefined 81", "\x81", U16({0x0081})},
        {"undefined 8d", "\x8d", U16({0x008D})},
        {"undefined 8f", "\x8f", U16({0x008F})},
        {"undefined 90", "\x90", U16({0x0090})},
        {"undefined 9d", "\x9d", U16({0x009D})},
        {"no-break space", "\xa0", U16({0x00A0})},
        {"y diaeresis at ff", "\xff", U16({0x00FF})},
        {"embedded NUL is converted", std::string("a\0b", 3), U16({'a', 0, 'b'})},
        {"bytes of UTF-8 stay single characters", "\xc3\xa9", U16({0x00C3, 0x00A9})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WideResult r = ToWide(kCpWindows1252, c.input);
        // The assertion ends the whole test, not just this row, so the rows after a failed
        // conversion are not run.
        ASSERT_TRUE(r.ok) << "error " << r.error;
        EXPECT_EQ(Hex(c.expected), Hex(r.text));
    }
}

TEST_F(ConversionTest, Utf16ToWindows1252)
{
    // Replacement works per UTF-16 unit, not per character: the pair D83D DE00 is one character
    // but gives two question marks. Only the C1 controls whose bytes are unassigned map back;
    // U+0080 does not, since byte 80 already belongs to the euro sign.
    const ToNarrowCase cases[] = {
        {"ascii", u"Abc 123", "Abc 123"},
        {"e acute", U16({0x00E9}), "\xe9"},
        {"euro sign", U16({0x20AC}), "\x80"},
        {"trade mark", U16({0x2122}), "\x99"},
        {"y diaeresis", U16({0x0178}), "\x9f"},
        {"C1 control 81", U16({0x0081}), "\x81"},
        {"C1 control 8d", U16({0x008D}), "\x8d"},
        {"C1 control 8f", U16({0x008F}), "\x8f"},
        {"C1 control 90", U16({0x0090}), "\x90"},
        {"C1 control 9d", U16({0x009D}), "\x9d"},
        {"C1 control 80 is missing (80 is the euro)", U16({0x0080}), "?"},
        {"C1 control 9f is missing", U16({0x009F}), "?"},
        {"A macron: no best fit", U16({0x0100}), "?"},
        {"CJK", U16({0x4E2D, 0x6587}), "??"},
        {"surrogate pair: one per unit", U16({0xD83D, 0xDE00}), "??"},
        {"lone high surrogate", U16({'a', 0xD83D, 'b'}), "a?b"},
        {"lone low surrogate", U16({0xDE00}), "?"},
        {"replacement character", U16({0xFFFD}), "?"},
        {"embedded NUL", U16({'a', 0, 'b'}), std::string("a\0b", 3)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NarrowResult r = ToNarrow(kCpWindows1252, c.input);
        ASSERT_TRUE(r.ok) << "error " << r.error;
        EXPECT_EQ(Hex(c.expected), Hex(r.text));
    }
}

TEST_F(ConversionTest, EveryWindows1252ByteSurvivesTheRoundTrip)
{
    std::string all;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
    {
        all.push_back(static_cast<char>(b));
    }
    const WideResult wide = ToWide(kCpWindows1252, all);
    ASSERT_TRUE(wide.ok);
    ASSERT_EQ(256u, wide.text.size());
    // The used-default flag is requested because the text alone cannot tell a genuine byte 3F from
    // a substituted question mark. The flag must stay false for the round trip to count as
    // lossless.
    const NarrowResult back = ToNarrow(kCpWindows1252, wide.text, 0, nullptr, true);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(Hex(all), Hex(back.text));
    EXPECT_FALSE(back.usedDefault);
}

TEST_F(ConversionTest, Utf8ToUtf16)
{
    // A four-byte row, traced: F0 9F 98 80 is U+1F600. Less 0x10000 that leaves F600, whose upper
    // ten bits 3D give D83D and lower ten bits 200 give DE00. In malformed rows, E2 82 is a valid
    // start of a sequence and becomes one U+FFFD, but E0 cannot be followed by 80, so E0 80 80
    // becomes three. Letters after an escape are written as \x61 or \x41 because a hex escape
    // would swallow a following hex digit.
    const ToWideCase cases[] = {
        {"ascii", "Abc", u"Abc"},
        {"two bytes", "\xc3\xa9", U16({0x00E9})},
        {"three bytes", "\xe2\x82\xac", U16({0x20AC})},
        {"largest two bytes", "\xdf\xbf", U16({0x07FF})},
        {"largest BMP", "\xef\xbf\xbf", U16({0xFFFF})},
        {"four bytes to a surrogate pair", "\xf0\x9f\x98\x80", U16({0xD83D, 0xDE00})},
        {"first supplementary", "\xf0\x90\x80\x80", U16({0xD800, 0xDC00})},
        {"last code point", "\xf4\x8f\xbf\xbf", U16({0xDBFF, 0xDFFF})},
        {"embedded NUL", std::string("a\0b", 3), U16({'a', 0, 'b'})},
        {"BOM is kept", "\xef\xbb\xbf\x61", U16({0xFEFF, 'a'})},
        // Malformed input: one U+FFFD for each maximal ill-formed subsequence.
        {"stray continuation", "\x80", U16({0xFFFD})},
        {"two stray continuations", "\x80\xbf", U16({0xFFFD, 0xFFFD})},
        {"truncated two-byte at end", "a\xc3", U16({'a', 0xFFFD})},
        {"two-byte lead before ascii", "\xc3\x41", U16({0xFFFD, 'A'})},
        {"truncated three-byte is one", "\xe2\x82", U16({0xFFFD})},
        {"truncated three-byte before ascii", "\xe2\x82\x41", U16({0xFFFD, 'A'})},
        {"truncated four-byte is one", "\xf0\x9f\x98", U16({0xFFFD})},
        {"truncated four-byte before ascii", "\xf0\x9f\x41", U16({0xFFFD, 'A'})},
        {"overlong C0", "\xc0\xaf", U16({0xFFFD, 0xFFFD})},
        {"overlong C1", "\xc1\xbf", U16({0xFFFD, 0xFFFD})},
        {"overlong three-byte", "\xe0\x80\x80", U16({0xFFFD, 0xFFFD, 0xFFFD})},
        {"overlong four-byte", "\xf0\x80\x80\x80", U16({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"encoded surrogate", "\xed\xa0\x80", U16({0xFFFD, 0xFFFD, 0xFFFD})},
        {"last before surrogates", "\xed\x9f\xbf", U16({0xD7FF})},
        {"past U+10FFFF", "\xf4\x90\x80\x80", U16({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},
        {"F5 lead", "\xf5\x80", U16({0xFFFD, 0xFFFD})},
        {"FE and FF", "\xfe\xff", U16({0xFFFD, 0xFFFD})},
        {"bad byte between letters", "a\xff\x62", U16({'a', 0xFFFD, 'b'})},
        {"windows-1252 e acute", "\xe9", U16({0xFFFD})},
        {"windows-1252 word", "caf\xe9!", U16({'c', 'a', 'f', 0xFFFD, '!'})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const WideResult r = ToWide(kCpUtf8, c.input);
        // Malformed bytes do not make the call fail while no error flag is passed; they are
        // replaced and the conversion succeeds.
        ASSERT_TRUE(r.ok) << "error " << r.error;
        EXPECT_EQ(Hex(c.expected), Hex(r.text));
    }
}

TEST_F(ConversionTest, Utf16ToUtf8)
{
    // A high surrogate pairs only with the unit directly after it. In D83D D83D DE00 the first
    // unit is therefore replaced by EF BF BD, and the second still pairs with DE00 to give F0 9F
    // 98 80.
    const ToNarrowCase cases[] = {
        {"ascii", u"Abc", "Abc"},
        {"two bytes", U16({0x00E9}), "\xc3\xa9"},
        {"three bytes", U16({0x20AC}), "\xe2\x82\xac"},
        {"largest BMP", U16({0xFFFF}), "\xef\xbf\xbf"},
        {"surrogate pair", U16({0xD83D, 0xDE00}), "\xf0\x9f\x98\x80"},
        {"last code point", U16({0xDBFF, 0xDFFF}), "\xf4\x8f\xbf\xbf"},
        {"embedded NUL", U16({'a', 0, 'b'}), std::string("a\0b", 3)},
        {"C1 control", U16({0x0081}), "\xc2\x81"},
        // Lone surrogates become U+FFFD.
        {"lone high", U16({0xD83D}), "\xef\xbf\xbd"},
        {"lone low", U16({0xDE00}), "\xef\xbf\xbd"},
        {"high at the end", U16({'a', 0xD83D}), "a\xef\xbf\xbd"},
        {"high before ascii", U16({0xD83D, 'a'}), "\xef\xbf\xbd\x61"},
        {"reversed pair", U16({0xDE00, 0xD83D}), "\xef\xbf\xbd\xef\xbf\xbd"},
        {"two highs then low", U16({0xD83D, 0xD83D, 0xDE00}), "\xef\xbf\xbd\xf0\x9f\x98\x80"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const NarrowResult r = ToNarrow(kCpUtf8, c.input);
        ASSERT_TRUE(r.ok) << "error " << r.error;
        EXPECT_EQ(Hex(c.expected), Hex(r.text));
    }
}

TEST_F(ConversionTest, DefaultCharacterOfWindows1252)
{
    struct Case
    {
        const char* name;
        std::u16string input;
        const char* defaultChar;
        std::string expected;
        bool used;
    };
    // The caller's default character replaces the question mark, again once per unit: 4E2D, D83D
    // and DE00 give three # signs. The flag reports an actual substitution, so it stays false when
    // a default is supplied but not needed, and when the input itself holds a question mark.
    const Case cases[] = {
        {"all mapped", U16({'a', 0x00E9, 0x20AC}), nullptr, "a\xe9\x80", false},
        {"one missing", U16({'a', 0x4E2D}), nullptr, "a?", true},
        {"own default", U16({'a', 0x4E2D, 0xD83D, 0xDE00}), "#", "a###", true},
        {"own default unused", U16({'a'}), "#", "a", false},
        {"a real '?' is no default", u"?", nullptr, "?", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Asking for the flag also makes ToNarrow compare the value from the size query with the
        // one from the conversion.
        const NarrowResult r = ToNarrow(kCpWindows1252, c.input, 0, c.defaultChar, true);
        ASSERT_TRUE(r.ok) << "error " << r.error;
        EXPECT_EQ(Hex(c.expected), Hex(r.text));
        EXPECT_EQ(c.used, r.usedDefault);
    }
}

// A length of -1 means that the input runs to its NUL, and the NUL is converted and counted with
// the rest. "abc" therefore needs 4 units, both in the size query and in the conversion.
TEST_F(ConversionTest, NulTerminatedInputCountsItsNul)
{
    char16_t wide[8] = {};
    EXPECT_EQ(4, MultiByteToWideChar(kCpUtf8, 0, "abc", -1, nullptr, 0));
    ASSERT_EQ(4, MultiByteToWideChar(kCpUtf8, 0, "abc", -1, wide, 8));
    EXPECT_EQ(Hex(U16({'a', 'b', 'c', 0})), Hex(std::u16string(wide, 4)));
    // Two characters and the NUL: E9 and 80 take one unit each.
    EXPECT_EQ(3, MultiByteToWideChar(kCpWindows1252, 0, "\xe9\x80", -1, nullptr, 0));

    char narrow[8] = {};
    // U+00E9 takes two bytes in UTF-8, and the NUL makes three.
    EXPECT_EQ(3, WideCharToMultiByte(kCpUtf8, 0, u"\u00e9", -1, nullptr, 0, nullptr, nullptr));
    ASSERT_EQ(3, WideCharToMultiByte(kCpUtf8, 0, u"\u00e9", -1, narrow, 8, nullptr, nullptr));
    // The length is given explicitly because a string built from the literal alone would stop
    // before its NUL, and the terminator would go unchecked.
    EXPECT_EQ(Hex(std::string("\xc3\xa9\0", 3)), Hex(std::string(narrow, 3)));
    EXPECT_EQ(2, WideCharToMultiByte(kCpWindows1252, 0, u"x", -1, nullptr, 0, nullptr, nullptr));
}

TEST_F(ConversionTest, ExplicitLengthAddsNoNul)
{
    // Filled with a visible character, so that a terminator written after the converted text would
    // show at index 2.
    char16_t wide[4] = {u'x', u'x', u'x', u'x'};
    // Only the first two characters of "abc" are converted. With an explicit length the caller has
    // to add any terminator.
    ASSERT_EQ(2, MultiByteToWideChar(kCpUtf8, 0, "abc", 2, wide, 4));
    EXPECT_EQ(u'x', wide[2]);
}

TEST_F(ConversionTest, ErrorFlags)
{
    struct Case
    {
        const char* name;
        std::string input;
        bool ok;
    };
    // With the flag, malformed input fails the call instead of turning into U+FFFD. The failure
    // already comes from the size query, which is the first call that ToWide makes.
    const Case toWide[] = {
        {"valid", "\xc3\xa9\xf0\x9f\x98\x80", true},
        {"stray continuation", "a\x80", false},
        {"truncated", "\xe2\x82", false},
        {"encoded surrogate", "\xed\xa0\x80", false},
    };
    for (const auto& c : toWide)
    {
        SCOPED_TRACE(c.name);
        const WideResult r = ToWide(kCpUtf8, c.input, kMbErrInvalidChars);
        EXPECT_EQ(c.ok, r.ok);
        // A successful result carries kSuccess, so the translation error is expected from the
        // failing rows only.
        if (!c.ok)
        {
            EXPECT_EQ(error::kNoUnicodeTranslation, r.error);
        }
    }
    // Windows-1252 has no invalid bytes: the flag never fails.
    EXPECT_TRUE(ToWide(kCpWindows1252, "\x81\x8d\x8f\x90\x9d", kMbErrInvalidChars).ok);
    // The precomposed flag is accepted for Windows-1252, also in combination; UTF-8 refuses it as
    // an invalid flag.
    EXPECT_TRUE(ToWide(kCpWindows1252, "abc", kMbPrecomposed | kMbErrInvalidChars).ok);

    // A complete pair is valid UTF-16 and passes under the flag; only a surrogate without its
    // partner is an error.
    const NarrowResult pair = ToNarrow(kCpUtf8, U16({0xD83D, 0xDE00}), kWcErrInvalidChars);
    EXPECT_TRUE(pair.ok);
    const NarrowResult lone = ToNarrow(kCpUtf8, U16({'a', 0xD83D}), kWcErrInvalidChars);
    EXPECT_FALSE(lone.ok);
    EXPECT_EQ(error::kNoUnicodeTranslation, lone.error);
    // The flag does not turn a missing character into an error: 4E2D still converts, by way of the
    // default character.
    EXPECT_TRUE(ToNarrow(kCpWindows1252, U16({0x4E2D}), kWcNoBestFitChars).ok);
}

TEST_F(ConversionTest, SystemCodePageFollowsTheSetting)
{
    // The same character in both encodings. Both byte strings go through kCpAcp under each
    // setting, so a change in the result can come only from the system code page.
    const std::string e9 = "\xe9";
    const std::string utf8E9 = "\xc3\xa9";
    // These three checks rely on the fixture's SetUp, which puts Windows-1252 in force.
    EXPECT_EQ(Hex(U16({0x00E9})), Hex(ToWide(kCpAcp, e9).text));
    EXPECT_EQ(Hex(U16({0x00C3, 0x00A9})), Hex(ToWide(kCpAcp, utf8E9).text));
    EXPECT_EQ(Hex(e9), Hex(ToNarrow(kCpAcp, U16({0x00E9})).text));

    ASSERT_TRUE(SetSystemCodePage(kCpUtf8));
    // In UTF-8 a lone E9 is the lead byte of a three-byte sequence that never continues, so it
    // becomes one U+FFFD.
    EXPECT_EQ(Hex(U16({0xFFFD})), Hex(ToWide(kCpAcp, e9).text));
    EXPECT_EQ(Hex(U16({0x00E9})), Hex(ToWide(kCpAcp, utf8E9).text));
    EXPECT_EQ(Hex(utf8E9), Hex(ToNarrow(kCpAcp, U16({0x00E9})).text));
    // UTF-8 as the system code page takes no default character either.
    char c = 0;
    // The letter needs no substitution, so the refusal comes from passing a default character at
    // all. The rule follows the code page that kCpAcp stands for, not the alias.
    EXPECT_EQ(0, WideCharToMultiByte(kCpAcp, 0, u"a", 1, &c, 1, "#", nullptr));
    EXPECT_EQ(error::kInvalidParameter, LastError());
}

} // namespace
} // namespace nolva::platform::text::test
