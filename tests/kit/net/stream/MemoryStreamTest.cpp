// The growable stream: the growth rule, reading without compaction, and the owner's direct access.
#include "net/stream/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace nolva::net::stream
{
namespace
{

// Builds n bytes where byte i is (seed + i) * 131 + 7, cut down to a char. The multiplier is odd,
// so neighbouring bytes differ and the sequence repeats only after 256 bytes, which makes a
// shifted or lost byte show up. The seed continues a sequence: Pattern(3000) followed by
// Pattern(100, 3000) equals Pattern(3100).
std::string Pattern(std::size_t n, std::size_t seed = 0)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
    {
        s[i] = static_cast<char>((seed + i) * 131 + 7);
    }
    return s;
}

TEST(MemoryStream, ConstructorReservesTheCapacityAndKeepsSizeZero)
{
    MemoryStream s(2048);
    EXPECT_EQ(s.Capacity(), 2048u);
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.ReadPosition(), 0u);
    EXPECT_EQ(s.Available(), 0u);
}

// One row of the growth table. The writes go one after another into a single stream, and
// expectedCapacity is compared once, after the last of them.
struct GrowthCase
{
    const char* name;
    std::size_t initialCapacity;
    std::vector<std::size_t> writes;
    std::size_t expectedCapacity;
};

// Capacity grows to max(1.5 x capacity, size needed), one write at a time.
const GrowthCase kGrowthCases[] = {
    {"3000 into 2048 grows by half", 2048, {3000}, 3072},
    {"5000 into 2048 grows to the size needed", 2048, {5000}, 5000},
    {"exactly the capacity does not grow", 2048, {2048}, 2048},
    {"one byte past the capacity grows by half", 2048, {2048, 1}, 3072},
    {"2049 at once grows by half", 2048, {2049}, 3072},
    {"3072 exactly grows by half", 2048, {3072}, 3072},
    {"3073 grows to the size needed", 2048, {3073}, 3073},
    {"second growth is 1.5 x the grown capacity", 2048, {3000, 100}, 4608},
    {"zero capacity grows to the size needed", 0, {1}, 1},
    {"from capacity 1 the size needed wins", 0, {1, 1}, 2},
    {"odd capacity rounds the half down", 3, {3, 1}, 4},
    {"100 then one byte", 100, {100, 1}, 150},
    {"empty write never grows", 0, {0}, 0},
};

// Traces for two rows: {3000, 100} into 2048 first needs 3000 and gets max(3072, 3000) = 3072,
// then needs 3100 and gets max(4608, 3100) = 4608. {3, 1} into 3 needs 4, and half of 3 rounds
// down to 1, so both sides of the max give 4.
TEST(MemoryStream, GrowthRule)
{
    for (const GrowthCase& c : kGrowthCases)
    {
        SCOPED_TRACE(c.name);
        MemoryStream s(c.initialCapacity);
        std::string all;
        for (std::size_t n : c.writes)
        {
            // Seeding with the bytes written so far makes the chunks one unbroken pattern, so a
            // chunk stored at the wrong offset fails the content check below.
            const std::string bytes = Pattern(n, all.size());
            EXPECT_EQ(s.Write(bytes.data(), bytes.size()), n);
            all += bytes;
        }
        EXPECT_EQ(s.Capacity(), c.expectedCapacity);
        EXPECT_EQ(s.Size(), all.size());
        EXPECT_EQ(std::string(s.Data(), s.Size()), all);
    }
}

// Four bytes fill the capacity exactly; the fifth needs 5 and gets max(1.5 x 4, 5) = 6.
TEST(MemoryStream, AppendByteFollowsTheSameRule)
{
    MemoryStream s(4);
    for (int i = 0; i < 5; ++i)
    {
        s.Append(static_cast<char>('a' + i));
    }
    EXPECT_EQ(s.Capacity(), 6u);
    EXPECT_EQ(std::string(s.Data(), s.Size()), "abcde");
}

TEST(MemoryStream, ReadCopiesAtMostAvailableAndNeverCompacts)
{
    MemoryStream s(16);
    const std::string bytes = Pattern(10);
    s.Write(bytes.data(), bytes.size());

    char out[16] = {};
    // A read shorter than what is available moves the position by just the bytes copied: 10 - 4
    // leaves 6.
    EXPECT_EQ(s.Read(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), bytes.substr(0, 4));
    EXPECT_EQ(s.Available(), 6u);
    EXPECT_EQ(s.ReadPosition(), 4u);
    // Bytes already read stay in the vector.
    EXPECT_EQ(s.Size(), 10u);
    EXPECT_EQ(std::string(s.Data(), 10), bytes);

    // Asking for 16 with 6 left gives a short count, not an error, and the next read at the end
    // gives 0. Callers must use the returned count, since the rest of the buffer is left over from
    // earlier reads.
    EXPECT_EQ(s.Read(out, 16), 6u);
    EXPECT_EQ(std::string(out, 6), bytes.substr(4));
    EXPECT_EQ(s.Read(out, 16), 0u);
    EXPECT_EQ(s.Available(), 0u);

    // Writing after reading appends; the read position stays.
    s.Write("xy", 2);
    // Size is now 12 and the read position still 10, so only the two new bytes are readable.
    EXPECT_EQ(s.Available(), 2u);
    EXPECT_EQ(s.Read(out, 16), 2u);
    EXPECT_EQ(std::string(out, 2), "xy");
}

TEST(MemoryStream, ClearKeepsTheCapacity)
{
    MemoryStream s(2048);
    const std::string bytes = Pattern(3000);
    s.Write(bytes.data(), bytes.size());
    char out[10];
    // Moves the read position off zero, so that the check after Clear can tell a reset from a
    // position that never moved.
    s.Read(out, 10);
    s.Clear();
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.ReadPosition(), 0u);
    EXPECT_EQ(s.Available(), 0u);
    // The 3000 byte write grew the stream to max(3072, 3000). Clear drops the content but not that
    // room, so refilling to the same size needs no growth.
    EXPECT_EQ(s.Capacity(), 3072u);
}

TEST(MemoryStream, ResizeZeroFillsNewBytesAndClampsTheReadPosition)
{
    MemoryStream s(8);
    s.Write("abcdef", 6);
    s.Resize(10);
    EXPECT_EQ(s.Size(), 10u);
    // The explicit length is needed because the text holds NUL bytes; without it the string would
    // end at the first one and the comparison would miss the zero fill.
    EXPECT_EQ(std::string(s.Data(), 10), std::string("abcdef\0\0\0\0", 10));
    // Growing by Resize uses the same rule.
    EXPECT_EQ(s.Capacity(), 12u); // max(1.5 x 8, 10)
    s.Resize(13);
    EXPECT_EQ(s.Capacity(), 18u); // max(1.5 x 12, 13)
    char out[4];
    s.Read(out, 4);
    // The position was 4 and the new size is 2, so it is pulled back to 2. Left at 4 it would lie
    // past the end, and size minus position would wrap round in unsigned arithmetic.
    s.Resize(2);
    EXPECT_EQ(s.Size(), 2u);
    EXPECT_EQ(s.ReadPosition(), 2u);
    EXPECT_EQ(s.Available(), 0u);
    // Bytes past the size are zero again when it grows back.
    s.Resize(4);
    EXPECT_EQ(std::string(s.Data(), 4), std::string("ab\0\0", 4));
}

// The pattern for a length prefix: write placeholder bytes with the body, then fill them in once
// the value is known. Patching through Data() moves neither the size nor the read position, so the
// read still starts at the patched bytes.
TEST(MemoryStream, DataPatchesBytesAlreadyWritten)
{
    MemoryStream s(8);
    s.Write("\0\0\0\0body", 8);
    s.Data()[0] = 'L';
    s.Data()[3] = 'N';
    char out[8];
    ASSERT_EQ(s.Read(out, 8), 8u);
    EXPECT_EQ(std::string(out, 8), std::string("L\0\0Nbody", 8));
}

TEST(MemoryStream, FillingFromElsewhereThroughResizeAndData)
{
    MemoryStream s(4);
    const std::string frame = Pattern(100);
    // Resize has to come before the copy: std::copy checks no bounds, so the 100 bytes must
    // already be part of the stream. Data() is also asked for afterwards, because growing from 4
    // to 100 can move the storage.
    s.Resize(frame.size());
    std::copy(frame.begin(), frame.end(), s.Data());
    EXPECT_EQ(s.Available(), 100u);
    EXPECT_EQ(std::string(s.ReadPointer(), s.Remaining()), frame);
}

// The frame path: a stream reused from the pool is sized for the next body without clearing, keeps the bytes
// it still holds, grows by the usual rule and clamps its read position like Resize.
TEST(MemoryStream, ResizeForOverwriteKeepsBytesGrowsByTheRuleAndClamps)
{
    MemoryStream s(8);
    s.Write("abcdef", 6);
    s.ResizeForOverwrite(10);
    EXPECT_EQ(s.Size(), 10u);
    EXPECT_EQ(s.Capacity(), 12u); // max(1.5 x 8, 10)
    // Compares just the six bytes that were written. The content of the four added ones is left
    // open here, unlike after Resize, so a caller must fill them before reading.
    EXPECT_EQ(std::string(s.Data(), 6), "abcdef");
    const std::string frame = Pattern(40);
    s.Clear();
    s.ResizeForOverwrite(frame.size());
    EXPECT_EQ(s.Capacity(), 40u); // max(1.5 x 12, 40)
    std::copy(frame.begin(), frame.end(), s.Data());
    EXPECT_EQ(std::string(s.ReadPointer(), s.Remaining()), frame);
    char out[30];
    s.Read(out, 30);
    // 30 of the 40 bytes were read, so shrinking to 5 pulls the position from 30 back to 5 and
    // leaves nothing to read.
    s.ResizeForOverwrite(5);
    EXPECT_EQ(s.ReadPosition(), 5u);
    EXPECT_EQ(s.Available(), 0u);
}

TEST(MemoryStream, DirectReadAccess)
{
    MemoryStream s(16);
    s.Write("0123456789", 10);
    EXPECT_EQ(*s.ReadPointer(), '0');
    EXPECT_EQ(s.Skip(3), 3u);
    EXPECT_EQ(std::string(s.ReadPointer(), s.Remaining()), "3456789");
    // Skip is cut to what is left, as Read is: 10 - 3 = 7 bytes move, not 100, and a further Skip
    // gives 0.
    EXPECT_EQ(s.Skip(100), 7u);
    EXPECT_EQ(s.Remaining(), 0u);
    EXPECT_EQ(s.Skip(1), 0u);

    EXPECT_TRUE(s.SetReadPosition(5));
    EXPECT_EQ(s.Available(), 5u);
    // The size itself is a valid position, meaning everything has been read. One past it is
    // refused, and the position stays at 10.
    EXPECT_TRUE(s.SetReadPosition(10));
    EXPECT_FALSE(s.SetReadPosition(11));
    EXPECT_EQ(s.ReadPosition(), 10u);
}

// The argument is a total capacity, not an amount to add. 50 fits in 100 and changes nothing, 120
// gives max(150, 120) = 150, and 1000 gives max(225, 1000) = 1000. The size stays 0 throughout.
TEST(MemoryStream, ReserveGrowsByTheRuleOnlyWhenNeeded)
{
    MemoryStream s(100);
    s.Reserve(50);
    EXPECT_EQ(s.Capacity(), 100u);
    s.Reserve(120);
    EXPECT_EQ(s.Capacity(), 150u);
    s.Reserve(1000);
    EXPECT_EQ(s.Capacity(), 1000u);
    EXPECT_EQ(s.Size(), 0u);
}

TEST(MemoryStream, WritePastTheMaximumSizeThrowsLengthError)
{
    MemoryStream s(4);
    s.Write("a", 1);
    const char byte = 'b';
    // One byte is already stored, so the size needed is MaxSize() + 1. The source is a single
    // char, so the throw has to come before any byte is copied; otherwise the write would read far
    // beyond it.
    EXPECT_THROW(s.Write(&byte, MemoryStream::MaxSize()), std::length_error);
    // Nothing changed.
    EXPECT_EQ(s.Size(), 1u);
    EXPECT_EQ(s.Capacity(), 4u);
}

TEST(MemoryStream, WorksThroughTheStreamInterface)
{
    MemoryStream memory(2);
    Stream& s = memory;
    EXPECT_EQ(s.Write("hello", 5), 5u);
    EXPECT_EQ(s.Available(), 5u);
    char out[5];
    EXPECT_EQ(s.Read(out, 5), 5u);
    EXPECT_EQ(std::string(out, 5), "hello");
    // A null pointer is accepted when the length is 0.
    EXPECT_EQ(s.Write(nullptr, 0), 0u);
}

} // namespace
} // namespace nolva::net::stream
