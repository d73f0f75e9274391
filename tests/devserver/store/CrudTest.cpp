// Each CRUD operation of the record store: its main path, its failures with their codes and failure
// classes, and that answers never share objects with the stored records. Every answer is checked for the
// request's id and type parameter and read back from the wire before the test looks at it.
#include "StoreTestSupport.h"

#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteByResponse.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetCountResponse.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/GetResponse.h"
#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "devserver/store/FieldValue.h"

namespace nolva::devserver::store::test
{
namespace
{

using client::core::util::PropertyMap;

// Adds one helper per common request to the store fixture. Create and Get unpack the answer and
// give null on failure, which suits steps that should succeed. Set and SetBy return the raw
// answer, because their tests look at both the success and the failure class.
class CrudTest : public StoreTest
{
protected:
    // Gives null when the answer is not a CreateResponse, so the error code is lost here. Tests of
    // refused creates build their request themselves to keep the failure message.
    std::shared_ptr<message::CreateResponse> Create(PropertyMap properties,
                                                    const net::object::MetaClass* modelClass = RecordClass())
    {
        // The counter is raised before use, so the first request sent through a helper carries id
        // 101.
        auto request = MakeRequest<message::CreateMessage>(++m_requestId, modelClass);
        request->m_properties = std::move(properties);
        return std::dynamic_pointer_cast<message::CreateResponse>(Send(m_store, request));
    }

    // The stored record as a client reads it, or null when the get fails.
    std::shared_ptr<Record> Get(long long key)
    {
        auto request = MakeRequest<message::GetMessage_>(++m_requestId);
        request->m_primaryKey = key;
        const auto response = std::dynamic_pointer_cast<message::GetResponse>(Send(m_store, request));
        // A failed get becomes null instead of a test failure, which lets the delete test assert
        // that a record is gone.
        return response != nullptr ? As<Record>(response->m_model) : nullptr;
    }

    // Only the named properties are meant to change. The answer is returned uncast, as a
    // SetResponse or a SetFailedResponse, for the caller to tell apart.
    ObjectPtr Set(long long key, PropertyMap properties)
    {
        auto request = MakeRequest<message::SetMessage>(++m_requestId);
        request->m_primaryKey = key;
        request->m_properties = std::move(properties);
        return Send(m_store, request);
    }

    // A null condition applies the properties to each record of the class, so a caller that means
    // to touch only some must pass one.
    ObjectPtr SetBy(std::shared_ptr<filter::Condition> condition, PropertyMap properties)
    {
        auto request = MakeRequest<message::SetByMessage>(++m_requestId);
        // This message calls its condition m_filter, whereas the count and delete-by messages call
        // it m_condition.
        request->m_filter = std::move(condition);
        request->m_properties = std::move(properties);
        return Send(m_store, request);
    }

    // Gives the requests of one test different ids, so an answer carrying an earlier id would be
    // noticed. GoogleTest builds a new fixture for each test, so it starts again at 100.
    std::int32_t m_requestId = 100;
};

// Keys are given out by the store, from 1 upwards and separately for each model class, whatever
// the request says.
TEST_F(CrudTest, CreateAppliesThePropertiesAndNumbersTheRecords)
{
    // Two things are mixed in on purpose: ratio is named with its m_ prefix, and it is given an
    // int although the field is a double. Both must be accepted, giving 2.0.
    const auto first = Create({{"level", ToObject(3)},
                               {"score", ToObject(100)},
                               {"m_ratio", ToObject(2)},
                               {"name", ToObject("alpha")},
                               {"active", ToObject(true)},
                               {"owner", std::make_shared<client::core::SharedUID>(7)},
                               {"extra", ToObject(2.5)}});
    ASSERT_NE(first, nullptr);
    const auto record = As<Record>(first->m_model);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_id, 1);
    EXPECT_EQ(record->m_level, 3);
    EXPECT_EQ(record->m_score, 100);
    EXPECT_EQ(record->m_ratio, 2.0);
    EXPECT_EQ(record->m_name, "alpha");
    EXPECT_TRUE(record->m_active);
    ASSERT_NE(record->m_owner, nullptr);
    EXPECT_EQ(record->m_owner->m_id, 7);
    // The extra member can hold any object, so its number is read through FieldValue; 2.5 must
    // arrive with its fraction intact.
    EXPECT_EQ(FieldValue::Of(record->m_extra.get()).real, 2.5);

    // No properties at all is a valid create, and it still takes the next key.
    EXPECT_EQ(As<Record>(Create({})->m_model)->m_id, 2);
    // A key among the properties does not choose the key.
    EXPECT_EQ(As<Record>(Create({{"id", ToObject(99LL)}})->m_model)->m_id, 3);
    // Key 1 is already in use, so obeying the property would overwrite or duplicate the first
    // record; the new one gets 4 instead.
    EXPECT_EQ(As<Record>(Create({{"m_id", ToObject(1LL)}})->m_model)->m_id, 4);
    // Each model class counts its own keys.
    EXPECT_EQ(As<Note>(Create({{"text", ToObject("n")}}, NoteClass())->m_model)->m_id, 1);
    // Four Record creates have succeeded by now, and the one Note is counted apart from them.
    EXPECT_EQ(m_store.Count(RecordClass()), 4u);
    EXPECT_EQ(m_store.Count(NoteClass()), 1u);
    // The record that asked for key 99 is found under 3, so the stored key and the answered one
    // agree.
    EXPECT_EQ(Get(3)->m_id, 3);
}

// A create either applies all its properties or makes no record.
TEST_F(CrudTest, CreateRefusesPropertiesThatDoNotFit)
{
    struct Case
    {
        const char* name;
        PropertyMap properties;
        std::int32_t code;
    };
    // The first row pairs a valid level with an unknown name, so a store that added the record
    // before checking the rest would leave one behind. The other rows each give a known field a
    // value of the wrong kind, which is code 7 rather than 6.
    const Case cases[] = {
        {"a property the model lacks", {{"level", ToObject(1)}, {"nope", ToObject(1)}}, 6},
        {"a text for an int", {{"level", ToObject("1")}}, 7},
        {"a number for a text", {{"name", ToObject(1)}}, 7},
        {"an identifier for a number", {{"score", std::make_shared<client::core::SharedUID>(1)}}, 7},
        {"a text for an identifier", {{"owner", ToObject("7")}}, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto request = MakeRequest<message::CreateMessage>(++m_requestId);
        request->m_properties = c.properties;
        const auto failure = As<message::CreateFailedResponse>(Send(m_store, request));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->m_errorCode, c.code);
    }
    // Checked after all five refusals, so a record left by one of them would show here.
    EXPECT_EQ(m_store.Count(RecordClass()), 0u);
    // A refused create uses up no key.
    EXPECT_EQ(As<Record>(Create({})->m_model)->m_id, 1);
}

// Only key 1 exists, so the loop tries the key before it, the key after it and a negative one;
// each must give code 10.
TEST_F(CrudTest, GetAnswersACopyOrModelNotFound)
{
    Create({{"name", ToObject("alpha")}});
    const auto record = Get(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_name, "alpha");

    for (long long key : {0LL, 2LL, -1LL})
    {
        SCOPED_TRACE(key);
        auto request = MakeRequest<message::GetMessage_>(++m_requestId);
        request->m_primaryKey = key;
        // There is no failed-response class for get: the generic parameter failure answers.
        const auto failure = As<message::ParameterFailureMessage>(Send(m_store, request));
        ASSERT_NE(failure, nullptr);
        // A cast would also accept a class derived from ParameterFailureMessage. Comparing the
        // meta class pins the exact one.
        EXPECT_EQ(failure->GetMetaClass(),
                  net::object::MetaClassT<message::ParameterFailureMessage>::GetInstance());
        EXPECT_EQ(failure->m_errorCode, 10);
    }
}

// In one process a client holds the very objects the store answers with and the ones it sent; changing
// them must not change what the store keeps.
TEST_F(CrudTest, AnswersAndRequestsShareNothingWithTheStoredRecords)
{
    // This same object becomes both owner and extra of the new record, so the store has to copy it
    // for each of the two members.
    const auto owner = std::make_shared<client::core::SharedUID>(7);
    const auto name = std::make_shared<net::object::StringObject>("alpha");
    auto create = MakeRequest<message::CreateMessage>();
    create->m_properties = {{"owner", owner}, {"name", name}, {"extra", owner}};
    // Calls Handle directly instead of Send. Send passes the answer through its wire form, which
    // would hand the test a copy and hide any sharing.
    const auto created = As<message::CreateResponse>(m_store.Handle(create));
    // From here on each attempt writes its own number: 8 through the request, 9 through the create
    // answer, 10 through the get answer and 11 through the search answer. If the final check
    // fails, the number it shows tells which path reached the stored record.
    owner->m_id = 8;
    name->m_value = "changed";
    auto answered = As<Record>(created->m_model);
    answered->m_owner->m_id = 9;
    answered->m_name = "changed";

    auto get = MakeRequest<message::GetMessage_>();
    get->m_primaryKey = 1;
    const auto first = As<Record>(As<message::GetResponse>(m_store.Handle(get))->m_model);
    first->m_owner->m_id = 10;
    auto search = MakeRequest<message::SearchMessage>();
    // A search without a condition finds the single record, so its front entry is the one under
    // test.
    const auto found = As<message::SearchResponse>(m_store.Handle(search));
    ASSERT_EQ(found->m_modelCollection.m_value.size(), 1u);
    As<Record>(found->m_modelCollection.m_value.front())->m_owner->m_id = 11;

    const auto stored = Get(1);
    ASSERT_NE(stored, nullptr);
    // Still the 7 given at creation, after four attempts to change it from outside.
    EXPECT_EQ(stored->m_owner->m_id, 7);
    EXPECT_EQ(stored->m_name, "alpha");
    // Checked apart from owner, since both members came from one object and a store could copy the
    // one and keep the other.
    EXPECT_EQ(As<client::core::SharedUID>(stored->m_extra)->m_id, 7);

    // The update path takes in objects as well, so it needs the same check: the value sent is 20,
    // and the later change to 21 must not show.
    auto set = MakeRequest<message::SetMessage>();
    set->m_primaryKey = 1;
    const auto newOwner = std::make_shared<client::core::SharedUID>(20);
    set->m_properties = {{"owner", newOwner}};
    m_store.Handle(set);
    newOwner->m_id = 21;
    EXPECT_EQ(Get(1)->m_owner->m_id, 20);
}

TEST_F(CrudTest, CountCountsWhatMatches)
{
    auto request = MakeRequest<message::GetCountMessage>();
    // An empty store answers zero, not a failure.
    EXPECT_EQ(As<message::GetCountResponse>(Send(m_store, request))->m_count, 0);
    CreateStandardRecords();
    EXPECT_EQ(As<message::GetCountResponse>(Send(m_store, request))->m_count, 5);
    request->m_condition = Where("active")->Equals(ToObject(true))->Build();
    // Records 1, 3 and 5 are the active ones. The same request object is reused; only its
    // condition has changed.
    EXPECT_EQ(As<message::GetCountResponse>(Send(m_store, request))->m_count, 3);
}

TEST_F(CrudTest, SetChangesOneRecord)
{
    Create({{"level", ToObject(1)}, {"name", ToObject("alpha")}});
    Create({{"level", ToObject(2)}});
    // A double is accepted for an int field and loses its fraction: 5.9 is stored as 5, not
    // rounded to 6.
    const auto response =
        As<message::SetResponse>(Set(1, {{"level", ToObject(5.9)}, {"name", ToObject("beta")}}));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->m_primaryKey, 1);
    EXPECT_EQ(Get(1)->m_level, 5);
    EXPECT_EQ(Get(1)->m_name, "beta");
    // The second record has a different level, so an update that ignored the key would be seen
    // here.
    EXPECT_EQ(Get(2)->m_level, 2);
    // Naming the key with its own value changes nothing and is allowed.
    EXPECT_NE(As<message::SetResponse>(Set(1, {{"id", ToObject(1LL)}})), nullptr);
}

TEST_F(CrudTest, SetRefusalsLeaveTheRecordAsItWas)
{
    Create({{"level", ToObject(1)}, {"name", ToObject("alpha")}});
    struct Case
    {
        const char* name;
        long long key;
        PropertyMap properties;
        std::int32_t code;
    };
    // In the second and third rows a valid level of 9 stands beside a bad property. Writing
    // properties one at a time while checking them could leave level at 9, so all must be checked
    // before one is written. The last two rows try to move the record to another key, which is
    // refused under either spelling of the name.
    const Case cases[] = {
        {"a missing record", 2, {{"level", ToObject(9)}}, 10},
        {"a property the model lacks, after one that fits",
         1,
         {{"level", ToObject(9)}, {"nope", ToObject(1)}},
         6},
        {"a value that does not fit, after one that does",
         1,
         {{"level", ToObject(9)}, {"name", ToObject(1)}},
         7},
        {"a new primary key", 1, {{"id", ToObject(5LL)}}, 7},
        {"a new primary key under its own name", 1, {{"m_id", ToObject(0)}}, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto failure = As<message::SetFailedResponse>(Set(c.key, c.properties));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->m_errorCode, c.code);
        // The failure repeats the key asked for, even key 2, which does not exist.
        EXPECT_EQ(failure->m_primaryKey, c.key);
        // Read again after each row, so a partial change is blamed on the row that caused it.
        const auto record = Get(1);
        EXPECT_EQ(record->m_level, 1);
        EXPECT_EQ(record->m_name, "alpha");
    }
    // Setting a missing record must not create it.
    EXPECT_EQ(m_store.Count(RecordClass()), 1u);
}

TEST_F(CrudTest, SetByChangesEveryMatchAndAnswersThem)
{
    CreateStandardRecords();
    // Level 2 selects records 2 and 4, and the answer lists them in key order, which the indexed
    // checks below rely on.
    const auto response = As<message::SetByResponse>(
        SetBy(Where("level")->Equals(ToObject(2))->Build(), {{"name", ToObject("two")}}));
    ASSERT_NE(response, nullptr);
    ASSERT_EQ(response->m_models.m_value.size(), 2u);
    EXPECT_EQ(As<Record>(response->m_models.m_value[0])->m_id, 2);
    EXPECT_EQ(As<Record>(response->m_models.m_value[1])->m_id, 4);
    EXPECT_EQ(As<Record>(response->m_models.m_value[1])->m_name, "two");
    // A property that was not named keeps its value, here one too large for 32 bits.
    EXPECT_EQ(As<Record>(response->m_models.m_value[1])->m_score, 3000000000LL);
    // A separate search shows that the store itself changed, not just the models in the answer.
    EXPECT_EQ(Search(Where("name")->Equals(ToObject("two"))->Build()), (Keys{2, 4}));
    EXPECT_EQ(Get(1)->m_name, "alpha");

    // No match is a success with an empty list, unlike setting a missing key, which fails with
    // code 10.
    const auto none = As<message::SetByResponse>(SetBy(Where("level")->Equals(ToObject(99))->Build(), {}));
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->m_models.m_value.empty());
    // No condition changes every record.
    EXPECT_EQ(
        As<message::SetByResponse>(SetBy(nullptr, {{"active", ToObject(true)}}))->m_models.m_value.size(),
        5u);
    // Records 2 and 4 were inactive before, so none may be left with false.
    EXPECT_EQ(Search(Where("active")->Equals(ToObject(false))->Build()), Keys{});
}

// An update of many records is all or nothing: one bad property or condition must leave all five
// as they were.
TEST_F(CrudTest, SetByRefusalsChangeNoRecord)
{
    CreateStandardRecords();
    struct Case
    {
        const char* name;
        std::shared_ptr<filter::Condition> condition;
        PropertyMap properties;
        std::int32_t code;
    };
    // The first two rows have no condition, so they would reach all five records. The key row
    // matches two, which would both end up under key 9.
    const Case cases[] = {
        {"a property the model lacks", nullptr, {{"level", ToObject(9)}, {"nope", ToObject(1)}}, 6},
        {"a value that does not fit", nullptr, {{"level", ToObject(9)}, {"name", ToObject(1)}}, 7},
        {"a new primary key", Where("level")->Equals(ToObject(2))->Build(), {{"id", ToObject(9LL)}}, 7},
        {"a condition on a field the model lacks",
         Where("nope")->IsNull()->Build(),
         {{"level", ToObject(9)}},
         6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto failure = As<message::SetByFailedResponse>(SetBy(c.condition, c.properties));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->m_errorCode, c.code);
        // Level 9 serves as a marker, since no standard record has it. An empty result proves that
        // the valid half of the properties was not applied.
        EXPECT_EQ(Search(Where("level")->Equals(ToObject(9))->Build()), Keys{});
        // The full list of keys shows that no record was moved, lost or added.
        EXPECT_EQ(Search(nullptr), (Keys{1, 2, 3, 4, 5}));
    }
}

TEST_F(CrudTest, DeleteRemovesOneRecordAndKeysAreNotReused)
{
    Create({});
    Create({});
    // One request object serves the whole test; just its key changes between sends.
    auto request = MakeRequest<message::DeleteMessage>(++m_requestId);
    request->m_primaryKey = 1;
    const auto response = As<message::DeleteResponse>(Send(m_store, request));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->m_primaryKey, 1);
    EXPECT_EQ(Get(1), nullptr);
    EXPECT_NE(Get(2), nullptr);

    // Deleting it again, or a key never given.
    for (long long key : {1LL, 7LL})
    {
        SCOPED_TRACE(key);
        request->m_primaryKey = key;
        const auto failure = As<message::DeleteFailedResponse>(Send(m_store, request));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->m_errorCode, 10);
        EXPECT_EQ(failure->m_primaryKey, key);
    }
    // One record is left, so a key taken from the record count would be 2 and collide with it. The
    // store must go on from the highest key given, which makes 3.
    EXPECT_EQ(As<Record>(Create({})->m_model)->m_id, 3);
}

TEST_F(CrudTest, DeleteByRemovesEveryMatch)
{
    CreateStandardRecords();
    auto request = MakeRequest<message::DeleteByMessage>(++m_requestId);
    // The bad condition runs first, while all five records are present, so a delete that went
    // ahead in spite of the refusal would show in the count.
    request->m_condition = Where("nope")->IsNull()->Build();
    const auto failure = As<message::DeleteByFailedResponse>(Send(m_store, request));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->m_errorCode, 6);
    EXPECT_EQ(m_store.Count(RecordClass()), 5u);

    request->m_condition = Where("active")->Equals(ToObject(true))->Build();
    const auto response = As<message::DeleteByResponse>(Send(m_store, request));
    ASSERT_NE(response, nullptr);
    // The answer names the removed keys in ascending order, so a client can tell which records
    // have gone.
    EXPECT_EQ(response->m_primaryKeys, (std::vector<long long>{1, 3, 5}));
    EXPECT_EQ(Search(nullptr), (Keys{2, 4}));

    // Sending it again finds nothing left to remove, which is a success with no keys. Deleting a
    // single missing key is a failure instead.
    EXPECT_TRUE(As<message::DeleteByResponse>(Send(m_store, request))->m_primaryKeys.empty());
    // Without a condition the delete takes all that remains, here records 2 and 4.
    request->m_condition = nullptr;
    EXPECT_EQ(As<message::DeleteByResponse>(Send(m_store, request))->m_primaryKeys,
              (std::vector<long long>{2, 4}));
    EXPECT_EQ(m_store.Count(RecordClass()), 0u);
}

// Null from Handle means that the message is not a request for the store, as opposed to a failure
// message, which answers a request it refused. Handle is called directly because there is no
// answer to send back.
TEST_F(CrudTest, OtherMessagesAreNotAnswered)
{
    EXPECT_EQ(m_store.Handle(nullptr), nullptr);
    // A response class is not taken for a request, even when built with MakeRequest like the real
    // ones.
    EXPECT_EQ(m_store.Handle(MakeRequest<message::CreateResponse>()), nullptr);
    EXPECT_EQ(m_store.Handle(std::make_shared<message::DefaultFailureMessage>()), nullptr);
    EXPECT_EQ(m_store.Handle(std::make_shared<client::core::SharedUID>(1)), nullptr);
    // The ignored CreateResponse must not have made a record either.
    EXPECT_EQ(m_store.Count(RecordClass()), 0u);
}

} // namespace
} // namespace nolva::devserver::store::test
