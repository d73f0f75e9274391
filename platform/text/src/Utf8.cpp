/*
 * Converts between UTF-8 bytes and code points, one character per call and with no state kept
 * between calls. Decoding takes the sequence length and the limits of the second byte from the
 * lead byte, then checks each continuation byte before adding its six bits. The returned length
 * tells the caller how far to advance, after malformed input too. Encoding picks the length from
 * the size of the code point.
 */
#include "Utf8.h"

namespace nolva::platform::text::detail
{

Utf8Step DecodeUtf8(const unsigned char* data, std::size_t size)
{
    const unsigned char lead = data[0];
    if (lead < 0x80)
    {
        return {lead, 1, true};
    }
    // The well-formed byte sequences: the length of the sequence and the range of its second byte, which
    // excludes overlong forms (E0, F0), encoded surrogates (ED) and values past U+10FFFF (F4).
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
        {
            secondLow = 0xA0;
        }
        else if (lead == 0xED)
        {
            secondHigh = 0x9F;
        }
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
        {
            secondLow = 0x90;
        }
        else if (lead == 0xF4)
        {
            secondHigh = 0x8F;
        }
    }
    else
    {
        // 80-BF (a stray continuation), C0-C1 (always overlong) and F5-FF (past U+10FFFF).
        return {kReplacementCharacter, 1, false};
    }
    for (std::size_t i = 1; i < length; ++i)
    {
        if (i >= size)
        {
            // The input ends inside the sequence: E2 82 with nothing after it gives one
            // replacement of length 2.
            return {kReplacementCharacter, i, false};
        }
        const unsigned char b = data[i];
        const unsigned char low = i == 1 ? secondLow : 0x80;
        const unsigned char high = i == 1 ? secondHigh : 0xBF;
        if (b < low || b > high)
        {
            // The offending byte is not consumed: E2 41 gives a replacement of length 1, and 41 is
            // decoded next as "A".
            return {kReplacementCharacter, i, false};
        }
        // For E2 82 AC the value grows from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    return {value, length, true};
}

int EncodeUtf8(char32_t codePoint, unsigned char out[4])
{
    if (codePoint < 0x80)
    {
        out[0] = static_cast<unsigned char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        out[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        out[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    // No upper limit is tested here, so the caller must stay within U+10FFFF; the highest
    // surrogate pair gives exactly that.
    out[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 4;
}

} // namespace nolva::platform::text::detail
