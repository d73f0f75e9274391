#include "Values/EngineValueSerializers.h"

#include "net/object/MetaClassT.h"
#include "nolva/platform/engine/TextAccess.h"
#include "support/LogCapture.h"
#include "support/ValueCoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace nolva::net;
using nolva::net::serialization::serializer::DynamicSerializerImpl;
using nolva::test::Bytes;
using nolva::test::FromHex;
using nolva::test::ToHex;

template <class X>
Bytes Write(const X& value, bool inPlace)
{
    return nolva::test::WriteValue(value, inPlace);
}

template <class X>
bool Read(const Bytes& bytes, void*& target, std::size_t chunk = SIZE_MAX)
{
    return nolva::test::ReadValue<X>(bytes, target, chunk);
}

template <class X>
bool ReadInto(const Bytes& bytes, X& target, std::size_t chunk = SIZE_MAX)
{
    void* pointer = &target;
    const bool ok = Read<X>(bytes, pointer, chunk);
    EXPECT_EQ(pointer, &target);
    return ok;
}

struct Case
{
    const char* name;
    std::function<Bytes(bool inPlace)> write;
    std::string hex;
    // Reads the bytes back (one byte per stream read when trickle) and says whether the value came back.
    std::function<bool(const Bytes&, std::size_t chunk)> readBack;
    // Reads a cut-short copy: must fail.
    std::function<bool(const Bytes&)> readCut;
};

template <class X>
bool Same(const X& a, const X& b)
{
    return a == b;
}
bool Same(const FString& a, const FString& b) { return a.Equals(b, ESearchCase::CaseSensitive); }
bool Same(const FText& a, const FText& b) { return a.EqualTo(b); }
bool Same(const FNolvaNetworkId& a, const FNolvaNetworkId& b)
{
    return a.NumericId == b.NumericId && Same(a.StringId, b.StringId);
}

template <class X>
Case Row(const char* name, X value, const char* hex, X expected)
{
    return Case{name, [value](bool inPlace) { return Write(value, inPlace); }, hex,
                [expected](const Bytes& bytes, std::size_t chunk)
                {
                    X back{};
                    return ReadInto(bytes, back, chunk) && Same(back, expected);
                },
                [](const Bytes& bytes)
                {
                    X back{};
                    return ReadInto(bytes, back);
                }};
}
template <class X>
Case Row(const char* name, X value, const char* hex)
{
    return Row(name, value, hex, value);
}

TEST(EngineValueSerializersTest, GoldenBytesBothWays)
{
    const char* floats123 = "ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00";
    const char* doubles123 =
        "cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb 40 08 00 00 00 00 00 00";
    const Case cases[] = {
        Row("FVector3f", FVector3f(1, 2, 3), floats123),
        Row("FRotator3f", FRotator3f(1, 2, 3), floats123),
        Row("FVector", FVector(1, 2, 3), doubles123),
        Row("FRotator", FRotator(1, 2, 3), doubles123),
        Row("negative zero and a fraction", FVector3f(-0.0f, 0.5f, -2.0f),
            "ca 80 00 00 00 ca 3f 00 00 00 ca c0 00 00 00"),
        Row("empty string", FString(), "a0"),
        Row("e acute", FString(u"\u00e9"), "a2 c3 a9"),
        Row("astral", FString(u"A\U0001F600"), "a5 41 f0 9f 98 80"),
        Row("embedded NUL ends the text", FString(u"ab\0cd", 5), "a2 61 62", FString(u"ab")),
        Row("32 bytes take str 8", FString(u"0123456789abcdef0123456789abcdef"),
            "d9 20 30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66 30 31 32 33 34 35 36 37 38 39 61 62 63 64 "
            "65 66"),
        Row("text", FText::FromString(FString(u"Hi")), "a2 48 69"),
        Row("empty text", FText(), "a0"),
        Row("network id 5", FNolvaNetworkId(5), "05"),
        Row("network id -1", FNolvaNetworkId(), "ff"),
        Row("network id 300", FNolvaNetworkId(300), "cd 01 2c"),
        Row("network id min", FNolvaNetworkId(-9223372036854775807LL - 1), "d3 80 00 00 00 00 00 00 00"),
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes expected = FromHex(c.hex);
        EXPECT_EQ(ToHex(c.write(true)), ToHex(expected));
        EXPECT_EQ(ToHex(c.write(false)), ToHex(expected));
        EXPECT_TRUE(c.readBack(expected, SIZE_MAX));
        EXPECT_TRUE(c.readBack(expected, 1));
        for (std::size_t cut = 0; cut < expected.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            EXPECT_FALSE(c.readCut(Bytes(expected.begin(), expected.begin() + static_cast<long>(cut))));
        }
    }
}

TEST(EngineValueSerializersTest, ReadingAcceptsBothFloatWidthsAndKeepsWhatWasRead)
{
    FVector3f narrow;
    EXPECT_TRUE(ReadInto(
        FromHex("cb 3f f0 00 00 00 00 00 00 cb 40 00 00 00 00 00 00 00 cb 40 08 00 00 00 00 00 00"), narrow));
    EXPECT_EQ(narrow, FVector3f(1, 2, 3));
    FVector wide;
    EXPECT_TRUE(ReadInto(FromHex("ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00"), wide));
    EXPECT_EQ(wide, FVector(1, 2, 3));

    struct Case
    {
        const char* name;
        const char* hex;
        FVector expected;
    };
    const Case cases[] = {
        {"an integer as Y: X stored, the others kept",
         "cb 40 14 00 00 00 00 00 00 07 cb 40 18 00 00 00 00 00 00", FVector(5, 8, 9)},
        {"a str as X: nothing stored", "a1 78", FVector(7, 8, 9)},
        {"nil as Z", "cb 40 14 00 00 00 00 00 00 cb 40 18 00 00 00 00 00 00 c0", FVector(5, 6, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FVector target(7, 8, 9);
        EXPECT_FALSE(ReadInto(FromHex(c.hex), target));
        EXPECT_EQ(target, c.expected);
    }
}

TEST(EngineValueSerializersTest, StringsTextsAndIdsOnFailure)
{
    FString s(u"old");
    EXPECT_TRUE(ReadInto(FromHex("c0"), s));
    EXPECT_TRUE(s.IsEmpty());
    s = u"old";
    EXPECT_FALSE(ReadInto(FromHex("05"), s));
    EXPECT_TRUE(s.IsEmpty()); // replaced even when the read fails
    s = u"old";
    EXPECT_TRUE(ReadInto(FromHex("a4 61 00 62 63"), s)); // up to the first NUL byte
    EXPECT_TRUE(s.Equals(FString(u"a"), ESearchCase::CaseSensitive));
    EXPECT_TRUE(ReadInto(FromHex("a2 c3 28"), s)); // malformed UTF-8 is replaced, never read past
    EXPECT_TRUE(s.Equals(FString(u"\ufffd("), ESearchCase::CaseSensitive));

    FText text = FText::FromString(FString(u"Hi"));
    EXPECT_TRUE(ReadInto(FromHex("a2 59 6f"), text));
    EXPECT_TRUE(text.ToString().Equals(FString(u"Yo"), ESearchCase::CaseSensitive));
    EXPECT_TRUE(text.IsCultureInvariant());
    EXPECT_FALSE(ReadInto(FromHex("92 01 02"), text));
    EXPECT_TRUE(text.IdenticalTo(FText::GetEmpty()));
    EXPECT_TRUE(ReadInto(FromHex("c0"), text));
    EXPECT_TRUE(text.IdenticalTo(FText::GetEmpty()));

    struct Case
    {
        const char* hex;
        bool ok;
        std::int64_t id;
        const TCHAR* text;
    };
    const Case cases[] = {
        {"cf ff ff ff ff ff ff ff ff", true, -1, u"-1"},
        {"cf 80 00 00 00 00 00 00 00", true, -9223372036854775807LL - 1, u"-9223372036854775808"},
        {"2a", true, 42, u"42"},
        {"a1 35", false, -1, u"-1"},
        {"ca 3f 80 00 00", false, -1, u"-1"},
        {"", false, -1, u"-1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hex);
        FNolvaNetworkId id(77);
        EXPECT_EQ(ReadInto(FromHex(c.hex), id), c.ok);
        EXPECT_EQ(id.NumericId, c.id);
        EXPECT_TRUE(id.StringId.Equals(FString(c.text), ESearchCase::CaseSensitive));
    }
}

TEST(EngineValueSerializersTest, NullTargetsAreMadeByThePlainMetaclass)
{
    struct Case
    {
        const char* name;
        std::function<bool(void*&)> read;
        std::function<void(void*)> release;
    };
    const Bytes empty;
    const Case cases[] = {
        {"FVector3f", [&](void*& p) { return Read<FVector3f>(empty, p); },
         [](void* p)
         {
             EXPECT_EQ(*static_cast<FVector3f*>(p), FVector3f()); // zeroed by the stand-in
             delete static_cast<FVector3f*>(p);
         }},
        {"FRotator", [&](void*& p) { return Read<FRotator>(empty, p); },
         [](void* p)
         {
             EXPECT_EQ(*static_cast<FRotator*>(p), FRotator());
             delete static_cast<FRotator*>(p);
         }},
        {"FString", [&](void*& p) { return Read<FString>(empty, p); },
         [](void* p) { delete static_cast<FString*>(p); }},
        {"FText", [&](void*& p) { return Read<FText>(empty, p); },
         [](void* p)
         {
             EXPECT_TRUE(static_cast<FText*>(p)->IdenticalTo(FText::GetEmpty()));
             delete static_cast<FText*>(p);
         }},
        {"FNolvaNetworkId", [&](void*& p) { return Read<FNolvaNetworkId>(empty, p); },
         [](void* p)
         {
             EXPECT_EQ(static_cast<FNolvaNetworkId*>(p)->NumericId, -1);
             delete static_cast<FNolvaNetworkId*>(p);
         }},
    };
    nolva::test::LogCapture capture; // the network id's metaclass has no name of its own
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* made = nullptr;
        EXPECT_FALSE(c.read(made)); // the stream is empty
        ASSERT_NE(made, nullptr);
        c.release(made);
    }
    EXPECT_EQ((object::MetaClassT<FNolvaNetworkId, 0>::GetInstance()->GetName()), "unknown-type");
    EXPECT_EQ((object::MetaClassT<FNolvaNetworkId, 0>::GetInstance()->GetClassId()), -186831782);
    void* made = nullptr;
    EXPECT_TRUE(Read<FVector>(FromHex("ca 3f 80 00 00 ca 40 00 00 00 ca 40 40 00 00"), made));
    EXPECT_EQ(*static_cast<FVector*>(made), FVector(1, 2, 3));
    delete static_cast<FVector*>(made);
}

} // namespace
