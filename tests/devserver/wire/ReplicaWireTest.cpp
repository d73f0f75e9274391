// The replica service's hand-written messages: each body is byte for byte what the kit writes for the same
// message, values of any class go in exactly as they were kept, a kept value decodes only when it is one
// whole object, and the stream can never make the server's own encoded objects.
#include "devserver/wire/ReplicaWire.h"

#include "client/core/ServerUID.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "devserver/wire/EncodedObject.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/HeaderForms.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace nolva::devserver::replica_wire
{
namespace
{

using client::replica::model::NumberedPropertyMap;
using client::replica::model::Replica;
using net::object::MetaClassT;
using nolva::test::Bytes;
using nolva::test::Encode;
using nolva::test::FromHex;
using nolva::test::ToHex;

// An engine quaternion (class -35, unknown to this process) with W = 1.
const std::string kQuatHex =
    "d6 0f ff ff ff dd 94 ca 3f 80 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00";

// Both conversions copy by iterator range, so zero bytes inside a body survive; going through a C
// string would stop at the first one.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

class ReplicaWireTest : public ::testing::Test
{
protected:
    // SetUp runs before every test of this fixture, so the registration is repeated within one
    // process and has to tolerate that.
    void SetUp() override { client::replica::RegisterReplicaClasses(); }

    // Kit values under negative, zero and large keys, a null among them, and nested containers.
    static NumberedPropertyMap SampleValues()
    {
        // The null inside the list puts a nil one level deeper than the null that key 300 holds in
        // the map itself.
        auto list = std::make_shared<net::object::ObjectVectorObject>();
        list->m_value.push_back(std::make_shared<net::object::StringObject>("inner"));
        list->m_value.push_back(nullptr);
        return {{0, std::make_shared<net::object::Int32Number>(3)},
                {-7, std::make_shared<net::object::StringObject>("a")},
                {21, std::make_shared<net::object::BoolObject>(true)},
                {300, nullptr},
                {70000, list}};
    }
    // Turns kit values into the form the server keeps: encoded bytes under the same keys. A null
    // becomes the one byte c0, so key 300 keeps its entry and the map its size. The check is an
    // EXPECT because the ASSERT macros need a function that returns void.
    static EncodedProperties Kept(const NumberedPropertyMap& values)
    {
        EncodedProperties kept;
        for (const auto& [key, value] : values)
        {
            std::string bytes;
            EXPECT_TRUE(EncodeValue(value.get(), bytes));
            kept[key] = bytes;
        }
        return kept;
    }
    // The id 2^33 does not fit in 32 bits and the object type is negative, so a narrowed or
    // unsigned write shows as a difference from the kit's bytes.
    static std::shared_ptr<Replica> SampleReplica()
    {
        auto replica = std::make_shared<Replica>();
        replica->m_primaryKey = 1LL << 33;
        replica->m_objectType = -4;
        replica->m_roomId = 12;
        replica->m_ownerUid = std::make_shared<client::core::ServerUID>(77);
        replica->m_properties = SampleValues();
        return replica;
    }
    static ReplicaRecord Record(const Replica& replica)
    {
        // The members are filled by position, with the room id before the object type. The owner
        // pointer is shared with the replica, while the properties are encoded anew.
        return ReplicaRecord{replica.m_primaryKey, replica.m_roomId, replica.m_objectType, replica.m_ownerUid,
                             Kept(replica.m_properties)};
    }
};

TEST_F(ReplicaWireTest, HandWrittenBodiesAreWhatTheKitWrites)
{
    const auto replica = SampleReplica();
    auto bare = std::make_shared<Replica>();
    struct Case
    {
        const char* name;
        // Both functions capture the test's locals by reference and are called in the loop below,
        // while those locals still live. Moving the table out of the test would leave them
        // dangling.
        std::function<std::shared_ptr<EncodedObject>()> written;
        std::function<std::shared_ptr<net::object::Object>()> kit;
    };
    const Case cases[] = {
        {"create response", [&] { return CreateResponse(-5, Record(*replica)); },
         [&]
         {
             auto m = std::make_shared<client::replica::message::ReplicaCreateResponse>(
                 MetaClassT<Replica>::GetInstance());
             m->m_requestId = -5;
             m->m_model = replica;
             return m;
         }},
        {"create notification", [&] { return CreateNotification(Record(*replica)); },
         [&]
         {
             auto m = std::make_shared<client::replica::message::ReplicaCreateNotification>(
                 MetaClassT<Replica>::GetInstance());
             m->m_replica = replica;
             return m;
         }},
        {"create notification of a replica without owner or properties",
         [&] { return CreateNotification(Record(*bare)); },
         [&]
         {
             auto m = std::make_shared<client::replica::message::ReplicaCreateNotification>(
                 MetaClassT<Replica>::GetInstance());
             m->m_replica = bare;
             return m;
         }},
        {"set notification", [&] { return SetNotification(-(1LL << 40), Kept(SampleValues())); },
         [&]
         {
             auto m = std::make_shared<client::replica::message::ReplicaSetNotification>(
                 MetaClassT<Replica>::GetInstance());
             m->m_replicaId = -(1LL << 40);
             m->m_properties = SampleValues();
             return m;
         }},
        {"set notification with no entries", [&] { return SetNotification(4, {}); },
         [&]
         {
             auto m = std::make_shared<client::replica::message::ReplicaSetNotification>(
                 MetaClassT<Replica>::GetInstance());
             m->m_replicaId = 4;
             return m;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<EncodedObject> written = c.written();
        const std::shared_ptr<net::object::Object> kit = c.kit();
        EXPECT_EQ(ToHex(AsBytes(written->GetBytes())), ToHex(Encode(kit)));
        // The encoded object holds plain bytes but reports the class of the message they spell.
        // The method and the free function must both give the class that the kit's own message
        // has.
        EXPECT_EQ(written->GetShownClass(), kit->GetMetaClass());
        EXPECT_EQ(ShownClassOf(*written), kit->GetMetaClass());
    }
}

TEST_F(ReplicaWireTest, KeptBytesOfAnyClassGoOutUnchanged)
{
    const std::string quat = AsText(FromHex(kQuatHex));
    // The same notification with a string in the quaternion's place, for the bytes around the value.
    const std::string text = AsText(Encode(std::make_shared<net::object::StringObject>("q")));
    const std::string withQuat = SetNotification(9, {{5, quat}})->GetBytes();
    const std::string withText = SetNotification(9, {{5, text}})->GetBytes();
    const std::size_t at = withText.find(text);
    ASSERT_NE(at, std::string::npos);
    // Equality here means that nothing outside the value depends on it: the bytes before and after
    // are those written around the string, though the two values differ in class and content.
    EXPECT_EQ(withQuat, withText.substr(0, at) + quat + withText.substr(at + text.size()));

    ReplicaRecord record;
    record.id = 3;
    record.properties = {{-1, quat}, {2, quat}};
    const std::string created = CreateNotification(record)->GetBytes();
    // The search for the second copy starts behind the end of the first, so one copy cannot count
    // for both keys.
    const std::size_t first = created.find(quat);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(created.find(quat, first + quat.size()), std::string::npos);
    // The server itself cannot read them back: the class is unknown here.
    std::shared_ptr<net::object::Object> read;
    EXPECT_FALSE(DecodeWhole(quat, read));
}

TEST_F(ReplicaWireTest, ValuesEncodeAndDecodeOnlyWhole)
{
    std::string bytes;
    ASSERT_TRUE(EncodeValue(nullptr, bytes));
    EXPECT_EQ(ToHex(AsBytes(bytes)), "c0");
    // The shown class is null and the kept byte c3 is MessagePack's true. EncodeValue hands out
    // the kept bytes without needing a class, and replaces what the previous call left in the
    // string.
    const EncodedObject kept(nullptr, "\xc3");
    ASSERT_TRUE(EncodeValue(&kept, bytes));
    EXPECT_EQ(bytes, "\xc3");
    const EncodedObject empty(nullptr, "");
    EXPECT_FALSE(EncodeValue(&empty, bytes)) << "an empty value is no value";

    const std::string number = AsText(Encode(std::make_shared<net::object::Int32Number>(300)));
    std::shared_ptr<net::object::Object> read;
    ASSERT_TRUE(DecodeWhole(number, read));
    ASSERT_NE(dynamic_cast<net::object::Int32Number*>(read.get()), nullptr);
    EXPECT_EQ(static_cast<net::object::Int32Number&>(*read).m_value, 300);
    // c0 is a whole value by itself, yet the text is refused, since the one decoded object must
    // end where the input ends. The loop below starts with a cut of 0, so an empty text has to be
    // refused too.
    EXPECT_FALSE(DecodeWhole(number + "\xc0", read)) << "trailing bytes";
    for (std::size_t cut = 0; cut < number.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(DecodeWhole(number.substr(0, cut), read));
    }
}

TEST_F(ReplicaWireTest, TheStreamCannotMakeAnEncodedObject)
{
    // Its class id with an empty property list: the reader has no way to make one.
    const Bytes bytes = FromHex("d6 0f " + nolva::test::IdHexOf<EncodedObject>() + " 90");
    std::shared_ptr<net::object::Object> read;
    EXPECT_FALSE(DecodeWhole(AsText(bytes), read));
    // The pointer starts out null and must still be null: the failed decode gives out no half-made
    // object.
    EXPECT_EQ(read, nullptr);
}

constexpr std::size_t kMaxEntries = 256;

// A body of the kit's with the bytes of `placeholder`'s encoding replaced by `value`.
std::string Spliced(const std::string& body, const std::string& placeholder, const std::string& value)
{
    // The placeholder has to occur exactly once, or the splice could change another part of the
    // body. If it is missing, the failure is recorded and the body comes back unchanged; EXPECT is
    // used because the function returns a value.
    const std::size_t at = body.find(placeholder);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(body.find(placeholder, at + 1), std::string::npos);
    return at == std::string::npos ? body : body.substr(0, at) + value + body.substr(at + placeholder.size());
}

std::shared_ptr<client::replica::message::ReplicaCreateMessage> CreateRequest(NumberedPropertyMap properties)
{
    auto request =
        std::make_shared<client::replica::message::ReplicaCreateMessage>(MetaClassT<Replica>::GetInstance());
    // The id 300 is written as cd 01 2c, and with the count of four values in front of it the body
    // holds 94 cd 01 2c. Later tests splice on exactly those bytes, so another id here breaks
    // them.
    request->m_requestId = 300;
    request->m_objectType = -9;
    request->m_roomId = 1LL << 35;
    request->m_properties = std::move(properties);
    return request;
}

std::shared_ptr<client::replica::message::ReplicaSetMessage> SetRequest(NumberedPropertyMap properties)
{
    auto request =
        std::make_shared<client::replica::message::ReplicaSetMessage>(MetaClassT<Replica>::GetInstance());
    // The id -2 differs from the create's 300, so a check that covers both kinds of request
    // notices when one is taken for the other. The map is the last value of a set, which the cut
    // and trailing-byte cases rely on.
    request->m_requestId = -2;
    request->m_primaryKey = 77;
    request->m_properties = std::move(properties);
    return request;
}

// A value that is null, or that was decoded into a kit object, gives the text "not kept". That
// matches no expected encoding, so the comparison fails readably instead of dereferencing null.
std::string KeptBytes(const std::shared_ptr<net::object::Object>& value)
{
    const auto* encoded = dynamic_cast<const EncodedObject*>(value.get());
    return encoded != nullptr ? encoded->GetBytes() : "not kept";
}

TEST_F(ReplicaWireTest, ARawRequestKeepsEachValueAsItCame)
{
    const std::string quat = AsText(FromHex(kQuatHex));
    const std::string marker = AsText(Encode(std::make_shared<net::object::StringObject>("marker")));
    NumberedPropertyMap values = SampleValues();
    // There is no object of the quaternion's class to encode in this process, so a string goes in
    // under key -40 and its encoding is swapped for the quaternion's bytes afterwards.
    values[-40] = std::make_shared<net::object::StringObject>("marker");

    const std::string create = Spliced(AsText(Encode(CreateRequest(values))), marker, quat);
    const auto read = std::dynamic_pointer_cast<client::replica::message::ReplicaCreateMessage>(
        ReadRawRequest(std::span<const char>(create.data(), create.size()), kMaxEntries));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_requestId, 300);
    EXPECT_EQ(read->m_objectType, -9);
    EXPECT_EQ(read->m_roomId, 1LL << 35);
    EXPECT_EQ(read->m_parameterClasses,
              std::vector<const net::object::MetaClass*>{MetaClassT<Replica>::GetInstance()});
    ASSERT_EQ(read->m_properties.size(), values.size());
    EXPECT_EQ(KeptBytes(read->m_properties.at(-40)), quat);
    for (const auto& [key, value] : SampleValues())
    {
        SCOPED_TRACE(key);
        // The null under key 300 must come back as an encoded object holding c0, not as a null
        // pointer, for which KeptBytes would return "not kept".
        EXPECT_EQ(KeptBytes(read->m_properties.at(key)), AsText(Encode(value)));
    }
    // The quaternion counts as readable although DecodeWhole refuses it: keeping a value takes
    // knowing where it ends, not being able to build it.
    EXPECT_FALSE(HasUnreadableValue(read->m_properties));

    const std::string set = Spliced(AsText(Encode(SetRequest(values))), marker, quat);
    const auto readSet = std::dynamic_pointer_cast<client::replica::message::ReplicaSetMessage>(
        ReadRawRequest(std::span<const char>(set.data(), set.size()), kMaxEntries));
    ASSERT_NE(readSet, nullptr);
    EXPECT_EQ(readSet->m_requestId, -2);
    EXPECT_EQ(readSet->m_primaryKey, 77);
    EXPECT_EQ(KeptBytes(readSet->m_properties.at(-40)), quat);
    EXPECT_EQ(readSet->m_properties.size(), values.size());
}

TEST_F(ReplicaWireTest, ARawRequestIsTakenOnlyWhenItsHeadIsWhatTheKitReads)
{
    const std::string marker = AsText(Encode(std::make_shared<net::object::StringObject>("marker")));
    const NumberedPropertyMap values = {{3, std::make_shared<net::object::StringObject>("marker")}};
    const std::string create = AsText(Encode(CreateRequest(values)));
    const auto read = [](const std::string& body)
    { return ReadRawRequest(std::span<const char>(body.data(), body.size()), kMaxEntries); };
    // A value of a class nobody knows: the request is taken and marked, for a refusal with the request id.
    const std::string unknown = Spliced(create, marker, AsText(FromHex("d6 0f 12 34 56 78 90")));
    const auto marked =
        std::dynamic_pointer_cast<client::replica::message::ReplicaCreateMessage>(read(unknown));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->m_requestId, 300);
    EXPECT_TRUE(HasUnreadableValue(marked->m_properties));
    // An engine value cut short at the body's end (a set's map comes last) is as unreadable.
    const std::string quat = AsText(FromHex(kQuatHex));
    const auto cutQuat = std::dynamic_pointer_cast<client::replica::message::ReplicaSetMessage>(
        read(Spliced(AsText(Encode(SetRequest(values))), marker, quat.substr(0, quat.size() - 1))));
    ASSERT_NE(cutQuat, nullptr);
    EXPECT_TRUE(HasUnreadableValue(cutQuat->m_properties));

    // A create's room id follows its map: an engine value cut short ends where the table says by taking
    // the room id's first byte, so the body's end is wrong. The kit's decode cannot read a body with an
    // engine value either: it is marked, not left to that decode. So are bytes after an engine value map.
    const std::string quatCut = quat.substr(0, quat.size() - 1);
    struct Marked
    {
        const char* name;
        std::string body;
    };
    const Marked marks[] = {
        {"a create with a cut engine value before its room id", Spliced(create, marker, quatCut)},
        {"a create with bytes after an engine value map", Spliced(create, marker, quat) + "\xc0"},
        {"a set with bytes after an engine value map",
         Spliced(AsText(Encode(SetRequest(values))), marker, quat) + "\x01"},
    };
    for (const Marked& m : marks)
    {
        SCOPED_TRACE(m.name);
        const auto taken = read(m.body);
        // A null result would leave the body to the kit's decode, so these bodies must give a
        // request. The ternaries below rely on one of the two casts having succeeded.
        ASSERT_NE(taken, nullptr);
        const auto* asCreate =
            dynamic_cast<const client::replica::message::ReplicaCreateMessage*>(taken.get());
        const auto* asSet = dynamic_cast<const client::replica::message::ReplicaSetMessage*>(taken.get());
        ASSERT_TRUE(asCreate != nullptr || asSet != nullptr);
        EXPECT_TRUE(HasUnreadableValue(asCreate != nullptr ? asCreate->m_properties : asSet->m_properties));
        EXPECT_EQ(asCreate != nullptr ? asCreate->m_requestId : asSet->m_requestId,
                  asCreate != nullptr ? 300 : -2);
    }

    auto other = CreateRequest(values);
    other->m_parameterClasses = {MetaClassT<client::core::ServerUID>::GetInstance()};
    const std::string setBody = AsText(Encode(SetRequest(values)));
    struct Case
    {
        const char* name;
        std::string body;
    };
    // These bodies hold no engine value, so null leaves them to the kit's decode. The byte c0
    // behind a create gives null here, while the same byte behind a map with a quaternion was
    // marked above. In the count case 94 becomes 93, so the head claims three values while four
    // follow.
    const Case refused[] = {
        {"another parameter class", AsText(Encode(other))},
        {"no replica request", AsText(Encode(std::make_shared<Replica>()))},
        {"trailing bytes", create + "\xc0"},
        {"a count the class does not have", Spliced(create, "\x94\xcd\x01\x2c", "\x93\xcd\x01\x2c")},
        {"a set with trailing bytes", setBody + "\x01"},
        {"empty", ""},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.body), nullptr);
    }
    // Cut anywhere, a body is refused or marked, never read as whole.
    for (const std::string& body : {create, setBody})
    {
        // The loop stops short of the full length, which would be a whole body. Null and marked
        // are both accepted at a cut, because which one comes depends on how much of the head was
        // left; a request without the mark is the failure.
        for (std::size_t cut = 0; cut < body.size(); ++cut)
        {
            SCOPED_TRACE(cut);
            const auto taken = read(body.substr(0, cut));
            if (const auto* request =
                    dynamic_cast<const client::replica::message::ReplicaCreateMessage*>(taken.get()))
            {
                EXPECT_TRUE(HasUnreadableValue(request->m_properties));
            }
            else if (const auto* set =
                         dynamic_cast<const client::replica::message::ReplicaSetMessage*>(taken.get()))
            {
                EXPECT_TRUE(HasUnreadableValue(set->m_properties));
            }
            else
            {
                EXPECT_EQ(taken, nullptr);
            }
        }
    }
    // A map beyond the bound is not read; one at the bound is.
    NumberedPropertyMap many;
    for (int key = 0; key < 4; ++key)
    {
        many[100 + key] = std::make_shared<net::object::StringObject>("v");
    }
    const std::string four = AsText(Encode(SetRequest(many)));
    const auto atBound = std::dynamic_pointer_cast<client::replica::message::ReplicaSetMessage>(
        ReadRawRequest(std::span<const char>(four.data(), four.size()), 4));
    ASSERT_NE(atBound, nullptr);
    EXPECT_EQ(atBound->m_properties.size(), 4U);
    EXPECT_FALSE(HasUnreadableValue(atBound->m_properties));
    // The bound is inclusive: four entries pass with 4 and are one too many for 3. The request is
    // still returned then, with the unreadable mark on its properties.
    const auto beyond = std::dynamic_pointer_cast<client::replica::message::ReplicaSetMessage>(
        ReadRawRequest(std::span<const char>(four.data(), four.size()), 3));
    ASSERT_NE(beyond, nullptr);
    EXPECT_TRUE(HasUnreadableValue(beyond->m_properties));
    // A nil in place of the map reads as an empty one, as the kit reads it.
    const std::string nilMap = Spliced(AsText(Encode(SetRequest({}))), "\x80", "\xc0");
    // The byte 80 is MessagePack's empty map, replaced here by nil. Spliced also demands that 80
    // occurs once in the body, so the ids in SetRequest must not encode to that byte.
    const auto empty = std::dynamic_pointer_cast<client::replica::message::ReplicaSetMessage>(read(nilMap));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->m_properties.empty());
}

// The map bound holds whatever form of the object stream a peer writes the head in: each object header
// form, a head of other parameter classes (which the kit's decode would read through its map), and a
// request id written wider than its field (which the kit narrows). Below the bound each taken body is
// what the kit's decode reads.
TEST_F(ReplicaWireTest, TheMapBoundHoldsInEveryHeaderForm)
{
    NumberedPropertyMap four;
    for (int key = 0; key < 4; ++key)
    {
        four[100 + key] = std::make_shared<net::object::StringObject>("v");
    }
    const std::string create = AsText(Encode(CreateRequest(four)));
    const std::string set = AsText(Encode(SetRequest(four)));
    auto other = CreateRequest(four);
    other->m_parameterClasses = {MetaClassT<client::core::ServerUID>::GetInstance()};
    // cf opens a 64-bit integer, so the id 300 takes eight bytes, six zeros and 01 2c, where cd
    // took two. The length 10 is passed to the string because the literal contains zero bytes and
    // would otherwise end after its first two.
    const std::string wideId =
        Spliced(create, "\x94\xcd\x01\x2c", std::string("\x94\xcf\0\0\0\0\0\0\x01\x2c", 10));
    // kTaken is a request with readable values, kMarked a request that carries the unreadable
    // mark, and kLeft a null result.
    enum Outcome
    {
        kTaken,
        kMarked,
        kLeft, // to the kit's decode
    };
    struct Case
    {
        const char* name;
        std::string body;
        std::size_t maxEntries;
        Outcome outcome;
        // For kLeft no request comes back and the loop moves on before reading this field, so the
        // 0 in that row has no meaning.
        std::int32_t requestId;
    };
    // The bodies hold four entries, so each is tried with a bound that just fits and with one that
    // is too small by one. With other parameter classes the bound decides who reads the body: at 4
    // it goes to the kit's decode, at 3 it is marked and does not get there.
    const Case cases[] = {
        {"a create at the bound", create, 4, kTaken, 300},
        {"a create past the bound", create, 3, kMarked, 300},
        {"a set at the bound", set, 4, kTaken, -2},
        {"a set past the bound", set, 3, kMarked, -2},
        {"other parameter classes at the bound", AsText(Encode(other)), 4, kLeft, 0},
        {"other parameter classes past the bound", AsText(Encode(other)), 3, kMarked, 300},
        {"a wide request id at the bound", wideId, 4, kTaken, 300},
        {"a wide request id past the bound", wideId, 3, kMarked, 300},
    };
    for (nolva::test::HeaderForm form : nolva::test::kAllHeaderForms)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(ToString(form)) + ": " + c.name);
            // The header form is changed on the finished body, so the eight cases keep their
            // contents and differ between rounds in how the object headers are spelled.
            const std::string body = AsText(nolva::test::WithHeaderForm(AsBytes(c.body), form));
            const auto taken = ReadRawRequest(std::span<const char>(body.data(), body.size()), c.maxEntries);
            if (c.outcome == kLeft)
            {
                EXPECT_EQ(taken, nullptr);
                continue;
            }
            const auto* asCreate =
                dynamic_cast<const client::replica::message::ReplicaCreateMessage*>(taken.get());
            const auto* asSet = dynamic_cast<const client::replica::message::ReplicaSetMessage*>(taken.get());
            ASSERT_TRUE(asCreate != nullptr || asSet != nullptr);
            const NumberedPropertyMap& properties =
                asCreate != nullptr ? asCreate->m_properties : asSet->m_properties;
            EXPECT_EQ(asCreate != nullptr ? asCreate->m_requestId : asSet->m_requestId, c.requestId);
            EXPECT_EQ(HasUnreadableValue(properties), c.outcome == kMarked);
            // The comparison with the kit ends here for a marked request: the kit's decode is
            // given no bound, so the two readers are not meant to agree on it.
            if (c.outcome == kMarked)
            {
                continue;
            }
            EXPECT_EQ(properties.size(), 4U);
            const nolva::test::Decoded kit = nolva::test::Decode(AsBytes(body));
            ASSERT_TRUE(kit.ok);
            // No bytes may be left over, or the two readers could agree on the fields while
            // disagreeing on where the body ends.
            EXPECT_EQ(kit.remaining, 0U);
            if (asCreate != nullptr)
            {
                const auto* read =
                    dynamic_cast<const client::replica::message::ReplicaCreateMessage*>(kit.object.get());
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(read->m_requestId, asCreate->m_requestId);
                EXPECT_EQ(read->m_objectType, asCreate->m_objectType);
                EXPECT_EQ(read->m_roomId, asCreate->m_roomId);
                // The number of entries is compared and not the values, since the raw reader holds
                // encoded bytes where the kit holds decoded objects.
                EXPECT_EQ(read->m_properties.size(), 4U);
            }
            else
            {
                const auto* read =
                    dynamic_cast<const client::replica::message::ReplicaSetMessage*>(kit.object.get());
                ASSERT_NE(read, nullptr);
                EXPECT_EQ(read->m_requestId, asSet->m_requestId);
                EXPECT_EQ(read->m_primaryKey, asSet->m_primaryKey);
                EXPECT_EQ(read->m_properties.size(), 4U);
            }
        }
    }
}

} // namespace
} // namespace nolva::devserver::replica_wire
