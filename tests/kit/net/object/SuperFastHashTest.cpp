// The class-id hash against a reference written from the published algorithm, and against values
// computed independently of both.
#include "net/object/SuperFastHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace nolva::net::object
{
namespace
{

// Paul Hsieh's SuperFastHash in the shape of the published C code: the byte count seeds the hash, the
// body reads two 16-bit little-endian halves per step, the tail's lone byte is a signed char.
std::int32_t ReferenceHash(const std::string& bytes)
{
    const char* data = bytes.data();
    int len = static_cast<int>(bytes.size());
    if (len <= 0)
    {
        return 0;
    }
    const auto get16 = [](const char* d)
    {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(d[0])) +
               (static_cast<std::uint32_t>(static_cast<unsigned char>(d[1])) << 8);
    };
    std::uint32_t hash = static_cast<std::uint32_t>(len);
    const int rem = len & 3;
    for (len >>= 2; len > 0; --len)
    {
        hash += get16(data);
        const std::uint32_t tmp = (get16(data + 2) << 11) ^ hash;
        hash = (hash << 16) ^ tmp;
        data += 4;
        hash += hash >> 11;
    }
    const auto signedByte = [](char c) { return static_cast<std::uint32_t>(static_cast<signed char>(c)); };
    switch (rem)
    {
    case 3:
        hash += get16(data);
        hash ^= hash << 16;
        hash ^= signedByte(data[2]) << 18;
        hash += hash >> 11;
        break;
    case 2:
        hash += get16(data);
        hash ^= hash << 11;
        hash += hash >> 17;
        break;
    case 1:
        hash += signedByte(data[0]);
        hash ^= hash << 10;
        hash += hash >> 1;
        break;
    default: break;
    }
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 4;
    hash += hash >> 17;
    hash ^= hash << 25;
    hash += hash >> 6;
    return static_cast<std::int32_t>(hash);
}

struct HashCase
{
    std::string text;
    // Computed by a separate script from the published algorithm; rows without it check the reference only.
    std::optional<std::int32_t> expected;
};

const HashCase kCases[] = {
    {"", 0},
    {"a", 291415938},
    {"ab", 1366002500},
    {"abc", -759293558},
    {"abcd", -623331109},
    {"abcde", 1374488366},
    {"abcdef", -1774477862},
    {"abcdefg", -260979731},
    {"abcdefgh", -1106283480},
    {"abcdefghi", 1867964632},
    // Bytes of 0x80 and more in every tail position: the lone and the third tail byte are signed.
    {"\xff", 0},
    {"a\xff", -39861459},
    {"ab\xff", -1033959084},
    {"\x80\x80\x80\x80\x80", 256425225},
    {"\xfe\xff\xfe\xff\xfe\xff\xfe", std::nullopt},
    {"-21", -935025024},
    {"long", -371686494},
    {"unknown-type", -186831782},
    {"nolva::net::object::Number", 1019777825},
    {"std::map<std::shared_ptr<-21>, std::shared_ptr<-21>>", 41889674},
    {"kestrune.nolva.server.room.message.RoomRelayMessage", -2077345999},
    {"nolva::net::object::WrapperObjectT<std::chrono::system_clock::time_point>", std::nullopt},
};

TEST(SuperFastHashTest, MatchesThePublishedAlgorithm)
{
    for (const HashCase& c : kCases)
    {
        SCOPED_TRACE("text \"" + c.text + "\" of length " + std::to_string(c.text.size()));
        const std::int32_t reference = ReferenceHash(c.text);
        if (c.expected)
        {
            EXPECT_EQ(reference, *c.expected);
        }
        EXPECT_EQ(SuperFastHash(c.text.c_str()), reference);
        EXPECT_EQ(SuperFastHash(c.text), reference);
    }
}

TEST(SuperFastHashTest, NullAndEmptyGiveZero)
{
    EXPECT_EQ(SuperFastHash(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(SuperFastHash(""), 0);
    EXPECT_EQ(SuperFastHash(std::string()), 0);
}

TEST(SuperFastHashTest, TextOverloadStopsAtTheFirstZeroByte)
{
    const std::string embedded("ab\0cdef", 7);
    ASSERT_EQ(embedded.size(), 7u);
    EXPECT_EQ(SuperFastHash(embedded), SuperFastHash("ab"));
    EXPECT_NE(SuperFastHash(embedded), ReferenceHash(embedded));
    EXPECT_EQ(SuperFastHash(std::string("\0abc", 4)), 0);
}

} // namespace
} // namespace nolva::net::object
