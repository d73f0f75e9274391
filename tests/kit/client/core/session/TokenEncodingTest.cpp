// Base64url, HMAC-SHA-256 and SHA-512 against values made independently with the openssl command-line tool
// and the published RFC 4231 and FIPS 180-4 vectors.
#include "client/core/util/TokenEncoding.h"

#include "support/ClientWireBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace nolva::client::core::test
{
namespace
{

using util::Base64UrlEncode;
using util::ComputeHmacSha256;
using util::ComputeSha512;
using util::TrimRight;

// Narrows the size to the signed 32-bit length the encoder takes. The longest input in these tests
// is 64 bytes, so the cast loses nothing.
std::string Base64Url(const Bytes& bytes)
{
    return Base64UrlEncode(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

// One row of the table below. The name goes into the trace, so a failed check tells which row it
// came from.
struct Base64Case
{
    const char* name;
    Bytes input;
    std::string expected;
};

TEST(TokenEncodingTest, Base64UrlMatchesTheStandardTextWithoutPadding)
{
    // Expected: `openssl base64 -A`, then '=' dropped and "+/" mapped to "-_".
    const Base64Case cases[] = {
        {"empty", {}, ""},
        {"one byte", FromHex("66"), "Zg"},
        {"two bytes", FromHex("66 6f"), "Zm8"},
        {"three bytes", FromHex("66 6f 6f"), "Zm9v"},
        {"plus and slash, padded", FromHex("fb ff"), "-_8"},
        {"plus and slash, full group", FromHex("fb ff bf"), "-_-_"},
        {"16-byte nonce", Counting(16), "AAECAwQFBgcICQoLDA0ODw"},
        {"32-byte digest", Counting(32), "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8"},
        {"64 bytes, beyond one line of the filter", Repeat(0xff, 64),
         "_____________________________________________________________________________________w"},
    };
    for (const Base64Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = Base64Url(c.input);
        EXPECT_EQ(text, c.expected);
        // The length without padding is 4n/3 rounded up: 1 byte gives 6/3 = 2 characters, 2 bytes
        // give 10/3 = 3, 3 bytes give 14/3 = 4, and 64 bytes give 258/3 = 86.
        EXPECT_EQ(text.size(), (4 * c.input.size() + 2) / 3);
        // Neither padding, nor the two characters of the standard alphabet that base64url
        // replaces, nor a line break may be left. The 64-byte row matters here, because its 86
        // characters are long enough for an encoder that wraps lines to break them.
        EXPECT_EQ(text.find_first_of("=+/\r\n"), std::string::npos);
    }
}

TEST(TokenEncodingTest, Base64UrlRefusesImpossibleInput)
{
    // The buffer is valid, so the first call can fail on its negative length alone. The second
    // pairs a plausible length with a null pointer. Both are answered with empty text.
    const Bytes bytes = Counting(4);
    EXPECT_EQ(Base64UrlEncode(bytes.data(), -1), "");
    EXPECT_EQ(Base64UrlEncode(nullptr, 4), "");
}

struct HmacCase
{
    const char* name;
    Bytes key;
    Bytes data;
    std::string expected;
};

TEST(TokenEncodingTest, HmacSha256KnownAnswers)
{
    const HmacCase cases[] = {
        {"RFC 4231 case 1", Repeat(0x0b, 20), Text("Hi There"),
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"RFC 4231 case 2", Text("Jefe"), Text("what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"empty key (openssl dgst -hmac '')",
         {},
         Text("data"),
         "e528c4d99e6177f5841f712a143b90843299a4aa181a06501422d9ca862bd2a5"},
    };
    for (const HmacCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes output(32, 0);
        // Starts at a value that is not a digest size, so the check for 32 below passes only if
        // the call wrote the length.
        std::uint64_t length = 99;
        // Success is reported by returning the caller's own output buffer. The assertion ends the
        // test on a mismatch, since comparing the digest would then say nothing.
        ASSERT_EQ(ComputeHmacSha256(c.key.data(), static_cast<std::int32_t>(c.key.size()), c.data.data(),
                                    c.data.size(), output.data(), &length),
                  output.data());
        EXPECT_EQ(length, 32u);
        EXPECT_EQ(ToHex(output), NormalHex(c.expected));
    }
}

TEST(TokenEncodingTest, HmacSha256FailureReturnsNullAndKeepsTheLength)
{
    const Bytes key = Text("key");
    const Bytes data = Text("data");
    Bytes output(32, 0);
    // One variable serves the four failing calls, so a write by any of them shows in the final
    // check. It differs from 32, the length a successful call stores.
    std::uint64_t length = 7;
    // Each call spoils one argument and keeps the rest valid: a negative key length, a null key
    // with length 3, null data with length 4, then a null output.
    EXPECT_EQ(ComputeHmacSha256(key.data(), -1, data.data(), data.size(), output.data(), &length), nullptr);
    EXPECT_EQ(ComputeHmacSha256(nullptr, 3, data.data(), data.size(), output.data(), &length), nullptr);
    EXPECT_EQ(ComputeHmacSha256(key.data(), 3, nullptr, 4, output.data(), &length), nullptr);
    EXPECT_EQ(ComputeHmacSha256(key.data(), 3, data.data(), data.size(), nullptr, &length), nullptr);
    EXPECT_EQ(length, 7u);
}

// The session token of the HTTP restore: base64url(HMAC(third, HMAC(second, first))), made on the command
// line with `openssl dgst -sha256 -hmac` twice and `openssl base64`.
TEST(TokenEncodingTest, SessionTokenChain)
{
    const Bytes first = Text("first");
    const Bytes second = Text("second");
    const Bytes third = Text("third");
    Bytes inner(32, 0);
    Bytes outer(32, 0);
    std::uint64_t length = 0;
    // The key comes before the message in the argument list, so "second" is the key here and
    // "first" the message. The 6 is the length of "second".
    ASSERT_NE(ComputeHmacSha256(second.data(), 6, first.data(), first.size(), inner.data(), &length),
              nullptr);
    // Checking the inner digest on its own shows which of the two steps went wrong when the final
    // token differs.
    EXPECT_EQ(ToHex(inner), NormalHex("772bcc76cda79f1403c664c26a420e14714eedd9a4051c10df26bf10967fc78b"));
    // The message size is the length stored by the first call. It began at 0, so a call that left
    // it unset would feed an empty message in here and miss the expected token.
    ASSERT_NE(ComputeHmacSha256(third.data(), 5, inner.data(), length, outer.data(), &length), nullptr);
    EXPECT_EQ(Base64Url(outer), "OCN-HIxAs644cXyC0Y2-B3fvQMBW7NUpdmq4Ix-OJdg");
}

struct ShaCase
{
    const char* name;
    Bytes input;
    std::string expected;
};

TEST(TokenEncodingTest, Sha512KnownAnswers)
{
    const ShaCase cases[] = {
        {"empty",
         {},
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc", Text("abc"),
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const ShaCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A SHA-512 digest is 64 bytes, and the function gets no output size, so the caller has to
        // provide that much room.
        Bytes output(64, 0);
        ASSERT_EQ(ComputeSha512(c.input.data(), c.input.size(), output.data()), output.data());
        EXPECT_EQ(ToHex(output), NormalHex(c.expected));
    }
    Bytes output(64, 0);
    // Null data is refused when its length is not zero. The "empty" row above must still succeed,
    // although data() of an empty vector may itself be null.
    EXPECT_EQ(ComputeSha512(nullptr, 3, output.data()), nullptr);
}

struct TrimCase
{
    const char* name;
    std::string text;
    std::string expected;
};

// The predicate names the characters that may go. Trimming runs from the end and stops at the
// first one it rejects, so "a=b==" loses two '=' and keeps the one before 'b'.
TEST(TokenEncodingTest, TrimRightStopsAtTheFirstRejectedCharacter)
{
    const TrimCase cases[] = {
        {"empty", "", ""},
        {"only accepted", "==\n=", ""},
        {"tail only", "a=b==", "a=b"},
        {"nothing to trim", "ab", "ab"},
    };
    for (const TrimCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // TrimRight edits its argument in place and the table is const, so it works on a copy.
        std::string text = c.text;
        TrimRight(text, [](char ch) { return ch == '=' || ch == '\n'; });
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
} // namespace nolva::client::core::test
