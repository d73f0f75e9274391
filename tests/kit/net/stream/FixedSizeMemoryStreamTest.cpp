// The fixed-capacity datagram stream: cut-short writes, skipping, and patching bytes already written.
#include "net/stream/FixedSizeMemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace nolva::net::stream
{
namespace
{

// The seed makes pieces join up: Pattern(n, k) continues where Pattern(k) stopped, so two writes
// can be checked as one run.
std::string Pattern(std::size_t n, std::size_t seed = 0)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
    {
        // The step 131 is odd, so the values repeat only after 256 bytes, and a copy shifted by
        // less than that is noticed.
        s[i] = static_cast<char>((seed + i) * 131 + 7);
    }
    return s;
}

TEST(FixedSizeMemoryStream, StartsZeroFilledAndEmpty)
{
    FixedSizeMemoryStream s(1280);
    EXPECT_EQ(s.Size(), 1280u);
    EXPECT_EQ(s.Available(), 0u);
    EXPECT_EQ(s.ReadPosition(), 0u);
    EXPECT_EQ(s.WritePosition(), 0u);
    for (std::size_t i = 0; i < s.Size(); ++i)
    {
        // The index is compared with the whole size, not with what was written, so unwritten bytes
        // can be inspected too.
        ASSERT_EQ(s.GetByte(i), 0u) << i;
    }
}

// One write after an earlier one: accepted is the smaller of offered and the room left, 1280 -
// before.
struct WriteCase
{
    const char* name;
    std::size_t before; // bytes written first
    std::size_t offered;
    std::size_t accepted;
};

// After 1000 bytes there is room for 1280 - 1000 = 280, so 280 of the 1300 offered are taken. A
// full stream returns 0 and does not fail in another way.
const WriteCase kWriteCases[] = {
    {"1300 offered to 1280 bytes", 0, 1300, 1280},
    {"exactly the size", 0, 1280, 1280},
    {"fits", 0, 100, 100},
    {"the rest after 1000", 1000, 1300, 280},
    {"full stream accepts nothing", 1280, 1, 0},
    {"empty write", 10, 0, 0},
};

TEST(FixedSizeMemoryStream, WriteIsCutShortNotRefused)
{
    for (const WriteCase& c : kWriteCases)
    {
        SCOPED_TRACE(c.name);
        FixedSizeMemoryStream s(1280);
        const std::string first = Pattern(c.before);
        ASSERT_EQ(s.Write(first.data(), first.size()), c.before);
        // Seeded with the bytes already written, so the expected content is simply the start of
        // both strings joined.
        const std::string bytes = Pattern(c.offered, c.before);
        EXPECT_EQ(s.Write(bytes.data(), bytes.size()), c.accepted);
        EXPECT_EQ(s.WritePosition(), c.before + c.accepted);
        EXPECT_EQ(s.Available(), c.before + c.accepted);
        // Compares content as well as counts: the accepted part must be the beginning of the
        // offered bytes, placed right after the earlier ones.
        EXPECT_EQ(std::string(s.Data(), s.WritePosition()), (first + bytes).substr(0, c.before + c.accepted));
    }
}

TEST(FixedSizeMemoryStream, ReadCopiesAtMostAvailable)
{
    FixedSizeMemoryStream s(16);
    s.Write("0123456789", 10);
    char out[16];
    EXPECT_EQ(s.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(s.Available(), 6u);
    // 16 bytes are asked for but 6 remain; the short count is the normal result, and the next read
    // gives 0.
    EXPECT_EQ(s.Read(out, 16), 6u);
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_EQ(s.Read(out, 16), 0u);
}

// moved is the smaller of skip and the unread bytes, written - read; with 100 written and 10 read,
// skipping 5000 moves 90.
struct SkipCase
{
    const char* name;
    std::size_t written;
    std::size_t read;
    std::size_t skip;
    std::size_t moved;
};

const SkipCase kSkipCases[] = {
    {"skip 5000 on a full stream moves to the write position", 1280, 0, 5000, 1280},
    {"skip 5000 after a partial read", 100, 10, 5000, 90},
    {"skip within the bytes", 100, 0, 30, 30},
    {"skip on an empty stream", 0, 0, 5, 0},
    {"skip 0", 100, 0, 0, 0},
};

TEST(FixedSizeMemoryStream, SkipStopsAtTheWritePosition)
{
    for (const SkipCase& c : kSkipCases)
    {
        SCOPED_TRACE(c.name);
        FixedSizeMemoryStream s(1280);
        const std::string bytes = Pattern(c.written);
        s.Write(bytes.data(), bytes.size());
        std::string out(c.read, '\0');
        // Reading first moves the read position off zero, so the skip is measured from there and
        // not from the start.
        ASSERT_EQ(s.Read(out.data(), c.read), c.read);
        EXPECT_EQ(s.Skip(c.skip), c.moved);
        EXPECT_EQ(s.ReadPosition(), c.read + c.moved);
        EXPECT_EQ(s.Available(), c.written - c.read - c.moved);
    }
}

TEST(FixedSizeMemoryStream, GetByteIsUnsigned)
{
    FixedSizeMemoryStream s(4);
    // These bytes are negative where char is signed; without a conversion to unsigned, FF would
    // not come back as 255.
    s.Write("\xff\x80\x01", 3);
    EXPECT_EQ(s.GetByte(0), 255u);
    EXPECT_EQ(s.GetByte(1), 128u);
    EXPECT_EQ(s.GetByte(2), 1u);
    EXPECT_EQ(s.GetByte(3), 0u); // not written yet: zero
    EXPECT_EQ(s.GetByte(4), 0u); // out of range: 0, no access
}

// Each row patches the six bytes "abcdef" at index; whatever would fall at or after the write
// position is dropped.
struct SetBytesCase
{
    const char* name;
    std::size_t index;
    std::string data;
    std::string expected; // the 6 written bytes afterwards
};

// In the cut row, XYZW at index 4 has room for two bytes: X and Y replace e and f, while Z and W
// are discarded.
const SetBytesCase kSetBytesCases[] = {
    {"inside the written bytes", 1, "XY", "aXYdef"},
    {"at the start", 0, "XYZ", "XYZdef"},
    {"cut at the write position", 4, "XYZW", "abcdXY"},
    {"at the write position changes nothing", 6, "XY", "abcdef"},
    {"past the write position changes nothing", 7, "XY", "abcdef"},
    {"empty", 2, "", "abcdef"},
};

TEST(FixedSizeMemoryStream, SetBytesOverwritesOnlyBytesAlreadyWritten)
{
    for (const SetBytesCase& c : kSetBytesCases)
    {
        SCOPED_TRACE(c.name);
        FixedSizeMemoryStream s(16);
        s.Write("abcdef", 6);
        s.SetBytes(c.data.data(), c.data.size(), c.index);
        EXPECT_EQ(std::string(s.Data(), 6), c.expected);
        EXPECT_EQ(s.WritePosition(), 6u);
        // Positions 6 and 7 are where a patch that ran past the write position would land, for
        // example Z and W of the cut row, so both must still be zero.
        EXPECT_EQ(s.GetByte(6), 0u);
        EXPECT_EQ(s.GetByte(7), 0u);
    }
}

TEST(FixedSizeMemoryStream, OwnerPositions)
{
    FixedSizeMemoryStream s(8);
    s.Write("abcdef", 6);
    char out[2];
    s.Read(out, 2);
    // Both positions return to 0, so the stream can be reused for the next datagram.
    s.ResetPositions();
    EXPECT_EQ(s.ReadPosition(), 0u);
    EXPECT_EQ(s.WritePosition(), 0u);
    EXPECT_EQ(s.Available(), 0u);

    // A receive fills the buffer from elsewhere and publishes the bytes.
    std::copy_n("datagram", 8, s.Data());
    EXPECT_TRUE(s.SetWritePosition(8));
    EXPECT_EQ(std::string(s.ReadPointer(), s.Available()), "datagram");
    // 8 is the capacity, so 9 is refused, and the position stays at 8.
    EXPECT_FALSE(s.SetWritePosition(9));
    EXPECT_TRUE(s.SetReadPosition(5));
    // The refused move leaves the read position at 5, so the unread rest is "ram".
    EXPECT_FALSE(s.SetReadPosition(9));
    EXPECT_EQ(std::string(s.ReadPointer(), s.Available()), "ram");
    // Moving the write position below the read position pulls the read position back.
    EXPECT_TRUE(s.SetWritePosition(3));
    EXPECT_EQ(s.ReadPosition(), 3u);
    EXPECT_EQ(s.Available(), 0u);
}

TEST(FixedSizeMemoryStream, ZeroSizedStreamAcceptsNothing)
{
    // With no capacity every call must give 0, including GetByte(0), whose index is already out of
    // range.
    FixedSizeMemoryStream s(0);
    EXPECT_EQ(s.Write("a", 1), 0u);
    EXPECT_EQ(s.Skip(1), 0u);
    EXPECT_EQ(s.GetByte(0), 0u);
}

} // namespace
} // namespace nolva::net::stream
