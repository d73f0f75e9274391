// MultiByteToWideChar and WideCharToMultiByte on the layer's two code pages.
#include "nolva/platform/text/Conversion.h"

#include "nolva/platform/text/Error.h"

#include "Utf8.h"
#include "Windows1252.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace nolva::platform::text
{

namespace
{

// Counts the units of a result and, when it has a buffer, stores them. A size query has none.
template <typename Unit>
class Sink
{
public:
    // An outputSize of 0 drops the pointer, so Put only counts, even if the caller did pass a
    // buffer.
    Sink(Unit* output, int outputSize) : m_output(outputSize == 0 ? nullptr : output), m_capacity(outputSize)
    {
    }

    // False when the buffer is full (122) or the count would pass INT_MAX (534); Error() says which.
    bool Put(Unit unit)
    {
        if (m_output != nullptr)
        {
            // Tested before the write: with a capacity of 2 the third Put fails, and the two units
            // already stored stay in the buffer.
            if (m_count >= m_capacity)
            {
                m_error = error::kInsufficientBuffer;
                return false;
            }
            m_output[m_count] = unit;
        }
        else if (m_count == INT_MAX)
        {
            // Stopping before the increment keeps the signed count from overflowing. The buffered
            // branch needs no such test, because its capacity is itself an int.
            m_error = error::kArithmeticOverflow;
            return false;
        }
        ++m_count;
        return true;
    }

    int Count() const { return m_count; }
    std::int32_t Error() const { return m_error; }

private:
    Unit* m_output;
    int m_capacity;
    int m_count = 0;
    std::int32_t m_error = error::kSuccess;
};

// The 0 is unambiguous: input of length 0 is refused, and each input character yields at least one
// unit, so a successful conversion returns 1 or more.
int Fail(std::int32_t error)
{
    SetLastError(error);
    return 0;
}

// Compares half-open ranges, so a buffer that begins exactly where the other ends does not overlap
// it. The addresses are compared as integers because C++ leaves the order of pointers into
// unrelated arrays unspecified.
bool Overlaps(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes)
{
    const auto aBegin = reinterpret_cast<std::uintptr_t>(a);
    const auto bBegin = reinterpret_cast<std::uintptr_t>(b);
    return aBegin < bBegin + bBytes && bBegin < aBegin + aBytes;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// A code point from 0x10000 up becomes two units: 0x1F600 leaves v = 0xF600, which gives 0xD83D
// and 0xDE00. If the first half does not fit, the second is not tried.
bool PutUtf16(Sink<char16_t>& sink, char32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        return sink.Put(static_cast<char16_t>(codePoint));
    }
    const char32_t v = codePoint - 0x10000;
    return sink.Put(static_cast<char16_t>(0xD800 + (v >> 10))) &&
           sink.Put(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

std::size_t Utf16Length(const char16_t* text)
{
    std::size_t n = 0;
    while (text[n] != u'\0')
    {
        ++n;
    }
    return n;
}

} // namespace

int MultiByteToWideChar(CodePage codePage, std::uint32_t flags, const char* input, int inputLength,
                        char16_t* output, int outputSize)
{
    if (input == nullptr || inputLength == 0 || inputLength < -1 || outputSize < 0 ||
        (output == nullptr && outputSize != 0))
    {
        return Fail(error::kInvalidParameter);
    }
    // strlen leaves out the NUL, so 1 is added to convert it too: "abc" with -1 has length 4. The
    // null check above has to come first.
    const std::size_t length =
        inputLength == -1 ? std::strlen(input) + 1 : static_cast<std::size_t>(inputLength);
    // Lengths are compared in bytes, hence the sizeof for the UTF-16 side. A size query writes
    // nothing and skips the test.
    if (outputSize != 0 &&
        Overlaps(input, length, output, static_cast<std::size_t>(outputSize) * sizeof(char16_t)))
    {
        return Fail(error::kInvalidParameter);
    }
    // Held in a local so that validation, the flag check and the conversion all use the same page,
    // even if another thread changes the system code page meanwhile.
    const CodePage page = codePage == kCpAcp ? GetSystemCodePage() : codePage;
    if (!IsValidCodePage(page))
    {
        return Fail(error::kInvalidParameter);
    }
    const std::uint32_t allowed =
        page == kCpUtf8 ? kMbErrInvalidChars : (kMbPrecomposed | kMbErrInvalidChars);
    if ((flags & ~allowed) != 0)
    {
        return Fail(error::kInvalidFlags);
    }

    const auto* bytes = reinterpret_cast<const unsigned char*>(input);
    Sink<char16_t> sink(output, outputSize);
    if (page == kCpWindows1252)
    {
        for (std::size_t i = 0; i < length; ++i)
        {
            if (!sink.Put(detail::Windows1252ToUnit(bytes[i])))
            {
                return Fail(sink.Error());
            }
        }
        return sink.Count();
    }
    for (std::size_t i = 0; i < length;)
    {
        // The decoder gets only the bytes that remain, so it cannot read past the input, and it
        // consumes at least one, so the loop ends.
        const detail::Utf8Step step = detail::DecodeUtf8(bytes + i, length - i);
        // Comes before the output step, so malformed input is reported as 1113 even when the
        // buffer is full as well.
        if (!step.valid && (flags & kMbErrInvalidChars) != 0)
        {
            return Fail(error::kNoUnicodeTranslation);
        }
        if (!PutUtf16(sink, step.codePoint))
        {
            return Fail(sink.Error());
        }
        i += step.length;
    }
    return sink.Count();
}

int WideCharToMultiByte(CodePage codePage, std::uint32_t flags, const char16_t* input, int inputLength,
                        char* output, int outputSize, const char* defaultChar, bool* usedDefaultChar)
{
    if (input == nullptr || inputLength == 0 || inputLength < -1 || outputSize < 0 ||
        (output == nullptr && outputSize != 0))
    {
        return Fail(error::kInvalidParameter);
    }
    const std::size_t length =
        inputLength == -1 ? Utf16Length(input) + 1 : static_cast<std::size_t>(inputLength);
    if (outputSize != 0 &&
        Overlaps(input, length * sizeof(char16_t), output, static_cast<std::size_t>(outputSize)))
    {
        return Fail(error::kInvalidParameter);
    }
    const CodePage page = codePage == kCpAcp ? GetSystemCodePage() : codePage;
    if (!IsValidCodePage(page))
    {
        return Fail(error::kInvalidParameter);
    }
    const std::uint32_t allowed = page == kCpUtf8 ? kWcErrInvalidChars : kWcNoBestFitChars;
    if ((flags & ~allowed) != 0)
    {
        return Fail(error::kInvalidFlags);
    }

    Sink<char> sink(output, outputSize);
    if (page == kCpWindows1252)
    {
        const char replacement = defaultChar != nullptr ? *defaultChar : '?';
        bool used = false;
        for (std::size_t i = 0; i < length; ++i)
        {
            const int byte = detail::UnitToWindows1252(input[i]);
            // Stays true once set. It is worked out before Put, so a size query finds the same
            // answer as the conversion; the caller's flag is written only on success.
            used = used || byte < 0;
            if (!sink.Put(byte < 0 ? replacement : static_cast<char>(static_cast<unsigned char>(byte))))
            {
                return Fail(sink.Error());
            }
        }
        if (usedDefaultChar != nullptr)
        {
            *usedDefaultChar = used;
        }
        return sink.Count();
    }
    // UTF-8 has no default character: Windows refuses one, and the used flag, as a wrong parameter.
    if (defaultChar != nullptr || usedDefaultChar != nullptr)
    {
        return Fail(error::kInvalidParameter);
    }
    for (std::size_t i = 0; i < length;)
    {
        char32_t codePoint = input[i];
        std::size_t units = 1;
        // The length test must precede the read of input[i + 1]. A high surrogate in the last
        // position therefore counts as a lone one.
        if (IsHighSurrogate(input[i]) && i + 1 < length && IsLowSurrogate(input[i + 1]))
        {
            // Reverses PutUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((static_cast<char32_t>(input[i]) - 0xD800) << 10) +
                        (static_cast<char32_t>(input[i + 1]) - 0xDC00);
            units = 2;
        }
        else if (IsHighSurrogate(input[i]) || IsLowSurrogate(input[i]))
        {
            if ((flags & kWcErrInvalidChars) != 0)
            {
                return Fail(error::kNoUnicodeTranslation);
            }
            // units stays 1, so the unit after a lone surrogate is examined on its own and is not
            // lost.
            codePoint = detail::kReplacementCharacter;
        }
        unsigned char encoded[4];
        const int n = detail::EncodeUtf8(codePoint, encoded);
        for (int k = 0; k < n; ++k)
        {
            // The buffer can fill up in the middle of a sequence; the call then fails with the
            // first bytes of that character already stored.
            if (!sink.Put(static_cast<char>(encoded[k])))
            {
                return Fail(sink.Error());
            }
        }
        i += units;
    }
    return sink.Count();
}

} // namespace nolva::platform::text
