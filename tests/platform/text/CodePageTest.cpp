// The process-wide system code page: its default, the setter's checks and the test seam that forces an
// unknown one.
#include "nolva/platform/text/CodePage.h"

#include "TextTestSupport.h"

#include <thread>

namespace nolva::platform::text::test
{
namespace
{

using CodePageTest = TextTest;

TEST(CodePageDefaultTest, StartsAsWindows1252)
{
    // ctest runs each test in a process of its own, so this sees the value a process starts with.
    EXPECT_EQ(kCpWindows1252, GetSystemCodePage());
}

TEST_F(CodePageTest, KnownCodePages)
{
    struct Case
    {
        CodePage codePage;
        bool valid;
    };
    // kCpAcp is an alias for the current setting, not a code page itself, so it counts as invalid
    // here although the conversions accept it.
    const Case cases[] = {
        {kCpWindows1252, true}, {kCpUtf8, true}, {kCpAcp, false}, {1, false},
        {437, false},           {28591, false},  {65000, false},  {1200, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(c.valid, IsValidCodePage(c.codePage));
    }
}

TEST_F(CodePageTest, SetterTakesKnownCodePagesOnly)
{
    EXPECT_TRUE(SetSystemCodePage(kCpUtf8));
    EXPECT_EQ(kCpUtf8, GetSystemCodePage());

    // UTF-8 is in force, not the default, so a refused call that reset the setting to Windows-1252
    // would show. The last error is cleared for each value, because the previous refusal leaves
    // the same number behind.
    for (CodePage refused : {kCpAcp, CodePage{437}, CodePage{1200}})
    {
        SCOPED_TRACE(refused);
        SetLastError(error::kSuccess);
        EXPECT_FALSE(SetSystemCodePage(refused));
        EXPECT_EQ(error::kInvalidParameter, LastError());
        EXPECT_EQ(kCpUtf8, GetSystemCodePage());
    }
    EXPECT_TRUE(SetSystemCodePage(kCpWindows1252));
    EXPECT_EQ(kCpWindows1252, GetSystemCodePage());
}

TEST_F(CodePageTest, SettingIsProcessWide)
{
    ASSERT_TRUE(SetSystemCodePage(kCpUtf8));
    CodePage seen = 0;
    int units = 0;
    std::thread other(
        [&]
        {
            seen = GetSystemCodePage();
            // The bytes C3 A9 tell the settings apart: UTF-8 reads them as one unit, U+00E9, while
            // Windows-1252 would give two. A result of 1 shows that the conversion on this thread
            // uses the new setting, not just the getter.
            units = MultiByteToWideChar(kCpAcp, 0, "\xc3\xa9", 2, nullptr, 0);
        });
    // The join must come before the checks: it makes the other thread's writes to seen and units
    // visible here.
    other.join();
    EXPECT_EQ(kCpUtf8, seen);
    EXPECT_EQ(1, units);
}

TEST_F(CodePageTest, ForcedUnknownCodePageFailsEveryConversionThroughAcp)
{
    // The ordinary setter refuses 437, so this state can only be reached through the test seam.
    // The code page is looked up when a conversion runs, so both the size query and the real
    // conversion have to fail.
    ForceSystemCodePageForTesting(437);
    EXPECT_EQ(CodePage{437}, GetSystemCodePage());

    char16_t wide[4] = {};
    EXPECT_EQ(0, MultiByteToWideChar(kCpAcp, 0, "abc", 3, nullptr, 0));
    EXPECT_EQ(error::kInvalidParameter, LastError());
    SetLastError(error::kSuccess);
    EXPECT_EQ(0, MultiByteToWideChar(kCpAcp, 0, "abc", 3, wide, 4));
    EXPECT_EQ(error::kInvalidParameter, LastError());
    SetLastError(error::kSuccess);
    EXPECT_EQ(0, WideCharToMultiByte(kCpAcp, 0, u"abc", 3, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(error::kInvalidParameter, LastError());

    // Explicit code pages are unaffected.
    EXPECT_EQ(3, MultiByteToWideChar(kCpUtf8, 0, "abc", 3, wide, 4));
    EXPECT_EQ(3, MultiByteToWideChar(kCpWindows1252, 0, "abc", 3, wide, 4));

    // The ordinary setter still works from the forced state, and conversions through kCpAcp
    // recover at once.
    EXPECT_TRUE(SetSystemCodePage(kCpWindows1252));
    EXPECT_EQ(3, MultiByteToWideChar(kCpAcp, 0, "abc", 3, wide, 4));
}

} // namespace
} // namespace nolva::platform::text::test
