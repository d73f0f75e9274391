// The replica service's classes: the replica model, its requests, create response and notifications on the
// wire under class ids written out by hand (both ways, every truncation), the numbered map's reading rules
// (first value of a repeated key, nil as empty, anything else refused), the replica error names with their
// bounds, and the registration, run twice.
#include "client/replica/RegisterReplicaClasses.h"

#include "client/core/ServerUID.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/replica/error/ReplicaErrorCode.h"
#include "client/replica/error/ReplicaErrorFormatter.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaDeleteNotification.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "net/object/MetaClassRegistry.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/ClientWireBytes.h"
#include "support/WirePaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace nolva::client::replica
{
namespace
{

using namespace message;
using model::NumberedPropertyMap;
using model::Replica;
using net::object::MetaClassT;
using namespace nolva::test;

// The Replica class id as it follows the d6 0f head of an object.
const std::string kReplica = "9c 8d 05 63";
// The Replica class id as a type parameter: a negative 32-bit integer.
const std::string kParameter = "91 d2 9c 8d 05 63";
// A ServerUID object holding the value 3: its head and id, then an array of one.
const std::string kServerUid = "d6 0f ec fb 6f ac 91 03";
// The smallest value that no longer fits 32 unsigned bits, so it shows that ids are written and
// read in 64 bits.
const std::string kTwoTo32 = "cf 00 00 00 01 00 00 00 00";

std::shared_ptr<net::object::StringObject> Text(const std::string& text)
{
    return std::make_shared<net::object::StringObject>(text);
}
// Takes a single character: a1 is the head of a one-byte string, so longer text would need another
// head.
std::string TextHex(char c) { return "d6 0d ff ff ff f1 a1 " + ToHex({static_cast<std::uint8_t>(c)}); }

// Keys in ascending signed order: -1, 5, 300; a null value as nil.
NumberedPropertyMap SampleMap() { return {{300, Text("c")}, {-1, Text("a")}, {5, nullptr}}; }
// 83 announces three entries: ff is -1, 05 has nil as its value, and cd 01 2c is 300 in 16 bits.
// With unsigned ordering, -1 would come last instead of first.
const std::string kSampleMap = "83 ff " + TextHex('a') + " 05 c0 cd 01 2c " + TextHex('c');

const net::object::MetaClass* ReplicaClass() { return MetaClassT<Replica>::GetInstance(); }

// Each field gets a distinct, non-default value, so a swapped or skipped field changes the bytes
// in kReplicaHex.
std::shared_ptr<Replica> MakeReplica()
{
    auto replica = std::make_shared<Replica>();
    replica->m_roomId = 1LL << 32;
    replica->m_properties = SampleMap();
    replica->m_primaryKey = 9;
    replica->m_ownerUid = std::make_shared<core::ServerUID>(3);
    // Negative on purpose: -2 becomes the single byte fe.
    replica->m_objectType = -2;
    return replica;
}
// objectType, ownerUid, primaryKey, properties, roomId.
const std::string kReplicaHex =
    "d6 0f " + kReplica + " 95 fe " + kServerUid + " 09 " + kSampleMap + " " + kTwoTo32;

// Builds a message that carries a request id, with Replica as its type parameter; the parameter
// ends up on the wire as kParameter.
template <class T>
std::shared_ptr<T> Generic(std::int32_t requestId)
{
    auto message = std::make_shared<T>(ReplicaClass());
    message->m_requestId = requestId;
    return message;
}

// The counterpart of Generic for notifications, which have no request id to set.
template <class T>
std::shared_ptr<T> Note()
{
    return std::make_shared<T>(ReplicaClass());
}

// A named object with its expected bytes; make returns the base pointer so that models and
// messages share one table.
struct Case
{
    const char* name;
    std::function<std::shared_ptr<net::object::Object>()> make;
    std::string bytes;
};

// Messages start with d6 15, their class id and kParameter, while the plain Replica starts with d6
// 0f and has no parameter. The byte after that counts the values.
std::vector<Case> Cases()
{
    return {
        {"Replica: values by name, negative keys in signed order", [] { return MakeReplica(); }, kReplicaHex},
        {"Replica with defaults: null owner as nil, empty map", [] { return std::make_shared<Replica>(); },
         "d6 0f " + kReplica + " 95 00 c0 00 80 00"},
        {"ReplicaCreateMessage: request id, object type, properties, room id",
         []
         {
             // The fields are set in another order than they are written: 94 is followed by 2a
             // (request id 42), 03, the map and room 07.
             auto m = Generic<ReplicaCreateMessage>(42);
             m->m_roomId = 7;
             m->m_properties = SampleMap();
             m->m_objectType = 3;
             return m;
         },
         "d6 15 74 84 68 13 " + kParameter + " 94 2a 03 " + kSampleMap + " 07"},
        {"ReplicaSetMessage: request id, replica id, properties",
         []
         {
             auto m = Generic<ReplicaSetMessage>(42);
             // The lowest 32-bit key needs the full signed form d2 80 00 00 00, and its null value
             // is written as c0.
             m->m_properties = {{std::numeric_limits<int>::min(), nullptr}};
             m->m_primaryKey = 1LL << 32;
             return m;
         },
         "d6 15 e3 27 dc ef " + kParameter + " 93 2a " + kTwoTo32 + " 81 d2 80 00 00 00 c0"},
        {"ReplicaCreateResponse: the create response's values, the replica as its model",
         []
         {
             // The model is the complete replica, with its own head and id, nested as the second
             // of two values.
             auto m = Generic<ReplicaCreateResponse>(42);
             m->m_model = MakeReplica();
             return m;
         },
         "d6 15 5d dc bf 1d " + kParameter + " 92 2a " + kReplicaHex},
        {"ReplicaCreateNotification with the replica",
         []
         {
             // With a replica the single value is the whole object; the next row shows that an
             // unset one is written as nil, not left out.
             auto m = Note<ReplicaCreateNotification>();
             m->m_replica = MakeReplica();
             return m;
         },
         "d6 15 a4 fa 21 ac " + kParameter + " 91 " + kReplicaHex},
        {"ReplicaCreateNotification with a nil replica", [] { return Note<ReplicaCreateNotification>(); },
         "d6 15 a4 fa 21 ac " + kParameter + " 91 c0"},
        {"ReplicaSetNotification: properties before the replica id",
         []
         {
             auto m = Note<ReplicaSetNotification>();
             m->m_replicaId = 9;
             m->m_properties = SampleMap();
             return m;
         },
         "d6 15 42 6f 51 47 " + kParameter + " 92 " + kSampleMap + " 09"},
        {"ReplicaSetNotification with an empty map",
         []
         {
             // No properties are set, and the map still takes its place as 80, so the id stays the
             // second value.
             auto m = Note<ReplicaSetNotification>();
             m->m_replicaId = 9;
             return m;
         },
         "d6 15 42 6f 51 47 " + kParameter + " 92 80 09"},
        {"ReplicaDeleteNotification",
         []
         {
             // A negative id checks that ids are signed: -9 is the byte f7.
             auto m = Note<ReplicaDeleteNotification>();
             m->m_replicaId = -9;
             return m;
         },
         "d6 15 66 db 6f 9f " + kParameter + " 91 f7"},
        {"ReplicaChangeOwnerNotification: owner before the replica id",
         []
         {
             auto m = Note<ReplicaChangeOwnerNotification>();
             m->m_replicaId = 9;
             m->m_ownerUid = std::make_shared<core::ServerUID>(3);
             return m;
         },
         "d6 15 30 85 04 e3 " + kParameter + " 92 " + kServerUid + " 09"},
    };
}

TEST(ReplicaClassesTest, GoldenBytesBothWays)
{
    RegisterReplicaClasses();
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.name);
        const auto written = c.make();
        // Checks the writing against the bytes and returns the object read from them, for the
        // round trip below.
        const auto read = ExpectBothWays(*written, c.bytes);
        ASSERT_NE(read, nullptr);
        // Written again, what was read gives the same bytes: every field came back.
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
    }
}

TEST(ReplicaClassesTest, EveryTruncationFailsCleanly)
{
    RegisterReplicaClasses();
    for (const Case& c : Cases())
    {
        // Names the row in a failure, since the truncation check reports from one shared helper.
        SCOPED_TRACE(c.name);
        ExpectEveryPrefixFails(FromHex(c.bytes));
    }
}

// Every class that carries a numbered map reads it by the same rules.
struct MapRow
{
    const char* name;
    // Only the bytes of the map; the test puts them into each message that can hold one.
    std::string map;
    // Null when the read must fail; else the map as it is written back.
    const char* readsAs;
};

// In the first row key 5 comes twice, with a and then b, and is written back as one entry with a.
// In the fourth, 7 comes before -2 (fe) and they return as -2, 7. The last row claims 2147483647
// entries with two bytes left, so the count has to be checked against the input.
const MapRow kMapRows[] = {
    {"a repeated key keeps its first value", "82 05 d6 0d ff ff ff f1 a1 61 05 d6 0d ff ff ff f1 a1 62",
     "81 05 d6 0d ff ff ff f1 a1 61"},
    {"nil in place of the map reads as empty", "c0", "80"},
    {"an empty map", "80", "80"},
    {"keys out of order come back in order", "82 07 c0 fe c0", "82 fe c0 07 c0"},
    {"a number in place of the map fails", "05", nullptr},
    {"a text key fails: string-keyed maps are no numbered maps", "81 a1 61 c0", nullptr},
    {"a key beyond 32 bits fails", "81 cf 00 00 00 01 00 00 00 00 c0", nullptr},
    {"a count beyond the bytes left fails", "df 7f ff ff ff 01 c0", nullptr},
};

TEST(ReplicaClassesTest, NumberedMapsReadByTheSameRules)
{
    RegisterReplicaClasses();
    // A class that holds a numbered map, given as a function that pastes the map's bytes into an
    // otherwise valid encoding of it.
    struct Holder
    {
        const char* name;
        // Also used for the expected bytes, so the values before and after the map must survive as
        // well as the map itself.
        std::function<std::string(const std::string&)> wrap;
    };
    // The map stands in the middle in three holders and last in ReplicaSetMessage, so a reader
    // that takes too much or too little also spoils the values behind it.
    const Holder holders[] = {
        {"Replica",
         [](const std::string& map) { return "d6 0f " + kReplica + " 95 00 c0 00 " + map + " 00"; }},
        {"ReplicaCreateMessage", [](const std::string& map)
         { return "d6 15 74 84 68 13 " + kParameter + " 94 2a 03 " + map + " 07"; }},
        {"ReplicaSetMessage",
         [](const std::string& map) { return "d6 15 e3 27 dc ef " + kParameter + " 93 2a 09 " + map; }},
        {"ReplicaSetNotification",
         [](const std::string& map) { return "d6 15 42 6f 51 47 " + kParameter + " 92 " + map + " 09"; }},
    };
    for (const Holder& holder : holders)
    {
        // Four holders, eight rows and two decoders give 64 reads.
        for (const MapRow& row : kMapRows)
        {
            SCOPED_TRACE(std::string(holder.name) + ": " + row.name);
            // The direct MessagePack path and the decoder interface read it alike.
            const Bytes bytes = FromHex(holder.wrap(row.map));
            // Both decoders get the same bytes, so a rule kept in only one of the two paths fails
            // under the same row.
            for (const Decoded& read : {DecodeWith<net::io::msgpack::MessagePackDecoder>(bytes),
                                        DecodeWith<InterfaceDecoder>(bytes)})
            {
                if (row.readsAs == nullptr)
                {
                    EXPECT_FALSE(read.ok);
                    // A refused map fails the entire message; the values already read before it
                    // aren't returned.
                    EXPECT_EQ(read.object, nullptr);
                    continue;
                }
                // Asserted because the lines below use the object.
                ASSERT_TRUE(read.ok);
                ASSERT_NE(read.object, nullptr);
                // All bytes must be used up: skipping an odd map without consuming it would leave
                // some over.
                EXPECT_EQ(read.remaining, 0u);
                EXPECT_EQ(ToHex(Encode(read.object)), NormalHex(holder.wrap(row.readsAs)));
            }
        }
    }
}

TEST(ReplicaClassesTest, MetaClassesAndNewInstances)
{
    RegisterReplicaClasses();
    const auto* replica = MetaClassT<Replica>::GetInstance();
    // The names are joined with a trailing space, so one comparison checks both their set and
    // their order. It is the order in which kReplicaHex lists its values.
    std::string names;
    for (const auto& property : replica->GetProperties())
    {
        names += property->GetName() + " ";
    }
    EXPECT_EQ(names, "m_objectType m_ownerUid m_primaryKey m_properties m_roomId ");
    EXPECT_EQ(replica->GetDisplayName(), "Replica");

    auto made = MetaClassT<ReplicaCreateNotification>::GetInstance()->CreateShared();
    const auto* note = dynamic_cast<const ReplicaCreateNotification*>(made.get());
    ASSERT_NE(note, nullptr);
    // One type parameter gives one slot, null until it is filled.
    EXPECT_EQ(note->m_parameterClasses, (std::vector<const net::object::MetaClass*>{nullptr}));
    EXPECT_EQ(note->m_replica, nullptr);
    // The relation lets code that handles the general create response accept the replica's own
    // one.
    EXPECT_TRUE(MetaClassT<ReplicaCreateResponse>::GetInstance()->IsSubclassOf(
        MetaClassT<core::message::CreateResponse>::GetInstance()));
}

TEST(ReplicaErrorFormatterTest, EveryCodeAndTheBounds)
{
    // Kept in ascending code order without gaps, because the loop checks each code against a
    // running number.
    const struct
    {
        std::int32_t code;
        const char* name;
        const char* sentence;
    } rows[] = {
        {error::NotReplicaOwner, "ReplicaErrorCode::NotReplicaOwner", "Not replica owner"},
        {error::NotRoomMember, "ReplicaErrorCode::NotRoomMember", "Not room member"},
        {error::NotRoomOwner, "ReplicaErrorCode::NotRoomOwner", "Not room owner"},
        {error::WrongPropertyMapFormat, "ReplicaErrorCode::WrongPropertyMapFormat",
         "Wrong property map format"},
        {error::ReplicaNotSynchronized, "ReplicaErrorCode::ReplicaNotSynchronized",
         "Replica is not synchronized"},
        {error::ObserversCannotCreateReplicas, "ReplicaErrorCode::ObserversCannotCreateReplicas",
         "Observers cannot create replicas"},
        {error::MaxObserversExceeded, "ReplicaErrorCode::MaxObserversExceeded",
         "The maximum number of observers defined in the configuration was exceeded"},
    };
    const error::ReplicaErrorFormatter formatter;
    // Starts at the first code and rises by one per row, so seven rows must cover 6000 to 6006. A
    // code added in the middle of the enum would shift the ones after it and fail here.
    std::int32_t expected = 6000;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, expected++);
        EXPECT_STREQ(formatter.GetErrorCodeName(row.code), row.name);
        EXPECT_EQ(formatter.GetErrorMessage(row.code), row.sentence);
    }
    // 5999 and 6007 are the neighbours of the range; the extremes of the type would show an
    // overflow in the range check.
    const std::int32_t outside[] = {5999, 6007, -1, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max()};
    for (const std::int32_t code : outside)
    {
        SCOPED_TRACE(code);
        // Null, not a text, tells a caller that this formatter doesn't know the code.
        EXPECT_EQ(formatter.GetErrorCodeName(code), nullptr);
        EXPECT_EQ(formatter.GetErrorMessage(code), "Unknown error: " + std::to_string(code));
    }
}

TEST(RegisterReplicaClassesTest, TwiceRegistersOnceAndFindsEveryClass)
{
    RegisterReplicaClasses();
    // Taken after the first call, so the comparison holds whatever other tests have registered
    // before.
    const std::size_t formatters = core::error::GetErrorFormatters().size();
    RegisterReplicaClasses();
    EXPECT_EQ(core::error::GetErrorFormatters().size(), formatters);
    EXPECT_STREQ(core::error::GetErrorCodeName(6004), "ReplicaErrorCode::ReplicaNotSynchronized");
    // The first number past the last replica code; the list as a whole answers with a text where
    // one formatter gives null.
    EXPECT_STREQ(core::error::GetErrorCodeName(6007), "Unknown error");
    // The seven message classes and the model. A new replica class has to be added by hand, or its
    // registration goes unchecked.
    const net::object::MetaClass* classes[] = {
        MetaClassT<ReplicaChangeOwnerNotification>::GetInstance(),
        MetaClassT<ReplicaCreateMessage>::GetInstance(),
        MetaClassT<ReplicaCreateNotification>::GetInstance(),
        MetaClassT<ReplicaCreateResponse>::GetInstance(),
        MetaClassT<ReplicaDeleteNotification>::GetInstance(),
        MetaClassT<ReplicaSetMessage>::GetInstance(),
        MetaClassT<ReplicaSetNotification>::GetInstance(),
        MetaClassT<Replica>::GetInstance(),
    };
    for (const net::object::MetaClass* metaClass : classes)
    {
        SCOPED_TRACE(metaClass->GetName());
        // Finding the same pointer by id also shows that no two of these classes collide on one
        // id.
        EXPECT_EQ(net::object::MetaClassRegistry::GetInstance().FindByClassId(metaClass->GetClassId()),
                  metaClass);
    }
}

} // namespace
} // namespace nolva::client::replica
