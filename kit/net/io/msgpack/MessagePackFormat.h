// The MessagePack format bytes by class, with the size of each value's fixed part after the format byte:
// the table the reader classifies every format byte with.
#pragma once

#include <array>
#include <cstdint>

namespace nolva::net::io::msgpack
{

// Bytes 0xc0-0xdf map to the byte minus 0xc0; the fix forms follow.
enum FormatClass : std::uint32_t
{
    kFormatNil = 0,
    kFormatNeverUsed = 1,
    kFormatFalse = 2,
    kFormatTrue = 3,
    kFormatBin8 = 4,
    kFormatBin16 = 5,
    kFormatBin32 = 6,
    kFormatExt8 = 7,
    kFormatExt16 = 8,
    kFormatExt32 = 9,
    kFormatFloat32 = 10,
    kFormatFloat64 = 11,
    kFormatUInt8 = 12,
    kFormatUInt16 = 13,
    kFormatUInt32 = 14,
    kFormatUInt64 = 15,
    kFormatInt8 = 16,
    kFormatInt16 = 17,
    kFormatInt32 = 18,
    kFormatInt64 = 19,
    kFormatFixExt1 = 20,
    kFormatFixExt2 = 21,
    kFormatFixExt4 = 22,
    kFormatFixExt8 = 23,
    kFormatFixExt16 = 24,
    kFormatStr8 = 25,
    kFormatStr16 = 26,
    kFormatStr32 = 27,
    kFormatArray16 = 28,
    kFormatArray32 = 29,
    kFormatMap16 = 30,
    kFormatMap32 = 31,
    kFormatPositiveFixInt = 32,
    kFormatNegativeFixInt = 33,
    kFormatFixMap = 34,
    kFormatFixArray = 35,
    kFormatFixStr = 36,
};

struct FormatInfo
{
    std::uint8_t formatClass;
    // Bytes of the fixed part after the format byte, or 1 where there is none.
    std::uint8_t fixedPart;
};

namespace detail
{

constexpr std::uint8_t FormatFixedPart(std::uint32_t formatClass)
{
    switch (formatClass)
    {
    case kFormatUInt16:
    case kFormatInt16:
    case kFormatStr16:
    case kFormatArray16:
    case kFormatMap16:
    case kFormatBin16: return 2;
    case kFormatUInt32:
    case kFormatInt32:
    case kFormatFloat32:
    case kFormatStr32:
    case kFormatArray32:
    case kFormatMap32:
    case kFormatBin32: return 4;
    case kFormatUInt64:
    case kFormatInt64:
    case kFormatFloat64: return 8;
    case kFormatExt8: return 2;
    case kFormatExt16: return 3;
    case kFormatExt32: return 5;
    case kFormatFixExt1: return 2;
    case kFormatFixExt2: return 3;
    case kFormatFixExt4: return 5;
    case kFormatFixExt8: return 9;
    case kFormatFixExt16: return 17;
    default: return 1;
    }
}

constexpr std::array<FormatInfo, 256> MakeFormatTable()
{
    std::array<FormatInfo, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte)
    {
        std::uint32_t formatClass = 0;
        if (byte <= 0x7f)
        {
            formatClass = kFormatPositiveFixInt;
        }
        else if (byte <= 0x8f)
        {
            formatClass = kFormatFixMap;
        }
        else if (byte <= 0x9f)
        {
            formatClass = kFormatFixArray;
        }
        else if (byte <= 0xbf)
        {
            formatClass = kFormatFixStr;
        }
        else if (byte <= 0xdf)
        {
            formatClass = byte - 0xc0;
        }
        else
        {
            formatClass = kFormatNegativeFixInt;
        }
        table[byte] = {static_cast<std::uint8_t>(formatClass), FormatFixedPart(formatClass)};
    }
    return table;
}

} // namespace detail

// Class and fixed-part size of each format byte.
inline constexpr std::array<FormatInfo, 256> kFormats = detail::MakeFormatTable();

} // namespace nolva::net::io::msgpack
