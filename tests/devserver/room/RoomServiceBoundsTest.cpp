// What one peer can make the room service hold and answer, in-process: the bytes of a room's and a
// member's texts and free property map at their bounds and one past, a search page cut before its answer
// passes the channel's body limit, and the room search and count refused past the size of a condition,
// the length of a pattern and the matching work of one search.
#include "devserver/room/RoomService.h"

#include "client/core/UserUID.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomJoinMessage.h"
#include "client/room/message/RoomSetMemberMessage.h"
#include "devserver/wire/RelayWire.h"
#include "net/frame/Frame.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::devserver::test
{
namespace
{

namespace codes = client::core::error;
namespace core_message = client::core::message;
namespace filter = client::core::model::manager::filter;
namespace room_message = client::room::message;
using client::core::model::manager::filter::builder::ConditionBuilder;
using client::core::util::PropertyMap;
using net::object::MetaClassT;
using net::object::Object;
using net::object::ToObject;
using RoomModel = client::match::room::model::CustomizableMatchRoom;
using MemberModel = client::match::room::model::CustomizableMatchRoomMember;

// The code expected of each refusal in these tests, whichever bound was passed.
constexpr std::int32_t kSeven = codes::InvalidPropertySetting;

const net::object::MetaClass* RoomClass() { return MetaClassT<RoomModel>::GetInstance(); }
const net::object::MetaClass* MemberClass() { return MetaClassT<MemberModel>::GetInstance(); }

// Zero says only that the answer is not a FailureMessage, and a null answer gives zero as well.
// Tests that need more also look at the ids, the page or the count.
std::int32_t CodeOf(const std::shared_ptr<Object>& answer)
{
    const auto* failure = dynamic_cast<const core_message::FailureMessage*>(answer.get());
    return failure != nullptr ? failure->GetErrorCode() : 0;
}

// Measures with the wire encoder itself, so the sizes compared with the bounds are encoded bytes
// and not lengths in memory.
std::size_t EncodedSize(const Object& object)
{
    std::vector<char> bytes;
    EXPECT_TRUE(EncodePayload(&object, bytes));
    return bytes.size();
}

// A free map of one entry "k" whose encoded size (the key's byte and the value as the stream writes it)
// is exactly `bytes`.
PropertyMap PropertiesOfBytes(std::size_t bytes)
{
    // What the stream adds to a string is measured on a sample: the encoded size of 1000
    // characters less those 1000. This relies on the addition being the same for the lengths used
    // here.
    const std::size_t overhead = EncodedSize(*ToObject(std::string(1000, 'x'))) - 1000;
    // One byte goes to the key and the overhead to the value's encoding, and the rest is filled
    // with characters. For 16384 bytes that is 16383 less the overhead. `bytes` must be at least 1
    // + overhead, or the unsigned subtraction wraps round to a huge length.
    return {{"k", ToObject(std::string(bytes - 1 - overhead, 'x'))}};
}

// The entries as the value of "properties", as a client sends its free map.
PropertyMap AsFreeMap(const PropertyMap& entries)
{
    auto value = std::make_shared<net::object::ObjectMapObject>();
    for (const auto& [key, entry] : entries)
    {
        // The wire map is keyed by objects and PropertyMap by strings, so each key is wrapped on
        // the way.
        value->m_value[ToObject(key)] = entry;
    }
    return {{"properties", value}};
}

// Calls the service's methods directly with hand-built requests and reads the returned answer
// objects, with no socket or client between. The owner connection sends everything but the joins.
class RoomServiceBoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered first, as the service and the requests work with the match models' meta
        // classes.
        client::match::RegisterMatchClasses();
        Reset({});
    }

    // Starts over with a new service, so rooms made before the call are gone. The config is copied
    // to m_config before it is moved into the service: the tests read their bounds from that copy.
    // The lookup handed to the service returns null for every id.
    void Reset(RoomServiceConfig config)
    {
        m_config = config;
        m_rooms = std::make_unique<RoomService>(std::move(config), [](std::uint64_t) { return nullptr; });
    }

    static Connection MakeConnection(std::uint64_t id)
    {
        Connection connection(id, Transport::kRoomTcp, nullptr);
        // The uid is the id's low byte repeated 16 times. Ids 1 and 2 therefore give distinct
        // users, while ids 256 apart would share one.
        connection.SetUid(std::make_shared<client::core::UserUID>(
            std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(id))));
        return connection;
    }

    // Both maps go out as given: plain entries such as "name" set the model's own fields, and a
    // free map has to be wrapped by AsFreeMap first.
    std::shared_ptr<Object> Create(PropertyMap room, PropertyMap member = {})
    {
        room_message::RoomCreateMessage request(RoomClass());
        request.m_requestId = 3;
        request.m_properties = std::move(room);
        request.m_roomMemberProperties = std::move(member);
        return m_rooms->Create(m_owner, request);
    }
    // The new room's id and its member's id, or -code.
    std::pair<long long, long long> CreatedIds(const std::shared_ptr<Object>& answer)
    {
        const auto* created = dynamic_cast<const room_message::RoomCreateResponse*>(answer.get());
        if (created == nullptr)
        {
            // A refusal turns both ids negative, so one comparison with -kSeven checks the code
            // and one with zero checks success. An answer that is neither a creation nor a failure
            // gives 0 and fails the "greater than 0" checks too.
            return {-CodeOf(answer), -CodeOf(answer)};
        }
        // The cast to a reference throws std::bad_cast if the model is of another class, so a
        // wrong model can't pass for an id.
        return {dynamic_cast<const RoomModel&>(*created->m_model).m_primaryKey,
                created->m_roomMember->GetPrimaryKey()};
    }

    // A null condition selects every room. With the default limit of 0 the tests expect all
    // matches, up to what the answer's byte bound lets through.
    std::shared_ptr<Object> Search(std::shared_ptr<filter::Condition> condition, std::int32_t limit = 0)
    {
        core_message::SearchMessage request(RoomClass());
        request.m_requestId = 9;
        request.m_condition = std::move(condition);
        request.m_limit = limit;
        return m_rooms->Search(m_owner, request);
    }
    // Takes the same condition as Search but no limit, so the tests can hold the two answers
    // against each other.
    std::shared_ptr<Object> Count(std::shared_ptr<filter::Condition> condition)
    {
        core_message::GetCountMessage request(RoomClass());
        request.m_requestId = 10;
        request.m_condition = std::move(condition);
        return m_rooms->Count(m_owner, request);
    }
    // A failure and an empty page both give 0; CodeOf tells them apart.
    static std::size_t Found(const std::shared_ptr<Object>& answer)
    {
        const auto* response = dynamic_cast<const core_message::SearchResponse*>(answer.get());
        return response != nullptr ? response->m_modelCollection.m_value.size() : 0;
    }

    // What the current service was configured with; Reset keeps the two in step.
    RoomServiceConfig m_config;
    std::unique_ptr<RoomService> m_rooms;
    Connection m_owner = MakeConnection(1);
    // Joins come from a second user because the owner is already a member of each room it creates.
    Connection m_joiner = MakeConnection(2);
};

TEST_F(RoomServiceBoundsTest, TextsAndPropertiesAtTheirByteBoundsAndOnePast)
{
    const std::size_t text = m_config.m_maxTextBytes;
    const std::size_t map = m_config.m_maxPropertyBytes;
    // Pins the default bounds, so a changed default stops the test here instead of quietly
    // shifting what the cases below try.
    ASSERT_EQ(text, 16U * 1024);
    ASSERT_EQ(map, 16U * 1024);
    // Each request goes to a room of its own (made first) or makes one.
    struct Case
    {
        const char* name;
        // Gets the ids of the fresh room and of its owner's member; the create cases ignore both.
        std::function<std::shared_ptr<Object>(long long room, long long member)> send;
        std::int32_t code;
    };
    const auto set = [this](long long room, PropertyMap properties)
    {
        core_message::SetMessage request(RoomClass());
        request.m_requestId = 4;
        request.m_primaryKey = room;
        request.m_properties = std::move(properties);
        return m_rooms->SetRoom(m_owner, request);
    };
    // Addresses the member by its own id and class, where `set` above uses the room's.
    const auto setMember = [this](long long member, PropertyMap properties)
    {
        room_message::RoomSetMemberMessage request(MemberClass());
        request.m_requestId = 5;
        request.m_primaryKey = member;
        request.m_properties = std::move(properties);
        return m_rooms->SetMember(m_owner, request);
    };
    const auto join = [this](long long room, PropertyMap properties)
    {
        room_message::RoomJoinMessage request(RoomClass());
        request.m_requestId = 6;
        request.m_primaryKey = room;
        request.m_roomMemberProperties = std::move(properties);
        return m_rooms->Join(m_joiner, request, nullptr);
    };
    // Serves rooms and members alike, since both take a "name".
    const auto name = [](std::size_t bytes) {
        return PropertyMap{{"name", ToObject(std::string(bytes, 'n'))}};
    };
    // The cases pair a bound with one byte more: 16384 bytes must be answered without a failure,
    // 16385 must be refused. The lambdas hold the locals above by reference, so the table can't
    // outlive this test body.
    const Case cases[] = {
        {"create: name at the bound", [&](long long, long long) { return Create(name(text)); }, 0},
        {"create: name one past", [&](long long, long long) { return Create(name(text + 1)); }, kSeven},
        {"create: string key one past",
         [&](long long, long long) {
             return Create({{"stringKey", ToObject(std::string(text + 1, 's'))}});
         },
         kSeven},
        {"create: password at the bound",
         [&](long long, long long) {
             return Create({{"password", ToObject(std::string(text, 'p'))}});
         },
         0},
        {"create: password one past",
         [&](long long, long long) {
             return Create({{"password", ToObject(std::string(text + 1, 'p'))}});
         },
         kSeven},
        {"create: member name one past", [&](long long, long long) { return Create({}, name(text + 1)); },
         kSeven},
        {"set: name at the bound", [&](long long room, long long) { return set(room, name(text)); }, 0},
        {"set: name one past", [&](long long room, long long) { return set(room, name(text + 1)); }, kSeven},
        {"set: properties at the bound",
         [&](long long room, long long) { return set(room, AsFreeMap(PropertiesOfBytes(map))); }, 0},
        {"set: properties one past",
         [&](long long room, long long) { return set(room, AsFreeMap(PropertiesOfBytes(map + 1))); }, kSeven},
        {"set member: name at the bound",
         [&](long long, long long member) { return setMember(member, name(text)); }, 0},
        {"set member: name one past",
         [&](long long, long long member) { return setMember(member, name(text + 1)); }, kSeven},
        {"set member: properties one past",
         [&](long long, long long member)
         { return setMember(member, AsFreeMap(PropertiesOfBytes(map + 1))); },
         kSeven},
        {"join: properties one past",
         [&](long long room, long long) { return join(room, AsFreeMap(PropertiesOfBytes(map + 1))); },
         kSeven},
        {"join: name at the bound", [&](long long room, long long) { return join(room, name(text)); }, 0},
        {"join: name one past", [&](long long room, long long) { return join(room, name(text + 1)); },
         kSeven},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A room per case keeps a value accepted in one case, or a member who joined, from
        // affecting the next.
        const auto [room, member] = CreatedIds(Create({}));
        ASSERT_GT(room, 0);
        // Counted after the case's own room was made, so only what the request itself adds would
        // show.
        const std::size_t before = m_rooms->GetRoomCount();
        const std::shared_ptr<Object> answer = c.send(room, member);
        EXPECT_EQ(CodeOf(answer), c.code);
        // Accepted creates do add a room, so the count is compared for refusals only.
        if (c.code != 0)
        {
            // A refused create keeps no room.
            EXPECT_EQ(m_rooms->GetRoomCount(), before);
        }
    }
}

TEST_F(RoomServiceBoundsTest, MapsAtTheByteBoundInEveryRequestThatSetsThem)
{
    // The map as a "properties" value: the room's and the member's, at the bound and one past.
    const std::size_t map = m_config.m_maxPropertyBytes;
    EXPECT_GT(CreatedIds(Create(AsFreeMap(PropertiesOfBytes(map)))).first, 0);
    // One byte more than the line above, so the pair fixes the bound exactly; the next two lines
    // do the same for the member's map.
    EXPECT_EQ(CreatedIds(Create(AsFreeMap(PropertiesOfBytes(map + 1)))).first, -kSeven);
    EXPECT_GT(CreatedIds(Create({}, AsFreeMap(PropertiesOfBytes(map)))).first, 0);
    EXPECT_EQ(CreatedIds(Create({}, AsFreeMap(PropertiesOfBytes(map + 1)))).first, -kSeven);
    // Entries that fit one by one but not together.
    const std::size_t half = map / 2;
    PropertyMap two = PropertiesOfBytes(half);
    // The second key is also one byte long, so the entry costs the same again: 8192 + 8192 is
    // exactly the bound of 16384, and the map is still accepted.
    two["l"] = two["k"];
    EXPECT_GT(CreatedIds(Create(AsFreeMap(two))).first, 0);
    // Small as it is, a third entry takes the total past the bound, which shows that the sum is
    // checked and not each entry alone.
    two["m"] = ToObject(1);
    EXPECT_EQ(CreatedIds(Create(AsFreeMap(two))).first, -kSeven);
}

TEST_F(RoomServiceBoundsTest, ASearchPageIsCutBeforeItsAnswerPassesTheBodyLimit)
{
    nolva::test::LogCapture log;
    // Default values, the same that SetUp gave the running service, so the bounds read from this
    // copy apply to it.
    RoomServiceConfig config;
    const std::size_t limit = config.m_search.m_maxAnswerBytes;
    // The service's own bound has to lie within the frame's, or a page it considers fitting could
    // be too large for the channel.
    ASSERT_LE(limit, net::frame::kDefaultMaxBodyBytes);
    // Rooms at every byte bound, some 48 KiB each: 30 of them make more than 1 MiB.
    const std::size_t text = config.m_maxTextBytes;
    PropertyMap big = {{"name", ToObject(std::string(text, 'n'))},
                       {"stringKey", ToObject(std::string(text, 's'))}};
    // Takes the wrapped map out of the one-entry result, so that it stands beside the name and the
    // string key in a single request.
    big["properties"] = AsFreeMap(PropertiesOfBytes(config.m_maxPropertyBytes))["properties"];
    constexpr std::size_t kRooms = 30;
    for (std::size_t i = 0; i < kRooms; ++i)
    {
        ASSERT_GT(CreatedIds(Create(big)).first, 0) << i;
    }
    const std::shared_ptr<Object> answer = Search(nullptr);
    const std::size_t found = Found(answer);
    // Fifteen rooms come to about 720 KiB and thirty to about 1440 KiB, and the cut has to fall
    // between. This being an ASSERT also keeps the division by `found` below from dividing by
    // zero.
    ASSERT_GT(found, 15U);
    ASSERT_LT(found, kRooms);
    // The whole answer is encoded, not just its rooms, as the limit applies to the message.
    // Divided by `found` it gives the average cost of a room, used below as the size of the next
    // one.
    const std::size_t bytes = EncodedSize(*answer);
    EXPECT_LE(bytes, limit);
    // The page holds as many rooms as fit: one more would pass the limit.
    EXPECT_GT(bytes + bytes / found, limit);
    // The 9 is the request id that Search sets, and 30 is the number of matches before the cut.
    EXPECT_TRUE(log.Contains("room search id 9 answered with " + std::to_string(found) + " of 30 records"))
        << (log.Lines().empty() ? "" : log.Lines().back());
    // A page that fits is answered whole, without the line.
    log.Clear();
    // Ten rooms are about 480 KiB, so here the requested limit ends the page and not its size. The
    // log was cleared first, or the line from the cut page would still be found.
    EXPECT_EQ(Found(Search(nullptr, 10)), 10U);
    EXPECT_FALSE(log.Contains("answer bound"));
}

std::shared_ptr<filter::builder::FieldClauseBuilder> Where(const std::string& field)
{
    return ConditionBuilder::Create()->Where(field);
}

// An Or of `parts` comparisons: parts + 1 conditions.
std::shared_ptr<filter::Condition> OrOf(std::size_t parts)
{
    auto junction = std::make_shared<filter::Or>();
    for (std::size_t i = 0; i < parts; ++i)
    {
        // Each comparison has a value of its own, 0 up to parts - 1, so a room with capacity 8
        // matches once there are at least nine parts.
        junction->m_conditions.push_back(Where("capacity")->Equals(ToObject(static_cast<int>(i)))->Build());
    }
    return junction;
}

TEST_F(RoomServiceBoundsTest, SearchAndCountAtTheBoundsOfTheirCondition)
{
    const std::size_t text = m_config.m_maxTextBytes;
    // The cases below spell out 255, 256, 1024 and 1025, which are at the bounds or one past only
    // while these defaults hold.
    ASSERT_EQ(m_config.m_search.m_maxConditions, 256U);
    ASSERT_EQ(m_config.m_search.m_maxPatternBytes, 1024U);
    // Names at the text bound that a pattern of the bound almost matches at every place.
    constexpr std::size_t kRooms = 8;
    for (std::size_t i = 0; i < kRooms; ++i)
    {
        // Capacity 8 makes every room match the Or, and the name of 16384 times "a" serves the
        // pattern cases.
        ASSERT_GT(
            CreatedIds(Create({{"name", ToObject(std::string(text, 'a'))}, {"capacity", ToObject(8)}})).first,
            0);
    }
    // Contains writes a gap, the text and a gap: three bytes more than the text.
    const auto contains = [](std::size_t length, const std::string& last)
    { return Where("name")->Contains(std::string(length - 3 - last.size(), 'a') + last)->Build(); };
    struct Case
    {
        const char* name;
        std::shared_ptr<filter::Condition> condition;
        std::int32_t code;
        long long count;
    };
    // OrOf(255) is 256 conditions with the Or itself, OrOf(256) is 257. A pattern of 1024 holds
    // 1020 "a" and a "b", or 1021 "a", besides its three extra bytes. The first runs through its
    // "a"s at each start and then fails on the "b", so it finds nothing yet is no error; the
    // second matches all eight names.
    const Case cases[] = {
        {"conditions at the bound", OrOf(255), 0, static_cast<long long>(kRooms)},
        {"conditions one past", OrOf(256), kSeven, 0},
        {"pattern at the bound, almost matching everywhere", contains(1024, "b"), 0, 0},
        {"pattern at the bound, matching", contains(1024, ""), 0, static_cast<long long>(kRooms)},
        {"pattern one past", contains(1025, ""), kSeven, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Object> search = Search(c.condition);
        EXPECT_EQ(CodeOf(search), c.code);
        // The same condition goes to both calls, as a count must be refused exactly where the
        // search is.
        const std::shared_ptr<Object> count = Count(c.condition);
        EXPECT_EQ(CodeOf(count), c.code);
        if (c.code == 0)
        {
            // Eight names of 16 KiB make some 128 KiB, far less than the pages in the test above,
            // so the page holds all matches and must equal the count.
            EXPECT_EQ(static_cast<long long>(Found(search)), c.count);
            const auto* counted = dynamic_cast<const core_message::GetCountResponse*>(count.get());
            ASSERT_NE(counted, nullptr);
            EXPECT_EQ(counted->m_count, c.count);
        }
    }
}

TEST_F(RoomServiceBoundsTest, OneSearchStopsAtItsMatchingSteps)
{
    // Each room costs the pattern about two steps per byte of its name: a search over two fits the bound
    // set here, one over six does not. (The default bound is some 64 such rooms.)
    RoomServiceConfig config;
    const std::size_t text = config.m_maxTextBytes;
    // Eight steps per name byte, 8 * 16384 = 131072. Two rooms need about 2 * 2 * 16384 = 65536
    // and fit; six need about 196608 and do not.
    config.m_search.m_maxSteps = 8 * text;
    // The service takes its config when it is built, so the lowered bound needs a new one.
    Reset(config);
    // The "b" occurs in no name, so no match ends the work early and each name is read to its end.
    const auto like = Where("name")->Contains(std::string(1000, 'a') + "b")->Build();
    const auto create = [&](std::size_t rooms)
    {
        for (std::size_t i = 0; i < rooms; ++i)
        {
            ASSERT_GT(CreatedIds(Create({{"name", ToObject(std::string(text, 'a'))}})).first, 0);
        }
    };
    create(2);
    EXPECT_EQ(CodeOf(Search(like)), 0);
    EXPECT_EQ(CodeOf(Count(like)), 0);
    // Adds to the two rooms already there, which makes six.
    create(4);
    // The bound applies to the search as a whole: no single room passes it, and the request is
    // refused with a failure rather than answered with the rooms matched so far.
    EXPECT_EQ(CodeOf(Search(like)), kSeven);
    EXPECT_EQ(CodeOf(Count(like)), kSeven);
    // A condition that does not read the names still runs over every room.
    EXPECT_EQ(CodeOf(Search(Where("capacity")->Equals(ToObject(8))->Build())), 0);
}

} // namespace
} // namespace nolva::devserver::test
