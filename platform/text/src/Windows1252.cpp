#include "Windows1252.h"

namespace nolva::platform::text::detail
{

namespace
{

// Bytes 0x80-0x9F; all other bytes are the code point of the same value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

char16_t Windows1252ToUnit(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
    {
        return kHighControls[byte - 0x80];
    }
    return static_cast<char16_t>(byte);
}

int UnitToWindows1252(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
    {
        return static_cast<int>(unit);
    }
    // 32 entries: a linear search is as fast as a second table and cannot drift from the first.
    for (int i = 0; i < 32; ++i)
    {
        if (kHighControls[i] == unit)
        {
            return 0x80 + i;
        }
    }
    return -1;
}

} // namespace nolva::platform::text::detail
