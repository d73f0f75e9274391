// Helpers shared by the text layer's tests: the two-call conversions and readable UTF-16 literals.
#pragma once

#include "nolva/platform/text/CodePage.h"
#include "nolva/platform/text/Conversion.h"
#include "nolva/platform/text/Error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace nolva::platform::text::test
{

// UTF-16 from raw units, so that lone surrogates can be written.
inline std::u16string U16(std::initializer_list<std::uint16_t> units)
{
    std::u16string s;
    for (std::uint16_t u : units)
    {
        s.push_back(static_cast<char16_t>(u));
    }
    return s;
}

// Space-separated hex units, so that a failing comparison shows the units themselves.
inline std::string Hex(const std::u16string& s)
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

inline std::string Hex(const std::string& s)
{
    std::string out;
    char buf[8];
    for (char c : s)
    {
        std::snprintf(buf, sizeof buf, "%s%02x", out.empty() ? "" : " ", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

struct WideResult
{
    bool ok;
    std::u16string text;
    std::int32_t error; // the last error after a failure
};

struct NarrowResult
{
    bool ok;
    std::string text;
    std::int32_t error;
    bool usedDefault;
};

// Size query, then conversion into a buffer of exactly that size, as the kit calls the layer.
inline WideResult ToWide(CodePage codePage, const std::string& input, std::uint32_t flags = 0)
{
    const int size =
        MultiByteToWideChar(codePage, flags, input.data(), static_cast<int>(input.size()), nullptr, 0);
    if (size == 0)
    {
        return {false, {}, LastError()};
    }
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    const int written =
        MultiByteToWideChar(codePage, flags, input.data(), static_cast<int>(input.size()), out.data(), size);
    if (written != size)
    {
        ADD_FAILURE() << "size query said " << size << ", conversion wrote " << written;
        return {false, {}, LastError()};
    }
    return {true, out, error::kSuccess};
}

inline NarrowResult ToNarrow(CodePage codePage, const std::u16string& input, std::uint32_t flags = 0,
                             const char* defaultChar = nullptr, bool wantUsedDefault = false)
{
    bool queryUsed = false;
    const int size = WideCharToMultiByte(codePage, flags, input.data(), static_cast<int>(input.size()),
                                         nullptr, 0, defaultChar, wantUsedDefault ? &queryUsed : nullptr);
    if (size == 0)
    {
        return {false, {}, LastError(), false};
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    bool used = !queryUsed; // must be overwritten by the call
    const int written = WideCharToMultiByte(codePage, flags, input.data(), static_cast<int>(input.size()),
                                            out.data(), size, defaultChar, wantUsedDefault ? &used : nullptr);
    if (written != size)
    {
        ADD_FAILURE() << "size query said " << size << ", conversion wrote " << written;
        return {false, {}, LastError(), false};
    }
    if (wantUsedDefault)
    {
        EXPECT_EQ(queryUsed, used) << "the size query and the conversion disagree on the default character";
    }
    return {true, out, error::kSuccess, used};
}

// Restores the default system code page and a clean last error around each test.
class TextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetSystemCodePage(kCpWindows1252));
        SetLastError(error::kSuccess);
    }
    void TearDown() override { SetSystemCodePage(kCpWindows1252); }
};

} // namespace nolva::platform::text::test
