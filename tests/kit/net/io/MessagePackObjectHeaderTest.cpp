// Object headers into the MessagePack decoder: nil, every ext form, the built-in tags and their classes,
// class ids looked up for tags 15 and 21, and the one warning the decoder logs.
#include "net/io/msgpack/MessagePackDecoder.h"

#include "IoTestSupport.h"
#include "net/io/msgpack/ObjectHeaderParse.h"
#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nolva::net::io::test
{
namespace
{

constexpr std::int32_t kNoClass = 1;

struct HeaderCase
{
    std::string hex;
    bool ok;
    std::int32_t tag;
    // The class id of the resulting metaclass, or kNoClass for none.
    std::int32_t classId;
    // The warning's class id text, or "" when nothing is logged.
    std::string warnedId;
};

void ExpectHeader(StreamKind kind, const HeaderCase& c)
{
    SCOPED_TRACE(ToString(kind) + ": " + c.hex);
    nolva::test::LogCapture log;
    Input in(kind, c.hex + " 07");
    const object::MetaClass* metaClass = object::MetaClassT<object::Int8Number>::GetInstance();
    std::int32_t tag = -7;
    EXPECT_EQ(in.decoder.ReadObjectBegin(metaClass, tag), c.ok);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(metaClass != nullptr ? metaClass->GetClassId() : kNoClass, c.classId);
    // The object model may note a first registration; the decoder itself logs only the one warning.
    if (c.warnedId.empty())
    {
        EXPECT_EQ(log.Count("[nolva.net.io]"), 0U);
        EXPECT_EQ(log.Count("(WARN"), 0U);
    }
    else
    {
        EXPECT_EQ(log.Count("[nolva.net.io]"), 1U);
        EXPECT_EQ(log.Count("(WARN ) [nolva.net.io]"), 1U);
        EXPECT_EQ(log.Count("\"MetaClass is not registered for classId=" + c.warnedId + "\""), 1U);
    }
    if (c.ok)
    {
        EXPECT_TRUE(in.decoder.ReadObjectEnd());
        std::int32_t sentinel = 0;
        EXPECT_TRUE(in.decoder.ReadInt32(sentinel));
        EXPECT_EQ(sentinel, 7);
    }
}

// Each value tag names its built-in class, whatever class id the header carries.
TEST(MessagePackObjectHeaderTest, BuiltInTagsGiveTheBuiltInClasses)
{
    const struct
    {
        int tag;
        std::int32_t classId;
    } builtIns[] = {
        {1, -13},  {2, -1},   {3, -3},   {4, -5},   {5, -9},   {6, -2},   {7, -4},
        {8, -6},   {9, -10},  {10, -11}, {11, -12}, {12, -14}, {13, -15}, {14, -16},
        {16, -17}, {17, -18}, {18, -19}, {19, -20}, {20, -23},
    };
    for (const auto& b : builtIns)
    {
        const std::string tag = ToHex({static_cast<std::uint8_t>(b.tag)});
        ExpectHeader(StreamKind::kMemory, {"d6 " + tag + " 00 00 00 00", true, b.tag, b.classId, ""});
        ExpectHeader(StreamKind::kPlain, {"d6 " + tag + " 12 34 56 78", true, b.tag, b.classId, ""});
    }
}

// Every header form the decoder takes or refuses, each followed by 07 when read.
std::vector<HeaderCase> HeaderFormCases()
{
    // A class that is registered under its id by first use.
    object::MetaClassT<object::Int32Number>::GetInstance();
    return {
        {"c0", true, 0, kNoClass, ""},
        {"d6 00 12 34 56 78", true, 0, kNoClass, ""},
        {"d6 0f 00 00 00 00", true, 15, kNoClass, ""},
        {"d6 15 00 00 00 00", true, 21, kNoClass, ""},
        {"d6 0f ff ff ff fb", true, 15, -5, ""},
        {"d6 15 ff ff ff fb", true, 21, -5, ""},
        // Ext 8, 16 and 32 read as the fixext 4 form does.
        {"c7 04 0f ff ff ff fb", true, 15, -5, ""},
        {"c8 00 04 0f ff ff ff fb", true, 15, -5, ""},
        {"c9 00 00 00 04 0f ff ff ff fb", true, 15, -5, ""},
        {"c7 04 0f 00 00 00 00", true, 15, kNoClass, ""},
        // Shorter data is a smaller big-endian number.
        {"c7 00 0f", true, 15, kNoClass, ""},
        {"c7 00 04", true, 4, -5, ""},
        {"d4 04 05", true, 4, -5, ""},
        {"d4 0f 05", false, 15, kNoClass, "5"},
        {"d5 0f 01 02", false, 15, kNoClass, "258"},
        {"c8 00 03 0f 01 02 03", false, 15, kNoClass, "66051"},
        // Unregistered ids, printed signed.
        {"d6 0f 7e 57 99 99", false, 15, kNoClass, "2119670169"},
        {"d6 15 ff ff ff 00", false, 21, kNoClass, "-256"},
        // Tags that stand for nothing.
        {"d6 16 00 00 00 00", false, 22, kNoClass, ""},
        {"d6 7f 00 00 00 00", false, 127, kNoClass, ""},
        {"d6 ff 00 00 00 00", false, -1, kNoClass, ""},
        {"d6 80 00 00 00 00", false, -128, kNoClass, ""},
        // More than four data bytes.
        {"d7 0f 00 00 00 00 00 00 00 00", false, -1, kNoClass, ""},
        {"d8 0f 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", false, -1, kNoClass, ""},
        {"c7 05 0f 00 00 00 00 00", false, -1, kNoClass, ""},
        {"c9 00 01 00 00 0f", false, -1, kNoClass, ""},
        // No object header at all.
        {"91 05", false, -1, kNoClass, ""},
        {"c3", false, -1, kNoClass, ""},
    };
}

TEST(MessagePackObjectHeaderTest, HeaderForms)
{
    for (StreamKind kind : kAllStreamKinds)
    {
        for (const auto& c : HeaderFormCases())
        {
            ExpectHeader(kind, c);
        }
    }
}

// The in-place parser of every form finds what the decoder reads: the same tag, id and length for a
// header the decoder takes (whatever its class lookup then says), a cut for each prefix of one, and no
// header where the decoder refuses the form.
TEST(MessagePackObjectHeaderTest, TheInPlaceParserOfEveryFormReadsWhatTheDecoderReads)
{
    using msgpack::detail::HeaderParse;
    std::vector<HeaderCase> cases = HeaderFormCases();
    for (const char* hex :
         {"d4 0f 00", "d5 0f ff fb", "c8 00 00 0f", "c9 00 00 00 02 15 ff fb", "c7 01 00 00"})
    {
        cases.push_back({hex, false, 0, kNoClass, ""});
    }
    for (const auto& c : cases)
    {
        const Bytes whole = FromHex(c.hex);
        std::int32_t ignored = 0;
        std::size_t wholeSize = 0;
        const bool header = msgpack::detail::ParseAnyObjectHeader(whole.data(), whole.size(), ignored,
                                                                  ignored, wholeSize) == HeaderParse::kRead;
        for (std::size_t cut = 0; cut <= whole.size(); ++cut)
        {
            SCOPED_TRACE(c.hex + " cut at " + std::to_string(cut));
            const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            std::int32_t tag = 99;
            std::int32_t classId = 99;
            std::size_t size = 0;
            const HeaderParse parsed =
                msgpack::detail::ParseAnyObjectHeader(bytes.data(), bytes.size(), tag, classId, size);
            for (StreamKind kind : {StreamKind::kMemory, StreamKind::kPlain})
            {
                SCOPED_TRACE(ToString(kind));
                nolva::test::LogCapture quiet;
                Input in(kind, bytes);
                const object::MetaClass* metaClass = nullptr;
                std::int32_t decodedTag = -7;
                const bool read = in.decoder.ReadObjectBegin(metaClass, decodedTag);
                if (parsed != HeaderParse::kRead)
                {
                    EXPECT_FALSE(read);
                    // A prefix of a header is a cut one; no whole value is.
                    if (header || cut == whole.size())
                    {
                        EXPECT_EQ(parsed == HeaderParse::kCut, cut < whole.size());
                    }
                    continue;
                }
                EXPECT_EQ(in.decoder.Remaining(), bytes.size() - size);
                EXPECT_EQ(decodedTag, tag);
                if (metaClass != nullptr && (tag == 15 || tag == 21))
                {
                    EXPECT_EQ(metaClass->GetClassId(), classId);
                }
            }
            if (parsed == HeaderParse::kRead)
            {
                EXPECT_EQ(size, whole.size());
            }
        }
    }
}

// A refused header whose length is in the format byte consumes nothing; another kind of read then works.
TEST(MessagePackObjectHeaderTest, RefusedHeaderStaysPending)
{
    for (StreamKind kind : kAllStreamKinds)
    {
        SCOPED_TRACE(ToString(kind));
        Input array(kind, "91 05");
        const object::MetaClass* metaClass = nullptr;
        std::int32_t tag = 0;
        EXPECT_FALSE(array.decoder.ReadObjectBegin(metaClass, tag));
        std::int32_t size = 0;
        ASSERT_TRUE(array.decoder.ReadArrayBegin(size));
        EXPECT_EQ(size, 1);

        Input wide(kind, "d7 0f 00 00 00 00 00 00 00 00");
        EXPECT_FALSE(wide.decoder.ReadObjectBegin(metaClass, tag));
        EXPECT_FALSE(wide.decoder.ReadObjectBegin(metaClass, tag));
        ASSERT_TRUE(wide.decoder.GetNextType(tag));
        EXPECT_EQ(tag, 15);
    }
}

} // namespace
} // namespace nolva::net::io::test
