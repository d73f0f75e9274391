// User identifiers: their order (the basis of equality tests and maps keyed by identifier), their text
// form, and their bytes on the wire both ways.
#include "client/core/ChildUID.h"
#include "client/core/ServerUID.h"
#include "client/core/SharedUID.h"
#include "client/core/UserUID.h"

#include "support/ClientWireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace nolva::client::core::test
{
namespace
{

using UIDPtr = std::shared_ptr<UID>;

// Compare is held only to the sign of its result, not to its size, so the tests reduce it first:
// -7 and -1 both become -1.
int Sign(std::int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

UIDPtr Server(std::int64_t id) { return std::make_shared<ServerUID>(id); }
UIDPtr Shared(std::int64_t id) { return std::make_shared<SharedUID>(id); }
// Takes the bytes as hex text with optional blanks, so "0a ff" is a two-byte identifier and "" an
// empty one.
UIDPtr User(const std::string& hex) { return std::make_shared<UserUID>(FromHex(hex)); }
UIDPtr Child(std::int64_t server, std::int64_t id)
{
    return std::make_shared<ChildUID>(std::make_shared<ServerUID>(server), id);
}
// A child without a server identifier, a state that ordering, text form and wire form must each
// handle.
UIDPtr Orphan(std::int64_t id) { return std::make_shared<ChildUID>(nullptr, id); }

// One pair and the sign expected for left against right; the opposite direction follows from it.
struct CompareCase
{
    const char* name;
    UIDPtr left;
    UIDPtr right;
    int expected;
};

TEST(UIDTest, CompareOrdersEachKind)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Several pairs catch a Compare that takes shortcuts. A difference of 2^32 cut to 32 bits
    // would be 0, and kMax minus kMin overflows 64 bits. As signed bytes, ff would sort before 7f.
    // "02" against "01 ff" shows that the first differing byte outranks length, and Orphan(100)
    // against Child(1, 0) that a missing server outranks the own id.
    const CompareCase cases[] = {
        {"server smaller", Server(5), Server(7), -1},
        {"server equal", Server(7), Server(7), 0},
        {"server ids 2^32 apart", Server(1), Server(1 + (1LL << 32)), -1},
        {"server extremes", Server(kMax), Server(kMin), 1},
        {"shared negative", Shared(-3), Shared(2), -1},
        {"user prefix first", User("01 02"), User("01 02 03"), -1},
        {"user bytes unsigned", User("02"), User("01 ff"), 1},
        {"user high byte", User("ff"), User("7f"), 1},
        {"user both empty", User(""), User(""), 0},
        {"child orphans equal", Orphan(4), Orphan(4), 0},
        {"child orphan first", Orphan(100), Child(1, 0), -1},
        {"child with server after orphan", Child(1, 0), Orphan(100), 1},
        {"child by server first", Child(1, 99), Child(2, 0), -1},
        {"child then own id", Child(2, 3), Child(2, 4), -1},
        {"child equal", Child(2, 4), Child(2, 4), 0},
    };
    for (const CompareCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sign(c.left->Compare(*c.right)), c.expected);
        // Swapping the sides must flip the sign, which an ordered map relies on; for equal pairs
        // it stays 0.
        EXPECT_EQ(Sign(c.right->Compare(*c.left)), -c.expected);
    }
}

TEST(UIDTest, DifferentKindsNeverCompareEqual)
{
    const UIDPtr server = Server(5);
    const UIDPtr shared = Shared(5);
    // Which kind comes first is left open. Only a non-zero result that flips with the sides is
    // required, even though both hold the number 5.
    const std::int32_t forward = server->Compare(*shared);
    EXPECT_NE(forward, 0);
    EXPECT_EQ(Sign(shared->Compare(*server)), -Sign(forward));
    // Two kinds that both carry an empty or zero value must still differ.
    EXPECT_NE(User("")->Compare(*Orphan(0)), 0);
}

std::string Printed(const UID& uid)
{
    std::ostringstream stream;
    uid.Print(stream);
    return stream.str();
}

struct PrintCase
{
    const char* name;
    UIDPtr uid;
    std::string expected;
};

TEST(UIDTest, PrintGivesTheTextForm)
{
    // User bytes print as two lowercase digits each without blanks, so 00 01 keeps its zeros and
    // gives 0001. A missing server shows as a question mark.
    const PrintCase cases[] = {
        {"server", Server(-12), "[ServerUID:-12]"},
        {"shared", Shared(40), "[SharedUID:40]"},
        {"user", User("0a ff"), "[UserUID:0aff]"},
        {"user zero-filled", User("00 01"), "[UserUID:0001]"},
        {"user empty", User(""), "[UserUID:]"},
        {"child", Child(3, 9), "[ChildUID:3-9]"},
        {"child without server", Orphan(9), "[ChildUID:?-9]"},
    };
    for (const PrintCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Printed(*c.uid), c.expected);
    }
}

TEST(UIDTest, UserPrintRestoresTheStreamFormat)
{
    std::ostringstream stream;
    // The same number is written before and after the identifier: if hex mode stayed on, the
    // second 10 would come out as "a".
    stream << 10 << " ";
    User("ab")->Print(stream);
    stream << " " << 10;
    EXPECT_EQ(stream.str(), "10 [UserUID:ab] 10");
    // A zero fill character left behind would not show in the text above, since no width is set
    // there, so it is checked on its own.
    EXPECT_EQ(stream.fill(), ' ');
}

// The expected bytes are hex text; make builds the identifier when the case runs.
struct WireCase
{
    const char* name;
    std::function<UIDPtr()> make;
    std::string bytes;
};

// An object: its class id as a type-15 fixext4, then the array of its values.
std::string ObjectHex(const std::string& idHex, const std::string& values, int count)
{
    // 0x90 plus the count is the MessagePack header of a short array, so 2 gives 92. It holds at
    // most 15 values.
    return "d6 0f " + idHex + " " + ToHex({static_cast<std::uint8_t>(0x90 + count)}) +
           (values.empty() ? "" : " " + values);
}

TEST(UIDTest, WireBytesBothWays)
{
    // Small numbers take one byte, so 5 is 05, while 2^40 needs cf and eight bytes. c4 02
    // announces two raw bytes, and c0 is nil for the missing server. A child's server is a whole
    // object nested in the child's array.
    const WireCase cases[] = {
        {"server", [] { return Server(5); }, ObjectHex(IdHexOf<ServerUID>(), "05", 1)},
        {"shared 64-bit", [] { return Shared(1LL << 40); },
         ObjectHex(IdHexOf<SharedUID>(), "cf 00 00 01 00 00 00 00 00", 1)},
        {"user", [] { return User("0a ff"); }, ObjectHex(IdHexOf<UserUID>(), "c4 02 0a ff", 1)},
        {"child: m_id before m_serverUid", [] { return Child(3, 9); },
         ObjectHex(IdHexOf<ChildUID>(), "09 " + ObjectHex(IdHexOf<ServerUID>(), "03", 1), 2)},
        {"child without server", [] { return Orphan(9); }, ObjectHex(IdHexOf<ChildUID>(), "09 c0", 2)},
    };
    for (const WireCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const UIDPtr written = c.make();
        const std::shared_ptr<net::object::Object> read = ExpectBothWays(*written, c.bytes);
        ASSERT_NE(read, nullptr);
        // Matching bytes alone would not show that the values were read back, so the object read
        // is compared with the one written.
        EXPECT_EQ(written->Compare(*read), 0);
    }
}

TEST(UIDTest, AbstractUIDCreatesNoInstance)
{
    // The class still has a metaclass, with an id hashed from its wire name, so that subclasses
    // can be tested against it; it just yields no object.
    const auto* metaClass = net::object::MetaClassT<UID>::GetInstance();
    EXPECT_EQ(metaClass->GetClassId(), net::object::SuperFastHash("kestrune.nolva.server.core.UID"));
    EXPECT_EQ(metaClass->CreateInstance(), nullptr);
    EXPECT_TRUE(net::object::MetaClassT<ChildUID>::GetInstance()->IsSubclassOf(metaClass));
}

} // namespace
} // namespace nolva::client::core::test
