// The relay bytes of the development server against the kit's own encoding: the head read from every
// relay request class (and refused for every cut and every wrong form), the payload start rule, and the
// notification written around payload bytes, byte for byte what the kit would write.
#include "devserver/wire/RelayWire.h"

#include "client/core/UserUID.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::devserver::test
{
namespace
{

namespace room_message = client::room::message;
using nolva::test::Bytes;
using nolva::test::Encode;
using nolva::test::FromHex;
using nolva::test::ToHex;

// Cut to its low 32 bits this room id would read as 0, so a reader or writer that narrows it fails
// the comparison.
constexpr long long kTwoTo32 = 1LL << 32;
// An FQuat4fObject (W = 1) as the engine side writes it: class -35, which nothing here registers.
const char* const kQuatHex =
    "d6 0f ff ff ff dd 94 ca 3f 80 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00";

// Two calls with the same id give separate objects of equal content, so the tests compare uids
// with Compare and not by pointer.
std::shared_ptr<client::core::UserUID> User(std::uint8_t id)
{
    return std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{id});
}

// The span owns nothing and points into the given bytes. A temporary may be passed where the span
// is used up within the same full expression, as with the FromHex calls inside EXPECT_EQ; a span
// kept in a variable over a temporary would dangle.
std::span<const char> AsSpan(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class RelayWireTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once before the first test of the suite, so a test finds the classes
    // registered whether it runs alone or in another order.
    static void SetUpTestSuite() { client::match::RegisterMatchClasses(); }
};

// The expected head is filled by position: request class, request id, room id, addressee, culling
// mode, payload offset, direct, culled. The class and the offset stay null and 0 in the table,
// because the tests take them from the built request and its encoded length.
struct HeadCase
{
    const char* name;
    std::function<std::shared_ptr<net::object::Object>()> make;
    RelayHead expected;
};

std::vector<HeadCase> HeadCases()
{
    // The lambdas below capture this pointer by value, so they stay usable after HeadCases has
    // returned; a capture by reference would dangle.
    const auto text = std::make_shared<net::object::StringObject>("payload");
    return {
        {"plain, room id 2^32",
         [=]
         {
             auto m = std::make_shared<room_message::RoomRelayMessage>();
             m->m_requestId = 7;
             m->m_roomId = kTwoTo32;
             m->m_messageToRelay = text;
             return m;
         },
         {nullptr, 7, kTwoTo32, nullptr, 0, 0, false, false}},
        {"culled, nothing to relay",
         [=]
         {
             auto m = std::make_shared<room_message::RoomRelayCulledMessage>();
             m->m_requestId = 300;
             m->m_roomId = 42;
             m->m_cullingMode = 1;
             return m;
         },
         {nullptr, 300, 42, nullptr, 1, 0, false, true}},
        {"direct",
         [=]
         {
             auto m = std::make_shared<room_message::RoomDirectRelayMessage>();
             m->m_requestId = -5;
             m->m_roomId = 3;
             m->m_to = User(9);
             m->m_messageToRelay = text;
             return m;
         },
         {nullptr, -5, 3, User(9), 0, 0, true, false}},
        {"direct culled, m_to nil",
         [=]
         {
             auto m = std::make_shared<room_message::RoomDirectRelayCulledMessage>();
             m->m_requestId = 70000;
             m->m_roomId = -1;
             m->m_cullingMode = 2;
             m->m_messageToRelay = text;
             return m;
         },
         {nullptr, 70000, -1, nullptr, 2, 0, true, true}},
    };
}

// The request ids 7, 300, -5 and 70000 take one, three, one and five bytes in MessagePack, so the
// payload offset moves from case to case and cannot be right by a fixed distance.
TEST_F(RelayWireTest, TheHeadOfEveryRelayClassIsReadAndThePayloadFollowsIt)
{
    for (const HeadCase& c : HeadCases())
    {
        SCOPED_TRACE(c.name);
        const auto request = c.make();
        const Bytes body = Encode(request);
        RelayHead head;
        ASSERT_EQ(ReadRelayHead(AsSpan(body), head), RelayRead::kRead);
        EXPECT_EQ(head.requestClass, request->GetMetaClass());
        EXPECT_EQ(head.requestId, c.expected.requestId);
        EXPECT_EQ(head.roomId, c.expected.roomId);
        EXPECT_EQ(head.cullingMode, c.expected.cullingMode);
        EXPECT_EQ(head.direct, c.expected.direct);
        EXPECT_EQ(head.culled, c.expected.culled);
        EXPECT_EQ(head.to == nullptr, c.expected.to == nullptr);
        if (head.to != nullptr)
        {
            EXPECT_EQ(head.to->Compare(*c.expected.to), 0);
        }
        // The payload is exactly the relayed object's bytes, at the end.
        const auto* relayed = [&]() -> const net::object::Object*
        {
            // The casts are tried in turn and the last result is dereferenced unchecked, which
            // holds because HeadCases builds just these four classes. A further relay class in
            // that table needs its own branch here.
            if (auto* m = dynamic_cast<room_message::RoomRelayMessage*>(request.get()))
                return m->m_messageToRelay.get();
            if (auto* m = dynamic_cast<room_message::RoomRelayCulledMessage*>(request.get()))
                return m->m_messageToRelay.get();
            if (auto* m = dynamic_cast<room_message::RoomDirectRelayMessage*>(request.get()))
                return m->m_messageToRelay.get();
            return dynamic_cast<room_message::RoomDirectRelayCulledMessage*>(request.get())
                ->m_messageToRelay.get();
        }();
        // In the culled case the pointer is null and encodes as the single byte c0, so the offset
        // must be one less than the body's length. The size check comes first because the
        // subtraction is unsigned and would wrap if the payload were longer than the body.
        const Bytes payload = Encode(relayed);
        ASSERT_LE(payload.size(), body.size());
        EXPECT_EQ(head.payloadOffset, body.size() - payload.size());
        EXPECT_EQ(Bytes(body.begin() + static_cast<std::ptrdiff_t>(head.payloadOffset), body.end()), payload);

        // The head request carries every head field and no payload.
        const auto rebuilt = MakeHeadRequest(head);
        // The rebuilt request has nothing to relay, so it encodes as the same head with one nil
        // byte behind it. Its size is asserted before the ranges are cut, since headBytes could
        // otherwise reach past the end of a shorter encoding.
        ASSERT_EQ(rebuilt->GetMetaClass(), request->GetMetaClass());
        const Bytes rebuiltBytes = Encode(rebuilt);
        const auto headBytes = static_cast<std::ptrdiff_t>(head.payloadOffset);
        ASSERT_EQ(rebuiltBytes.size(), head.payloadOffset + 1) << "the head, then nil";
        EXPECT_EQ(Bytes(rebuiltBytes.begin(), rebuiltBytes.begin() + headBytes),
                  Bytes(body.begin(), body.begin() + headBytes));
    }
}

TEST_F(RelayWireTest, EveryCutShortBodyIsRefusedAndNamesItsRequestOnceTheIdIsRead)
{
    for (const HeadCase& c : HeadCases())
    {
        SCOPED_TRACE(c.name);
        const Bytes body = Encode(c.make());
        RelayHead whole;
        ASSERT_EQ(ReadRelayHead(AsSpan(body), whole), RelayRead::kRead);
        // Cut inside the head, nothing is read, and a request is named only once its id was read. A payload
        // is never decoded: cut behind a whole object header it is forwarded, and its receivers refuse it.
        const bool nilPayload =
            static_cast<std::uint8_t>(body.back()) == 0xC0 && body.size() == whole.payloadOffset + 1;
        // An object header is six bytes, d6 0f and a four-byte class id, and a payload start needs
        // one content byte behind it, hence 7: with a payload offset of 20, cuts from 27 on are
        // forwarded. A nil payload has no such stage, so its threshold is the full size, which the
        // loop does not reach.
        const std::size_t forwardedFrom = nilPayload ? body.size() : whole.payloadOffset + 7;
        for (std::size_t cut = 0; cut < body.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            RelayHead head;
            const Bytes part(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(cut));
            const RelayRead read = ReadRelayHead(AsSpan(part), head);
            // Fewer than six bytes cannot hold the body's own object header, so its class is not
            // known yet.
            if (cut < 6)
            {
                EXPECT_EQ(read, RelayRead::kNotRelay);
            }
            else if (cut >= forwardedFrom)
            {
                EXPECT_EQ(read, RelayRead::kRead);
                EXPECT_EQ(head.payloadOffset, whole.payloadOffset);
            }
            else if (read == RelayRead::kBadBody)
            {
                // The test pins no exact cut at which unreadable turns into bad body, since that
                // depends on the widths of the fields. What must hold is that a bad body names the
                // right request.
                EXPECT_EQ(head.requestId, whole.requestId);
                EXPECT_EQ(head.requestClass, whole.requestClass);
            }
            else
            {
                EXPECT_EQ(read, RelayRead::kUnreadable);
            }
        }
        // Past the head, a cut body is always told apart from a whole one.
        RelayHead head;
        const Bytes headOnly(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(whole.payloadOffset));
        EXPECT_EQ(ReadRelayHead(AsSpan(headOnly), head), RelayRead::kBadBody);
        EXPECT_EQ(head.requestId, whole.requestId);
    }
}

TEST_F(RelayWireTest, BodiesThatAreNoRelayOrNotOfTheirClassAreTold)
{
    const std::string relay = "d6 0f " + nolva::test::IdHexOf<room_message::RoomRelayMessage>();
    const std::string direct = "d6 0f " + nolva::test::IdHexOf<room_message::RoomDirectRelayMessage>();
    struct Case
    {
        const char* name;
        std::string hex;
        RelayRead read;
    };
    // A whole plain relay would be the header, 93 for three values, 07 as request id, 2a as room
    // id 42 and c0 for nothing relayed. The result follows how far reading got: a wrong header is
    // no relay, a count or request id that cannot be read is unreadable, and a fault found after
    // the id is a bad body.
    const Case cases[] = {
        {"another class",
         "d6 0f " + nolva::test::IdHexOf<room_message::RoomRelayNotification>() + " 93 07 c0 07",
         RelayRead::kNotRelay},
        {"an unknown class", "d6 0f 7f 7f 7f 7f 93 07 2a c0", RelayRead::kNotRelay},
        {"nil", "c0", RelayRead::kNotRelay},
        {"a relay as a generic object",
         "d6 15 " + nolva::test::IdHexOf<room_message::RoomRelayMessage>() + " 90 93 07 2a c0",
         RelayRead::kNotRelay},
        {"no value count", relay + " 07", RelayRead::kUnreadable},
        {"a request id that is no integer", relay + " 93 a1 61 2a c0", RelayRead::kUnreadable},
        {"four values, a uid slipped in", relay + " 94 07 2a " + ToHex(Encode(User(3))) + " c0",
         RelayRead::kBadBody},
        {"two values", relay + " 92 07 2a", RelayRead::kBadBody},
        {"a room id that is no integer", relay + " 93 07 c3 c0", RelayRead::kBadBody},
        {"m_to not a uid", direct + " 94 07 2a d6 0d ff ff ff f1 a1 61 c0", RelayRead::kBadBody},
        {"fewer bytes than values (the reader refuses the count)", relay + " 93 07 2a",
         RelayRead::kUnreadable},
        {"a payload that is a string", relay + " 93 07 2a a1 61", RelayRead::kBadBody},
        {"a payload that is an integer", relay + " 93 07 2a 05", RelayRead::kBadBody},
        {"nil, then more", relay + " 93 07 2a c0 c0", RelayRead::kBadBody},
        {"an object header alone", relay + " 93 07 2a d6 0f ff ff ff dd", RelayRead::kBadBody},
        {"an unregistered object", relay + " 93 07 2a " + kQuatHex, RelayRead::kRead},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RelayHead head;
        EXPECT_EQ(ReadRelayHead(AsSpan(FromHex(c.hex)), head), c.read);
    }
}

TEST_F(RelayWireTest, APayloadStartsWithNilAloneOrAWholeObjectHeader)
{
    struct Case
    {
        const char* hex;
        bool start;
    };
    // d4, d5, d6 and d7 are MessagePack extensions of fixed length, while c7, c8 and c9 write the
    // length before the type. Class ids of one, two and four bytes are accepted here and those of
    // five and eight refused, as is a header with no byte behind it or with its length field cut.
    const Case cases[] = {
        {"", false},
        {"c0", true},
        {"c0 00", false},
        {"d6 0f ff ff ff dd 94", true},
        {"d6 0f ff ff ff dd", false},
        {"d4 0f 05 90", true},
        {"d5 0f 00 05 90", true},
        {"d7 0f 00 00 00 00 00 00 00 05 90", false},
        {"c7 04 0f ff ff ff dd 94", true},
        {"c7 05 0f ff ff ff ff dd 94", false},
        {"c7", false},
        {"c8 00", false},
        {"c9 00 00 00 04 0f ff ff ff dd 94", true},
        {"a1 61", false},
        {"93 01 02 03", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(IsPayloadStart(AsSpan(FromHex(c.hex))), c.start);
    }
}

TEST_F(RelayWireTest, ANotificationIsWrittenAsTheKitWritesItAroundThePayloadBytes)
{
    const auto from = User(2);
    const auto text = std::make_shared<net::object::StringObject>("hi");
    struct Case
    {
        const char* name;
        bool direct;
        std::shared_ptr<net::object::Object> payload;
        long long roomId;
    };
    const Case cases[] = {
        {"to all", false, text, 7},
        {"direct, room id 2^32", true, text, kTwoTo32},
        {"nothing relayed, negative room id", false, nullptr, -300},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::shared_ptr<net::object::Object> kit;
        if (c.direct)
        {
            auto n = std::make_shared<room_message::RoomDirectRelayNotification>();
            n->m_fromUid = from;
            n->m_roomId = c.roomId;
            n->m_messageToRelay = c.payload;
            kit = n;
        }
        else
        {
            auto n = std::make_shared<room_message::RoomRelayNotification>();
            n->m_fromUid = from;
            n->m_roomId = c.roomId;
            n->m_messageToRelay = c.payload;
            kit = n;
        }
        std::vector<char> payload;
        // A null payload must encode too, as nil, so that the writer still gets one whole value to
        // place. The sender's uid is handed over encoded as well.
        ASSERT_TRUE(EncodePayload(c.payload.get(), payload));
        EXPECT_EQ(Bytes(payload.begin(), payload.end()), Encode(c.payload));
        std::vector<char> body;
        std::vector<char> uid;
        ASSERT_TRUE(EncodePayload(from.get(), uid));
        WriteRelayNotification(c.direct, uid, payload, c.roomId, body);
        EXPECT_EQ(ToHex(Bytes(body.begin(), body.end())), ToHex(Encode(kit)));
    }

    // Bytes of a class nobody registers pass unchanged.
    const Bytes quat = FromHex(kQuatHex);
    // The check below rests on this: the bytes cannot be decoded here, so a writer that decoded
    // and re-encoded its payload could not produce them.
    ASSERT_FALSE(nolva::test::Decode(quat).ok);
    std::vector<char> body;
    const Bytes uid = Encode(from);
    WriteRelayNotification(false, AsSpan(uid), AsSpan(quat), 5, body);
    // The values stand in the order sender, payload, room id: 93 opens the three, and the room id
    // 5 comes last as the byte 05.
    EXPECT_EQ(ToHex(Bytes(body.begin(), body.end())),
              nolva::test::NormalHex("d6 0f " + nolva::test::IdHexOf<room_message::RoomRelayNotification>() +
                                     " 93 " + ToHex(Encode(from)) + " " + kQuatHex + " 05"));
}

} // namespace
} // namespace nolva::devserver::test
