// Failing calls of the text layer: which error number each argument mistake reports, and the per-thread
// last error that carries it.
#include "nolva/platform/text/Error.h"

#include "TextTestSupport.h"

#include <thread>

namespace nolva::platform::text::test
{
namespace
{

using ErrorTest = TextTest;

TEST_F(ErrorTest, MultiByteToWideCharArguments)
{
    char16_t out[4] = {};
    const char* abc = "abc";
    struct Case
    {
        const char* name;
        CodePage codePage;
        std::uint32_t flags;
        const char* input;
        int inputLength;
        char16_t* output;
        int outputSize;
        std::int32_t error;
    };
    // Each row is an otherwise acceptable call with one fault, so the error number can be traced
    // to that fault. The last rows are about space: the four UTF-8 bytes need two units and get
    // one, and "abc" with its NUL needs four and gets three.
    const Case cases[] = {
        {"null input", kCpUtf8, 0, nullptr, 3, out, 4, error::kInvalidParameter},
        {"zero length", kCpUtf8, 0, abc, 0, out, 4, error::kInvalidParameter},
        {"length below -1", kCpUtf8, 0, abc, -2, out, 4, error::kInvalidParameter},
        {"negative output size", kCpUtf8, 0, abc, 3, out, -1, error::kInvalidParameter},
        {"null output with a size", kCpUtf8, 0, abc, 3, nullptr, 4, error::kInvalidParameter},
        {"unknown code page", 437, 0, abc, 3, out, 4, error::kInvalidParameter},
        {"OEM code page", 1, 0, abc, 3, out, 4, error::kInvalidParameter},
        {"precomposed flag on UTF-8", kCpUtf8, kMbPrecomposed, abc, 3, out, 4, error::kInvalidFlags},
        {"unknown flag on UTF-8", kCpUtf8, 0x2, abc, 3, out, 4, error::kInvalidFlags},
        {"unknown flag on 1252", kCpWindows1252, 0x2, abc, 3, out, 4, error::kInvalidFlags},
        {"buffer too small", kCpUtf8, 0, abc, 3, out, 2, error::kInsufficientBuffer},
        {"surrogate pair does not fit", kCpUtf8, 0, "\xf0\x9f\x98\x80", 4, out, 1,
         error::kInsufficientBuffer},
        {"NUL does not fit", kCpWindows1252, 0, abc, -1, out, 3, error::kInsufficientBuffer},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, because many rows expect the same number and a leftover from the
        // previous one would pass unnoticed.
        SetLastError(error::kSuccess);
        // Zero is the failure result and carries no detail; the reason is found only in the last
        // error.
        EXPECT_EQ(0,
                  MultiByteToWideChar(c.codePage, c.flags, c.input, c.inputLength, c.output, c.outputSize));
        EXPECT_EQ(c.error, LastError());
    }
}

TEST_F(ErrorTest, WideCharToMultiByteArguments)
{
    char out[8] = {};
    const char16_t* abc = u"abc";
    const char* hash = "#";
    // Only its address matters: for UTF-8, asking for the used-default flag is refused whatever
    // the input holds.
    bool used = false;
    struct Case
    {
        const char* name;
        CodePage codePage;
        std::uint32_t flags;
        const char16_t* input;
        int inputLength;
        char* output;
        int outputSize;
        const char* defaultChar;
        bool* usedDefault;
        std::int32_t error;
    };
    // The same kind of table for the other direction, with the two default-character arguments
    // added. In the last row U+20AC needs three bytes and the buffer has two, so a sequence that
    // does not fit fails the call instead of being cut.
    const Case cases[] = {
        {"null input", kCpUtf8, 0, nullptr, 3, out, 8, nullptr, nullptr, error::kInvalidParameter},
        {"zero length", kCpUtf8, 0, abc, 0, out, 8, nullptr, nullptr, error::kInvalidParameter},
        {"length below -1", kCpUtf8, 0, abc, -5, out, 8, nullptr, nullptr, error::kInvalidParameter},
        {"negative output size", kCpUtf8, 0, abc, 3, out, -8, nullptr, nullptr, error::kInvalidParameter},
        {"null output with a size", kCpUtf8, 0, abc, 3, nullptr, 8, nullptr, nullptr,
         error::kInvalidParameter},
        {"unknown code page", 932, 0, abc, 3, out, 8, nullptr, nullptr, error::kInvalidParameter},
        {"default char on UTF-8", kCpUtf8, 0, abc, 3, out, 8, hash, nullptr, error::kInvalidParameter},
        {"used flag on UTF-8", kCpUtf8, 0, abc, 3, out, 8, nullptr, &used, error::kInvalidParameter},
        {"error flag on 1252", kCpWindows1252, kWcErrInvalidChars, abc, 3, out, 8, nullptr, nullptr,
         error::kInvalidFlags},
        {"no-best-fit flag on UTF-8", kCpUtf8, kWcNoBestFitChars, abc, 3, out, 8, nullptr, nullptr,
         error::kInvalidFlags},
        {"buffer too small", kCpWindows1252, 0, abc, 3, out, 2, nullptr, nullptr, error::kInsufficientBuffer},
        {"sequence does not fit", kCpUtf8, 0, u"\u20ac", 1, out, 2, nullptr, nullptr,
         error::kInsufficientBuffer},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLastError(error::kSuccess);
        // A size query would not reveal the space errors, so these rows pass a real buffer size.
        EXPECT_EQ(0, WideCharToMultiByte(c.codePage, c.flags, c.input, c.inputLength, c.output, c.outputSize,
                                         c.defaultChar, c.usedDefault));
        EXPECT_EQ(c.error, LastError());
    }
}

TEST_F(ErrorTest, OverlappingBuffersAreRefused)
{
    // Aligned for char16_t because the same storage is also passed as UTF-16 output. Input and
    // output start at the same address here.
    alignas(char16_t) char buffer[16] = "abc";
    EXPECT_EQ(0, MultiByteToWideChar(kCpUtf8, 0, buffer, 3, reinterpret_cast<char16_t*>(buffer), 8));
    EXPECT_EQ(error::kInvalidParameter, LastError());

    // A partial overlap: the input takes units 0 to 2 and the output starts at unit 2, so they
    // share just one unit. Comparing the start addresses alone would not catch it.
    char16_t wide[8] = {u'a', u'b', u'c'};
    SetLastError(error::kSuccess);
    EXPECT_EQ(
        0, WideCharToMultiByte(kCpUtf8, 0, wide, 3, reinterpret_cast<char*>(wide + 2), 8, nullptr, nullptr));
    EXPECT_EQ(error::kInvalidParameter, LastError());
}

TEST_F(ErrorTest, ExactBufferSucceeds)
{
    // Exactly three units, with no room for a terminator: an explicit length needs none. The
    // narrow buffer below likewise just holds the three bytes of U+20AC.
    char16_t wide[3] = {};
    EXPECT_EQ(3, MultiByteToWideChar(kCpUtf8, 0, "abc", 3, wide, 3));
    char narrow[3] = {};
    EXPECT_EQ(3, WideCharToMultiByte(kCpUtf8, 0, u"\u20ac", 1, narrow, 3, nullptr, nullptr));
}

TEST_F(ErrorTest, SuccessLeavesTheLastErrorAsItWas)
{
    // A failure code is planted first, since a clean value could not show whether success resets
    // it. Callers may therefore read the last error only after a call has returned 0.
    SetLastError(error::kInsufficientBuffer);
    EXPECT_EQ(3, MultiByteToWideChar(kCpUtf8, 0, "abc", 3, nullptr, 0));
    EXPECT_EQ(error::kInsufficientBuffer, LastError());
    EXPECT_EQ(3, WideCharToMultiByte(kCpWindows1252, 0, u"abc", 3, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(error::kInsufficientBuffer, LastError());
}

TEST_F(ErrorTest, LastErrorIsPerThread)
{
    // Gives this thread an error of its own, which the new thread must neither see nor change.
    EXPECT_EQ(0, MultiByteToWideChar(437, 0, "a", 1, nullptr, 0));
    ASSERT_EQ(error::kInvalidParameter, LastError());

    std::int32_t seenByOther = -1;
    std::int32_t setByOther = -1;
    std::thread other(
        [&]
        {
            // Read before the thread makes any conversion, so this is the value that a new thread
            // starts with.
            seenByOther = LastError();
            char16_t out[1];
            // Two units into a buffer of one: fails on purpose, with a different error from the
            // one on the main thread.
            MultiByteToWideChar(kCpUtf8, 0, "ab", 2, out, 1);
            setByOther = LastError();
        });
    // The results may be read only after the join, which also ensures that the other thread's
    // failure came before the final check.
    other.join();
    EXPECT_EQ(error::kSuccess, seenByOther);
    EXPECT_EQ(error::kInsufficientBuffer, setByOther);
    EXPECT_EQ(error::kInvalidParameter, LastError());
}

} // namespace
} // namespace nolva::platform::text::test
