// The match-room clients: the requests their forms build, the joinable condition trees, the random join,
// the customizable client's merge of "properties", the typed room data, and the class registration.
#include "support/LogCapture.h"
#include "support/RoomClientTestSupport.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetResponse.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/Value.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/room/message/RoomJoinFailedResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/serialization/RoomRelayMessageSerializer.h"
#include "net/serialization/SerializationManager.h"

#include <gtest/gtest.h>

namespace nolva::client::room::test
{
namespace
{

using namespace room::message;
using core::message::SearchMessage;
using core::message::SearchResponse;
using match::room::message::MatchRoomJoinMessage;
using net::object::MetaClassT;
using Strings = std::vector<std::string>;
namespace filter = core::model::manager::filter;

class MatchRoomClientTest : public ::testing::Test, public RoomClientFixture
{
protected:
    // Decodes the last message on the channel and casts it. The result is null when that message
    // is of another class, so a null check on it also checks the type. It is a decoded object and
    // not the one the client built, so values inside it cannot be compared by pointer.
    template <class T>
    std::shared_ptr<T> LastSent() const
    {
        return std::dynamic_pointer_cast<T>(connection.channel->DecodeLastSent());
    }

    LogCapture m_capture;
};

std::string FieldOf(const std::shared_ptr<filter::Field>& field)
{
    // A null field gives the text "null", so a failed cast shows up as a readable mismatch instead
    // of a crash.
    return field != nullptr ? field->m_fieldName : "null";
}

// The joinable condition: [capacity != memberCount, isJoinable == true].
void ExpectJoinable(const std::shared_ptr<filter::Condition>& condition)
{
    const auto both = std::dynamic_pointer_cast<filter::And>(condition);
    // A failed ASSERT leaves only this helper and not the test that called it, so the calling test
    // goes on after a wrong tree.
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->m_conditions.size(), 2u);
    // Being unequal is what lets a room through: capacity 4 with 3 members matches, 4 with 4 does
    // not. The order of the two conditions is checked as well, so swapping them fails the test.
    const auto differs = std::dynamic_pointer_cast<filter::NotEquals>(both->m_conditions[0]);
    ASSERT_NE(differs, nullptr);
    EXPECT_EQ(FieldOf(differs->m_left), "capacity");
    // The left side is a Field already, while the right side is typed more widely, as it can hold
    // a field or a value, and needs the cast.
    EXPECT_EQ(FieldOf(std::dynamic_pointer_cast<filter::Field>(differs->m_right)), "memberCount");
    const auto joinable = std::dynamic_pointer_cast<filter::Equals>(both->m_conditions[1]);
    ASSERT_NE(joinable, nullptr);
    EXPECT_EQ(FieldOf(joinable->m_left), "isJoinable");
    const auto value = std::dynamic_pointer_cast<filter::Value>(joinable->m_right);
    ASSERT_NE(value, nullptr);
    const auto flag = std::dynamic_pointer_cast<net::object::BoolObject>(value->m_value);
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->m_value);
}

TEST_F(MatchRoomClientTest, JoinableTrees)
{
    const auto first = client->GetJoinableCondition();
    ExpectJoinable(first);
    EXPECT_NE(client->GetJoinableCondition(), first) << "a new tree on every call";

    // Without a condition from the caller, the joinable tree is sent by itself. It is not wrapped
    // in another And, which would fail the check for the two known conditions at the top.
    client->SearchJoinableRooms(nullptr, nullptr, 10, 0, nullptr, nullptr, nullptr);
    const auto search = LastSent<SearchMessage>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->m_limit, 10);
    EXPECT_EQ(search->m_offset, 0);
    EXPECT_EQ(search->m_order, nullptr);
    ExpectJoinable(search->m_condition);

    const std::shared_ptr<filter::Condition> mine =
        std::make_shared<filter::IsNull>(std::make_shared<filter::Field>("name"));
    auto message = std::make_shared<SearchMessage>(RoomClass());
    message->m_condition = mine;
    // This form changes the message it is given, so the caller must not expect its condition to be
    // the same after the call.
    client->SearchJoinableRooms(message, nullptr, nullptr, nullptr);
    const auto combined = std::dynamic_pointer_cast<filter::And>(message->m_condition);
    ASSERT_NE(combined, nullptr) << "the caller's message holds the And afterwards";
    ASSERT_EQ(combined->m_conditions.size(), 2u);
    ExpectJoinable(combined->m_conditions[0]);
    // The caller's condition comes second and is the same object, not a copy.
    EXPECT_EQ(combined->m_conditions[1], mine);

    client->GetJoinableRoomCount(nullptr, nullptr, nullptr);
    const auto count = LastSent<core::message::GetCountMessage>();
    ASSERT_NE(count, nullptr);
    ExpectJoinable(count->m_condition);
}

TEST_F(MatchRoomClientTest, TheFormsBuildTheirRequests)
{
    // The name "me" ends up as the member property "name", while the capacity stays among the
    // properties of the room. The two maps travel separately in one request.
    client->CreateRoom(core::util::PropertyMap{{"capacity", std::make_shared<net::object::Int32Number>(4)}},
                       "me", nullptr, nullptr, nullptr);
    const auto create = LastSent<RoomCreateMessage>();
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->m_joinImmediately);
    ASSERT_EQ(create->m_roomMemberProperties.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<net::object::StringObject>(create->m_roomMemberProperties.at("name"))
                  ->m_value,
              "me");
    EXPECT_EQ(create->m_properties.size(), 1u);

    client->JoinRoom(7, "me", "", nullptr, nullptr, nullptr);
    auto join = LastSent<MatchRoomJoinMessage>();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->m_primaryKey, 7);
    EXPECT_EQ(join->m_password, nullptr) << "an empty password travels as nil";
    client->JoinRoom(7, "me", "secret", nullptr, nullptr, nullptr);
    // Each call decodes the last message again, so join has to be fetched anew. The earlier
    // pointer still holds the request without a password.
    join = LastSent<MatchRoomJoinMessage>();
    ASSERT_NE(join->m_password, nullptr);
    EXPECT_EQ(join->m_password->m_value, "secret");
    EXPECT_EQ(connection.channel->GetSent().size(), 3u);

    // The kick and the relays are given no room id. They take it from the room the client is in,
    // so without this step they would have no 7 to send.
    EnterRoom(7);
    client->KickMember(User(1), nullptr, nullptr, nullptr);
    const auto kick = LastSent<match::room::message::MatchRoomKickMessage>();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->m_roomId, 7);
    // The decoded user id is a new object, so equality is tested with Compare, which gives 0 for
    // equal ids.
    EXPECT_EQ(kick->m_kickedPlayerUid->Compare(*User(1)), 0);

    // The first argument asks for unreliable sending. The two culled forms send reliably all the
    // same, while the two plain forms below follow the argument.
    client->SendRoomRelayCulled(false, ObjectPtr(Text("hi")), 1, nullptr, nullptr, nullptr);
    EXPECT_TRUE(connection.channel->GetSent().back().reliable) << "a culled relay goes reliably";
    const auto culled = LastSent<RoomRelayCulledMessage>();
    EXPECT_EQ(culled->m_roomId, 7);
    EXPECT_EQ(culled->m_cullingMode, 1);
    client->SendRoomDirectRelayCulled(false, User(1), 1, ObjectPtr(Text("hi")), nullptr, nullptr, nullptr);
    EXPECT_TRUE(connection.channel->GetSent().back().reliable);
    client->SendRoomRelay(false, ObjectPtr(Text("hi")), nullptr, nullptr, nullptr);
    EXPECT_FALSE(connection.channel->GetSent().back().reliable);
    EXPECT_EQ(LastSent<RoomRelayMessage>()->m_roomId, 7);
    client->SendRoomDirectRelay(false, User(1), ObjectPtr(Text("hi")), nullptr, nullptr, nullptr);
    EXPECT_FALSE(connection.channel->GetSent().back().reliable);
    EXPECT_EQ(LastSent<RoomDirectRelayMessage>()->m_to->Compare(*User(1)), 0);
}

TEST_F(MatchRoomClientTest, RandomJoin)
{
    // Found: one search (limit 1, offset 0, no order), then a join of the first room under the name.
    client->JoinRandomRoom("me", Success<RoomJoinResponse>(), Failure(), nullptr);
    const auto search = LastSent<SearchMessage>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->m_limit, 1);
    EXPECT_EQ(search->m_offset, 0);
    EXPECT_EQ(search->m_order, nullptr);
    auto found = std::make_shared<SearchResponse>(RoomClass());
    // The answer holds two rooms although the limit was 1. The first one, 9, is joined and 8 is
    // ignored.
    found->m_modelCollection.m_value = {MakeRoom(9), MakeRoom(8)};
    // The join is sent while this answer is being handled, so it is the last message on the
    // channel as soon as the call returns.
    Answer(found);
    const auto join = LastSent<MatchRoomJoinMessage>();
    ASSERT_NE(join, nullptr);
    EXPECT_EQ(join->m_primaryKey, 9);
    EXPECT_EQ(join->m_password, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<net::object::StringObject>(join->m_roomMemberProperties.at("name"))
                  ->m_value,
              "me");
    auto joined = std::make_shared<RoomJoinResponse>(RoomClass(), MemberClass());
    joined->m_room = MakeRoom(9);
    joined->m_joinedMember = MakeMember(3, 2, 9);
    Answer(joined);
    // The listener's entry comes before the caller's callback in both steps. The search leaves no
    // success entry, because the caller is told once, after the join.
    EXPECT_EQ(log, (Strings{"OnSearchResponse", "OnRoomJoinResponse", "success RoomJoinResponse"}));

    struct Case
    {
        const char* name;
        std::function<void(MatchRoomClientTest&)> answer;
        Strings log;
        // Counts the requests that the case adds: 1 when it ends with the search, 2 when a join
        // follows.
        std::size_t sent;
    };
    // The caller's failure callback serves three different ends: no usable room, a failed search
    // and a refused join. In the first it receives a null message, so it must check for null
    // before reading a code. In the other two it gets the code of the step that failed, such as 11
    // from the search or 5003 from the join.
    const Case cases[] = {
        {"none found: a null failure message, no join",
         [](MatchRoomClientTest& t) { t.Answer(std::make_shared<SearchResponse>(RoomClass())); },
         {"OnSearchResponse", "failure null"},
         1},
        {"a first result of another class counts as none",
         [](MatchRoomClientTest& t)
         {
             auto r = std::make_shared<SearchResponse>(RoomClass());
             // Room 9 stands in second place and is not tried. Only the first result is looked at,
             // and a member in that place ends the join.
             r->m_modelCollection.m_value = {MakeMember(1, 1, 7), MakeRoom(9)};
             t.Answer(r);
         },
         {"OnSearchResponse", "failure null"},
         1},
        {"the search fails",
         [](MatchRoomClientTest& t)
         { t.Answer(std::make_shared<core::message::DefaultFailureMessage>(0, 11)); },
         {"OnSearchFailure 11", "failure 11"},
         1},
        {"the join fails",
         [](MatchRoomClientTest& t)
         {
             auto r = std::make_shared<SearchResponse>(RoomClass());
             r->m_modelCollection.m_value = {MakeRoom(9)};
             t.Answer(r);
             auto refused = std::make_shared<RoomJoinFailedResponse>(RoomClass());
             refused->m_errorCode = 5003;
             t.Answer(refused);
         },
         {"OnSearchResponse", "OnRoomJoinFailed 5003", "failure 5003"},
         2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one client and one connection, so the log is emptied and the sent
        // messages are counted as a difference from the number before.
        log.clear();
        const std::size_t before = SentCount();
        client->JoinRandomRoom("me", Success<RoomJoinResponse>(), Failure(), nullptr);
        c.answer(*this);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(SentCount() - before, c.sent);
    }
}

// The example of the merge: a = 1, b = 2 held; a set of {"properties": {b: 3, c: 4}, "name": N} confirmed.
TEST_F(MatchRoomClientTest, TheMergeExample)
{
    EnterRoom(7);
    // This is the room object the client holds. The merge changes it in place, so the results can
    // be read through this pointer afterwards.
    const auto room = std::dynamic_pointer_cast<CustomizableMatchRoom>(client->GetRoomData()->GetRoom());
    room->m_properties = {{"a", std::make_shared<net::object::Int32Number>(1)},
                          {"b", std::make_shared<net::object::Int32Number>(2)}};
    auto custom = std::make_shared<net::object::ObjectMapObject>();
    // The last entry has the number 5 as its key. Property names are strings, so that entry is
    // passed over while "b" and "c" are taken.
    custom->m_value = {
        {Text("b"), std::make_shared<net::object::Int32Number>(3)},
        {Text("c"), std::make_shared<net::object::Int32Number>(4)},
        {std::make_shared<net::object::Int32Number>(5), std::make_shared<net::object::Int32Number>(6)}};
    std::shared_ptr<core::message::SetMessage> seen;
    client->SetRoom(
        {{"properties", custom}, {"name", Text("N")}},
        [&seen](RequestResult<std::shared_ptr<core::message::SetResponse>> r)
        { seen = std::dynamic_pointer_cast<core::message::SetMessage>(r.request); },
        nullptr, nullptr);
    // The response is given no properties here, so the merged values come from the request it
    // answers. Held a = 1 and b = 2 together with b = 3 and c = 4 give a = 1, b = 3 and c = 4: new
    // keys are added, equal keys are replaced and the others stay.
    Answer(std::make_shared<core::message::SetResponse>(RoomClass()));
    auto number = [&room](const char* key)
    { return std::dynamic_pointer_cast<net::object::Int32Number>(room->m_properties.at(key))->m_value; };
    ASSERT_EQ(room->m_properties.size(), 3u) << "a key that is no string is skipped";
    EXPECT_EQ(number("a"), 1);
    EXPECT_EQ(number("b"), 3);
    EXPECT_EQ(number("c"), 4);
    ASSERT_NE(room->m_name, nullptr);
    EXPECT_EQ(room->m_name->m_value, "N");
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->m_properties.count("properties"), 0u) << "kept as specified: taken out of the request";
    EXPECT_EQ(seen->m_properties.count("name"), 1u);

    // A non-map value changes nothing; another room id changes nothing.
    client->SetRoom({{"properties", Text("x")}}, nullptr, nullptr, nullptr);
    // The text "x" is no map, so the three properties from the merge are neither cleared nor
    // replaced.
    Answer(std::make_shared<core::message::SetResponse>(RoomClass()));
    EXPECT_EQ(room->m_properties.size(), 3u);
    // The client is in room 7 and the set names room 8. The request is still sent and confirmed,
    // but the held room takes neither the properties nor the plain name.
    client->SetRoom(8, {{"properties", custom}, {"name", Text("other")}}, nullptr, nullptr, nullptr);
    Answer(std::make_shared<core::message::SetResponse>(RoomClass()));
    EXPECT_EQ(room->m_name->m_value, "N");

    // The own member merges the same way; another member's set changes nothing here.
    auto memberMap = std::make_shared<net::object::ObjectMapObject>();
    memberMap->m_value = {{Text("k"), Text("v")}};
    // Without a member id the call is about the client's own member. The form further down names
    // member 1 instead, and the name "m" of the own member must outlast it.
    client->SetRoomMember({{"properties", memberMap}}, nullptr, nullptr, nullptr);
    Answer(std::make_shared<RoomSetMemberResponse>(MemberClass()));
    const auto own =
        std::dynamic_pointer_cast<CustomizableMatchRoomMember>(client->GetRoomData()->GetJoinedMember());
    ASSERT_EQ(own->m_properties.count("k"), 1u);
    client->SetRoomMember(1, {{"properties", memberMap}, {"name", Text("x")}}, nullptr, nullptr, nullptr);
    Answer(std::make_shared<RoomSetMemberResponse>(MemberClass()));
    EXPECT_EQ(own->m_name, "m");
}

TEST_F(MatchRoomClientTest, TypedRoomData)
{
    const auto data = client->GetMatchRoomData();
    // Typed access needs a MatchRoomData, so a plain room data is turned down. That shows only as
    // a log entry and by the old data staying in place, with no exception or return value to tell
    // the caller.
    client->SetRoomData(std::make_shared<DefaultRoomData>());
    EXPECT_TRUE(m_capture.Contains("MatchRoomClient.SetRoomData: not a MatchRoomData"));
    EXPECT_EQ(client->GetRoomData(), data) << "refused, the held data stays";
    auto replacement = std::make_shared<match::DefaultMatchRoomData>();
    client->SetRoomData(replacement);
    EXPECT_EQ(client->GetMatchRoomData(), replacement);

    // A room of a room class that is no match room reads as none through the typed getter.
    class OtherRoom final : public model::Room
    {
    public:
        const net::object::MetaClass* GetMetaClass() const override
        {
            // It reports the class of a plain room, so it is a room by its meta class but not a
            // match room by its C++ type.
            return MetaClassT<model::Room>::GetInstance();
        }
        std::int64_t GetPrimaryKey() const override { return 1; }
        void SetPrimaryKey(std::int64_t) override {}
    };
    replacement->SetRoom(std::make_shared<OtherRoom>());
    // Null from the typed getter does not prove that there is no room: the untyped getter still
    // returns the one that was set. Code that asks whether a room is held should use the untyped
    // getter.
    EXPECT_EQ(replacement->GetMatchRoom(), nullptr);
    EXPECT_NE(replacement->GetRoom(), nullptr);
    replacement->SetJoinedMatchRoomMember(MakeMember(3, 2, 7));
    EXPECT_NE(replacement->GetJoinedMatchRoomMember(), nullptr);
}

// The search step of a random join holds the client weakly: a client released meanwhile gets no join.
TEST_F(MatchRoomClientTest, RandomJoinAfterTheClientWent)
{
    client->JoinRandomRoom("me", Success<RoomJoinResponse>(), Failure(), nullptr);
    // The id is kept so that the late answer can be matched to the search. The answer is then
    // built and delivered by hand, after the client is gone.
    const std::int32_t id = connection.LastRequestId();
    client.reset();
    auto found = std::make_shared<SearchResponse>(RoomClass());
    found->m_modelCollection.m_value = {MakeRoom(9)};
    found->m_requestId = id;
    connection.channel->Deliver(found);
    // The one message is the search. The log is empty too, so the caller's success and failure
    // callbacks both stay silent, and code that waits for one of them would wait on.
    EXPECT_EQ(connection.channel->GetSent().size(), 1u);
    EXPECT_TRUE(log.empty());
}

// Registration may run more than once in a process, as several tests call it. A second call must
// neither replace a serializer nor add error formatters again.
TEST(MatchClassRegistrationTest, TwiceLeavesEverythingAsAfterOnce)
{
    match::RegisterMatchClasses();
    auto& manager = *net::serialization::SerializationManager::GetInstance();
    const auto* relayClass = MetaClassT<RoomRelayMessage>::GetInstance();
    auto* serializer = manager.GetSerializer(relayClass);
    EXPECT_NE(dynamic_cast<serialization::RoomRelayMessageSerializer*>(serializer), nullptr);
    // Counted after the first call and not compared with a fixed number, because other tests in
    // the same process may have registered formatters already.
    const std::size_t formatters = core::error::GetErrorFormatters().size();
    match::RegisterMatchClasses();
    // The same pointer as before shows that the second call kept the serializer object, so
    // pointers taken earlier stay in use.
    EXPECT_EQ(manager.GetSerializer(relayClass), serializer);
    EXPECT_EQ(core::error::GetErrorFormatters().size(), formatters);
    EXPECT_STREQ(core::error::GetErrorCodeName(5008), "RoomErrorCode::WrongRoomPassword");
    const std::string names[] = {"kestrune.nolva.server.room.model.Room",
                                 "kestrune.nolva.server.room.message.RoomSetNotification",
                                 "kestrune.nolva.server.culling.message.RoomDirectRelayCulledResponse",
                                 "kestrune.nolva.server.match.room.model.CustomizableMatchRoomMember",
                                 "kestrune.nolva.server.match.room.message.MatchRoomKickResponse"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // Classes are looked up by the hash of their full name, so a changed name or a skipped
        // registration gives null here. Comparing the name afterwards rules out another class
        // whose name happens to have the same hash.
        const auto* found = net::object::MetaClass::FindByClassId(net::object::SuperFastHash(name));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetName(), name);
    }
}

} // namespace
} // namespace nolva::client::room::test
