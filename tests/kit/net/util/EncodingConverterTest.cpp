// The default text converter over the platform text layer: conversion tables with Windows-1252 and with
// UTF-8 as the system code page, and the logged failure path.
#include "net/util/EncodingConverter.h"

#include "net/util/WindowsEncodingConverter.h"
#include "support/LogCapture.h"

#include "nolva/platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <regex>
#include <string>

namespace nolva::net::util
{
namespace
{

namespace text = nolva::platform::text;

// Builds UTF-16 text from bare code units, which also allows ill-formed text such as a lone
// surrogate, 0xD83D without its partner.
std::u16string U16(std::initializer_list<std::uint16_t> units)
{
    std::u16string s;
    for (std::uint16_t u : units)
    {
        s.push_back(static_cast<char16_t>(u));
    }
    return s;
}

// Renders bytes as hex, for example "c3 a9", so that a failed comparison shows the exact bytes
// whatever the terminal's encoding, NUL and malformed ones included.
std::string Hex(const std::string& s)
{
    std::string out;
    char buf[8];
    for (char c : s)
    {
        // The cast to unsigned char matters: where char is signed, 0xe9 would be widened to
        // ffffffe9 instead of printing as e9. The separator is left out before the first byte
        // only.
        std::snprintf(buf, sizeof buf, "%s%02x", out.empty() ? "" : " ", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

// The same for UTF-16, with four digits per code unit, so a surrogate pair reads "d83d de00". A
// space, four digits and the terminator take 6 of the 8 buffer bytes.
std::string Hex(const std::u16string& s)
{
    std::string out;
    char buf[8];
    for (char16_t u : s)
    {
        std::snprintf(buf, sizeof buf, "%s%04x", out.empty() ? "" : " ", static_cast<unsigned>(u));
        out += buf;
    }
    return out;
}

using NarrowToNarrow = std::string (EncodingConverter::*)(const char*, std::size_t);
using NarrowToWide = std::u16string (EncodingConverter::*)(const char*, std::size_t);
using WideToNarrow = std::string (EncodingConverter::*)(const char16_t*, std::size_t);

// A table row for a conversion between two narrow encodings. The conversion is a member pointer,
// so one loop can drive different methods. The input is a std::string rather than a C string, so
// its length also covers embedded NUL bytes.
struct NarrowCase
{
    const char* name;
    NarrowToNarrow convert;
    std::string input;
    std::string expected;
};

// The counterpart for conversions that produce UTF-16. Each direction has its own struct because
// the signatures differ, and the struct type is what selects the matching Run overload.
struct ToWideCase
{
    const char* name;
    NarrowToWide convert;
    std::string input;
    std::u16string expected;
};

struct FromWideCase
{
    const char* name;
    WideToNarrow convert;
    std::u16string input;
    std::string expected;
};

// Bytes 0 to 127, each once: the texts that convert to themselves in both known code pages.
std::string AllAscii()
{
    std::string text;
    // Starts at 0 on purpose: the NUL byte is part of the text and must pass through without
    // ending it.
    for (int c = 0; c < 0x80; ++c)
    {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// These constants give the rows short names for the methods, and their declared types tie each one
// to the signature its row struct expects. Local means the system code page, which is why the
// expected results of those conversions change between the two table tests.
constexpr NarrowToNarrow kToUtf8 = &EncodingConverter::ToUtf8;
constexpr NarrowToNarrow kFromUtf8 = &EncodingConverter::FromUtf8;
constexpr NarrowToWide kLocalToWide = &EncodingConverter::LocalToWide;
constexpr NarrowToWide kLocalToUtf16 = &EncodingConverter::LocalToUtf16;
constexpr NarrowToWide kUtf8ToWide = &EncodingConverter::Utf8ToWide;
constexpr WideToNarrow kWideToLocal = &EncodingConverter::WideToLocal;
constexpr WideToNarrow kUtf16ToLocal = &EncodingConverter::Utf16ToLocal;
constexpr WideToNarrow kWideToUtf8 = &EncodingConverter::WideToUtf8;

class EncodingConverterTest : public ::testing::Test
{
protected:
    // The system code page is state outside the fixture that outlives a test, and several tests
    // change it. It is set before each test, and a failure here stops the test body from running
    // against an unknown code page.
    void SetUp() override { ASSERT_TRUE(text::SetSystemCodePage(text::kCpWindows1252)); }
    // Puts Windows-1252 back after tests that switched to UTF-8 or forced 437, so that tests
    // elsewhere in the same process don't inherit it.
    void TearDown() override { text::SetSystemCodePage(text::kCpWindows1252); }

    void Run(const NarrowCase& c)
    {
        SCOPED_TRACE(c.name);
        // A unique_ptr has no ->* operator, so the converter is dereferenced first and .* applied
        // to it. The outer parentheses are required because a call binds more tightly than .*.
        EXPECT_EQ(Hex(c.expected), Hex(((*m_converter).*c.convert)(c.input.data(), c.input.size())));
    }
    void Run(const ToWideCase& c)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(c.expected), Hex(((*m_converter).*c.convert)(c.input.data(), c.input.size())));
    }
    void Run(const FromWideCase& c)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(c.expected), Hex(((*m_converter).*c.convert)(c.input.data(), c.input.size())));
    }

    std::unique_ptr<EncodingConverter> m_converter = EncodingConverter::Create();
    test::LogCapture m_log; // every test also checks that its conversions logged nothing, or what they logged
};

TEST_F(EncodingConverterTest, CreateGivesTheDefaultConverter)
{
    ASSERT_NE(nullptr, m_converter);
    EXPECT_NE(nullptr, dynamic_cast<WindowsEncodingConverter*>(m_converter.get()));
    // The first converter is still alive while the second exists, so different addresses prove two
    // separate objects.
    EXPECT_NE(m_converter.get(), EncodingConverter::Create().get()); // a new one each time
}

TEST_F(EncodingConverterTest, Windows1252SystemCodePage)
{
    // Traces: byte 80 is the euro sign U+20AC, hence e2 82 ac in UTF-8. The emoji lies outside the
    // 16-bit range and passes through UTF-16 as two units, each missing from the code page, hence
    // two question marks. The truncated e2 82 counts as one error and gives one. A letter b after
    // a hex escape is written \x62, because a plain b would be read as another digit of that
    // escape.
    const NarrowCase narrow[] = {
        {"ToUtf8 e acute", kToUtf8, "\xe9", "\xc3\xa9"},
        {"ToUtf8 ascii", kToUtf8, "Hello", "Hello"},
        {"ToUtf8 euro", kToUtf8, "\x80", "\xe2\x82\xac"},
        {"ToUtf8 undefined byte 81", kToUtf8, "\x81", "\xc2\x81"},
        {"ToUtf8 word", kToUtf8, "caf\xe9", "caf\xc3\xa9"},
        {"ToUtf8 keeps NUL", kToUtf8, std::string("a\0\xe9", 3), std::string("a\0\xc3\xa9", 4)},
        {"ToUtf8 empty", kToUtf8, "", ""},
        {"FromUtf8 e acute", kFromUtf8, "\xc3\xa9", "\xe9"},
        {"FromUtf8 euro", kFromUtf8, "\xe2\x82\xac", "\x80"},
        {"FromUtf8 missing CJK", kFromUtf8, "\xe4\xb8\xad\xe6\x96\x87", "??"},
        {"FromUtf8 missing emoji: two units", kFromUtf8, "\xf0\x9f\x98\x80", "??"},
        {"FromUtf8 mixed", kFromUtf8, "a\xc3\xa9\xe4\xb8\xad\x62", "a\xe9?b"},
        {"FromUtf8 malformed byte", kFromUtf8, "\xe9", "?"},
        {"FromUtf8 malformed inside", kFromUtf8, "a\xff\x62", "a?b"},
        {"FromUtf8 truncated sequence", kFromUtf8, "\xe2\x82", "?"},
        {"FromUtf8 empty", kFromUtf8, "", ""},
        {"ToUtf8 ascii with a byte above it last", kToUtf8, "Hello\xe9", "Hello\xc3\xa9"},
        {"FromUtf8 ascii with a sequence last", kFromUtf8, "Hello\xc3\xa9", "Hello\xe9"},
        {"ToUtf8 every ascii byte", kToUtf8, AllAscii(), AllAscii()},
        {"FromUtf8 every ascii byte", kFromUtf8, AllAscii(), AllAscii()},
    };
    for (const auto& c : narrow)
    {
        Run(c);
    }
    // Bytes 81 and 9d have no character in Windows-1252 and map to the code point of the same
    // number, not to an error. Malformed UTF-8 becomes the replacement character U+FFFD.
    const ToWideCase toWide[] = {
        {"LocalToWide e acute", kLocalToWide, "\xe9", U16({0x00E9})},
        {"LocalToWide euro", kLocalToWide, "\x80", U16({0x20AC})},
        {"LocalToUtf16 e acute", kLocalToUtf16, "\xe9", U16({0x00E9})},
        {"LocalToUtf16 undefined byte 9d", kLocalToUtf16, "\x9d", U16({0x009D})},
        {"Utf8ToWide e acute", kUtf8ToWide, "\xc3\xa9", U16({0x00E9})},
        {"Utf8ToWide emoji", kUtf8ToWide, "\xf0\x9f\x98\x80", U16({0xD83D, 0xDE00})},
        {"Utf8ToWide malformed", kUtf8ToWide, "\xe9", U16({0xFFFD})},
        {"LocalToWide empty", kLocalToWide, "", u""},
        {"Utf8ToWide empty", kUtf8ToWide, "", u""},
    };
    for (const auto& c : toWide)
    {
        Run(c);
    }
    // The target decides the replacement: a lone surrogate becomes a question mark in
    // Windows-1252, which has no U+FFFD, but ef bf bd in UTF-8, which is the encoding of U+FFFD.
    const FromWideCase fromWide[] = {
        {"WideToLocal e acute", kWideToLocal, U16({0x00E9}), "\xe9"},
        {"WideToLocal missing", kWideToLocal, U16({'x', 0x4E2D}), "x?"},
        {"Utf16ToLocal euro", kUtf16ToLocal, U16({0x20AC}), "\x80"},
        {"Utf16ToLocal lone surrogate", kUtf16ToLocal, U16({0xD83D}), "?"},
        {"WideToUtf8 e acute", kWideToUtf8, U16({0x00E9}), "\xc3\xa9"},
        {"WideToUtf8 pair", kWideToUtf8, U16({0xD83D, 0xDE00}), "\xf0\x9f\x98\x80"},
        {"WideToUtf8 lone surrogate", kWideToUtf8, U16({0xDE00}), "\xef\xbf\xbd"},
        {"WideToLocal empty", kWideToLocal, u"", ""},
        {"WideToUtf8 empty", kWideToUtf8, u"", ""},
    };
    for (const auto& c : fromWide)
    {
        Run(c);
    }
    // Replaced characters are a normal result, so none of these rows may log. The message after <<
    // is evaluated only when the check fails, that is when there is a line, so front() is never
    // called on an empty list.
    EXPECT_TRUE(m_log.Lines().empty()) << m_log.Lines().front();
}

TEST_F(EncodingConverterTest, Utf8SystemCodePage)
{
    ASSERT_TRUE(text::SetSystemCodePage(text::kCpUtf8));
    // Both sides are UTF-8 now, yet the text is still decoded and encoded again rather than
    // copied: valid sequences come out unchanged, while a malformed byte such as e9 at the end of
    // the word turns into ef bf bd.
    const NarrowCase narrow[] = {
        {"ToUtf8 unchanged", kToUtf8, "caf\xc3\xa9", "caf\xc3\xa9"},
        {"ToUtf8 CJK unchanged", kToUtf8, "\xe4\xb8\xad", "\xe4\xb8\xad"},
        {"ToUtf8 malformed replaced", kToUtf8, "caf\xe9", "caf\xef\xbf\xbd"},
        {"FromUtf8 unchanged", kFromUtf8, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"FromUtf8 malformed replaced", kFromUtf8, "\xff", "\xef\xbf\xbd"},
        {"FromUtf8 empty", kFromUtf8, "", ""},
    };
    for (const auto& c : narrow)
    {
        Run(c);
    }
    // The same two bytes c3 a9 that Windows-1252 would read as two characters are now one, U+00E9,
    // and the single byte e9, valid there, is malformed here.
    const ToWideCase toWide[] = {
        {"LocalToWide is UTF-8 now", kLocalToWide, "\xc3\xa9", U16({0x00E9})},
        {"LocalToUtf16 malformed", kLocalToUtf16, "\xe9", U16({0xFFFD})},
    };
    for (const auto& c : toWide)
    {
        Run(c);
    }
    // Nothing is missing from UTF-8, so U+4E2D survives where the other table expects a question
    // mark. Only the unpaired surrogate is replaced.
    const FromWideCase fromWide[] = {
        {"WideToLocal CJK kept", kWideToLocal, U16({0x4E2D}), "\xe4\xb8\xad"},
        {"Utf16ToLocal lone surrogate", kUtf16ToLocal, U16({0xD83D}), "\xef\xbf\xbd"},
    };
    for (const auto& c : fromWide)
    {
        Run(c);
    }
    EXPECT_TRUE(m_log.Lines().empty()) << m_log.Lines().front();
}

// The whole line as the default formatter writes it, with any time stamp and thread id.
std::string WarnLinePattern(const std::string& message)
{
    // The message is plain text inside a regular expression, so dots and brackets get a backslash:
    // "failed." becomes "failed\.". Unescaped, the dot would accept any character. In the
    // replacement, $& stands for the matched character.
    const std::string escaped = std::regex_replace(message, std::regex(R"([.()\[\]])"), R"(\$&)");
    // The message is expected in double quotes and followed by a newline. As the callers use
    // regex_match, the whole captured line has to fit, with nothing before or after it.
    return R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \(WARN \) \[nolva\.net\.util\] tid=\d+: ")" + escaped +
           "\"\n";
}

TEST_F(EncodingConverterTest, FailedSystemCallLogsOneWarnLineAndGivesEmpty)
{
    // An unknown system code page makes every platform call through it fail with 87 (invalid parameter).
    text::ForceSystemCodePageForTesting(437);
    const std::string mbFailed = "MultiByteToWideChar failed. errorCode = 87";
    const std::string wcFailed = "WideCharToMultiByte failed. errorCode = 87";

    // The line member is a reference to one of the two strings above, which therefore have to
    // outlive the table. The lambdas hide the differing signatures, so narrow and wide conversions
    // can share one loop.
    struct Case
    {
        const char* name;
        std::function<bool(EncodingConverter&)> convertsToEmpty;
        const std::string& line;
    };
    const Case cases[] = {
        {"LocalToWide", [](EncodingConverter& c) { return c.LocalToWide("abc", 3).empty(); }, mbFailed},
        {"LocalToUtf16", [](EncodingConverter& c) { return c.LocalToUtf16("\xe9", 1).empty(); }, mbFailed},
        {"WideToLocal", [](EncodingConverter& c) { return c.WideToLocal(u"abc", 3).empty(); }, wcFailed},
        {"Utf16ToLocal", [](EncodingConverter& c) { return c.Utf16ToLocal(u"\u00e9", 1).empty(); }, wcFailed},
        // The first step fails: the empty intermediate makes the second step return at once, unlogged.
        {"ToUtf8", [](EncodingConverter& c) { return c.ToUtf8("abc", 3).empty(); }, mbFailed},
        // The first step (UTF-8) works; the second (system code page) fails.
        {"FromUtf8", [](EncodingConverter& c) { return c.FromUtf8("abc", 3).empty(); }, wcFailed},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The capture belongs to the whole test, so it is emptied per case; otherwise the count of
        // one line would hold for the first case only.
        m_log.Clear();
        EXPECT_TRUE(c.convertsToEmpty(*m_converter));
        // An ASSERT rather than an EXPECT, because the next statement takes front() and needs a
        // line to be there.
        ASSERT_EQ(1u, m_log.Lines().size());
        const std::string& line = m_log.Lines().front();
        EXPECT_TRUE(std::regex_match(line, std::regex(WarnLinePattern(c.line)))) << line;
    }
}

// Conversions between UTF-8 and UTF-16 name their code page themselves, so a broken system code
// page must not affect them or cause a log line.
TEST_F(EncodingConverterTest, ConversionsWithoutTheSystemCodePageStillWork)
{
    text::ForceSystemCodePageForTesting(437);
    EXPECT_EQ(Hex(U16({0x00E9})), Hex(m_converter->Utf8ToWide("\xc3\xa9", 2)));
    EXPECT_EQ(Hex(std::string("\xc3\xa9")), Hex(m_converter->WideToUtf8(u"\u00e9", 1)));
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(EncodingConverterTest, EmptyInputMakesNoSystemCall)
{
    // Any call would fail and log; none is made, so nothing is logged.
    text::ForceSystemCodePageForTesting(437);
    EXPECT_EQ("", m_converter->ToUtf8("", 0));
    EXPECT_EQ("", m_converter->FromUtf8("", 0));
    EXPECT_EQ(u"", m_converter->LocalToWide("", 0));
    // With length 0 the pointer is not used, so null is accepted in both directions.
    EXPECT_EQ(u"", m_converter->LocalToUtf16(nullptr, 0));
    EXPECT_EQ(u"", m_converter->Utf8ToWide("", 0));
    EXPECT_EQ("", m_converter->WideToLocal(u"", 0));
    EXPECT_EQ("", m_converter->Utf16ToLocal(nullptr, 0));
    EXPECT_EQ("", m_converter->WideToUtf8(u"", 0));
    EXPECT_TRUE(m_log.Lines().empty()) << m_log.Lines().front();
}

// The length is one more than INT_MAX while the text has three characters, so the refusal must
// come before the text is touched. It is reported like a failed system call, with the same line
// and error 87, and the result is empty rather than a converted prefix.
TEST_F(EncodingConverterTest, TextTooLongForThePlatformIsLoggedNotTruncated)
{
    // The platform counts in int; the converter refuses longer input before any call (the text is not read).
    const std::size_t tooLong = static_cast<std::size_t>(INT_MAX) + 1;
    EXPECT_EQ(u"", m_converter->Utf8ToWide("abc", tooLong));
    EXPECT_EQ("", m_converter->WideToUtf8(u"abc", tooLong));
    // Both elements are indexed below, so the count has to hold first. The lines are in call
    // order: to UTF-16, then from it.
    ASSERT_EQ(2u, m_log.Lines().size());
    EXPECT_TRUE(std::regex_match(m_log.Lines()[0],
                                 std::regex(WarnLinePattern("MultiByteToWideChar failed. errorCode = 87"))));
    EXPECT_TRUE(std::regex_match(m_log.Lines()[1],
                                 std::regex(WarnLinePattern("WideCharToMultiByte failed. errorCode = 87"))));
}

TEST_F(EncodingConverterTest, FailureIsNotLoggedBelowTheLoggersLevel)
{
    text::ForceSystemCodePageForTesting(437);
    // The failure line is a WARN, so raising the level to error suppresses it. The caller still
    // sees the failure, as the empty result.
    logging::LogManager::GetInstance().SetLevel(logging::kError);
    EXPECT_EQ(u"", m_converter->LocalToWide("abc", 3));
    EXPECT_TRUE(m_log.Lines().empty());
}

} // namespace
} // namespace nolva::net::util
