// The CRUD operations end to end over each room protocol: a logged-in CRUD client creates, gets, counts,
// sets, sets by condition, deletes and deletes by condition records of one model class on the development
// server, and sees each answer, or each refusal with its code, in its own handler before the callback.
#include "support/E2eCrudSupport.h"

#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"

namespace nolva::e2e::test
{
namespace
{

namespace codes = client::core::error;
using filter::builder::ConditionBuilder;
using net::object::ToObject;

// Drives the fixture's create, read, count, update and delete calls and checks both the answer and
// what is stored afterwards. Each call hands back a response on success, or a code and a failure
// message on refusal, and the tests look at whichever applies. Records are numbered from 1 in
// creation order, so row i of SixPlayers is expected under key i + 1. Within a test the steps
// build on each other: later counts and keys depend on the changes and refusals before them.
std::shared_ptr<filter::Condition> NameIs(const std::string& name)
{
    return ConditionBuilder::Create()->Where("name")->Equals(ToObject(name))->Build();
}

std::shared_ptr<filter::Condition> LevelIs(int level)
{
    return ConditionBuilder::Create()->Where("level")->Equals(ToObject(level))->Build();
}

// The comparison itself is well formed, so the unknown name is the one reason for a refusal.
std::shared_ptr<filter::Condition> UnknownField()
{
    return ConditionBuilder::Create()->Where("rank")->GreaterThan(ToObject(0))->Build();
}

// A null failure gives false, so a refusal that came without any message fails the check too.
template <class Failed>
bool IsA(const std::shared_ptr<crud_message::FailureMessage>& failure)
{
    return std::dynamic_pointer_cast<Failed>(failure) != nullptr;
}

TEST_P(CrudTest, CreateNumbersTheRecordsAndGetReturnsThem)
{
    CreateAll(SixPlayers());
    // Reads the server's store directly, so the count does not depend on a request and its answer.
    EXPECT_EQ(m_server->GetStore().Count(PlayerClass()), 6U);
    for (std::size_t i = 0; i < SixPlayers().size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto got = Get(static_cast<long long>(i + 1));
        ASSERT_NE(got.response, nullptr) << "code " << got.code;
        ExpectPlayer(got.response->m_model, static_cast<long long>(i + 1), SixPlayers()[i]);
    }
    // The keys on either side of the valid range 1 to 6, and a negative one.
    for (const long long missing : {0LL, 7LL, -1LL})
    {
        SCOPED_TRACE(missing);
        const auto got = Get(missing);
        EXPECT_EQ(got.response, nullptr);
        EXPECT_EQ(got.code, codes::ModelNotFound);
        EXPECT_TRUE(IsA<crud_message::ParameterFailureMessage>(got.failure));
    }
}

TEST_P(CrudTest, ARefusedCreateSpendsNoKeyAndAGivenKeyIsReplaced)
{
    struct Case
    {
        const char* name;
        PropertyMap properties;
        std::int32_t code;
    };
    // An unknown name and a value of the wrong type are told apart by their codes.
    const Case cases[] = {
        {"a property the model lacks", {{"rank", ToObject(1)}}, codes::NoSuchProperty},
        {"a text for an int", {{"level", ToObject("high")}}, codes::InvalidPropertySetting},
        {"a number for the shared-pointer text", {{"nick", ToObject(3)}}, codes::InvalidPropertySetting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto created = Create(c.properties);
        EXPECT_EQ(created.response, nullptr);
        EXPECT_EQ(created.code, c.code);
        EXPECT_TRUE(IsA<crud_message::CreateFailedResponse>(created.failure));
    }
    EXPECT_EQ(m_server->GetStore().Count(PlayerClass()), 0U);

    PropertyMap properties = PropertiesOf(SixPlayers()[0]);
    // A key is supplied on purpose. The record must still come back as number 1, which shows both
    // that the 99 was not used and that the three refused creates took no number.
    properties["id"] = ToObject(99LL);
    const auto created = Create(properties);
    ASSERT_NE(created.response, nullptr) << "code " << created.code;
    ExpectPlayer(created.response->m_model, 1, SixPlayers()[0]);
    EXPECT_EQ(Get(99).code, codes::ModelNotFound);
}

TEST_P(CrudTest, CountCountsTheRecordsThatMeetTheCondition)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<filter::Condition> condition;
        long long count;
    };
    // Records 1, 3, 4 and 6 are active, and of the two at level 5 only record 4 is. Record 6 has
    // an empty nick, which is a value, so just 2 and 4 count as having none. A condition that
    // matches nothing is answered with 0, not refused.
    const Case cases[] = {
        {"no condition", nullptr, 6},
        {"active", ConditionBuilder::Create()->Where("active")->Equals(ToObject(true))->Build(), 4},
        {"level 5 and active",
         ConditionBuilder::Create()
             ->Where("level")
             ->Equals(ToObject(5))
             ->And()
             ->Where("active")
             ->Equals(ToObject(true))
             ->Build(),
         1},
        {"no nick", ConditionBuilder::Create()->Where("nick")->IsNull()->Build(), 2},
        {"no match", NameIs("zulu"), 0},
    };
    CreateAll(SixPlayers());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto counted = Count(c.condition);
        ASSERT_NE(counted.response, nullptr) << "code " << counted.code;
        EXPECT_EQ(counted.response->m_count, c.count);
    }
    const auto refused = Count(UnknownField());
    EXPECT_EQ(refused.code, codes::NoSuchProperty);
    EXPECT_TRUE(IsA<crud_message::ParameterFailureMessage>(refused.failure));
}

TEST_P(CrudTest, SetChangesOneRecordOrNothing)
{
    CreateAll(SixPlayers());
    const auto set =
        Set(2, {{"name", ToObject("bravo!")}, {"level", ToObject(6)}, {"nick", ToObject("bee")}});
    ASSERT_NE(set.response, nullptr) << "code " << set.code;
    EXPECT_EQ(set.response->m_primaryKey, 2);
    // The record is read back because the set's answer is checked only for its key. Score 3, ratio
    // 2.5 and the inactive flag were not in the request and must be unchanged.
    const auto got = Get(2);
    ASSERT_NE(got.response, nullptr);
    ExpectPlayer(got.response->m_model, 2, {6, 3, 2.5, "bravo!", false, "bee"});

    struct Case
    {
        const char* name;
        long long key;
        PropertyMap properties;
        std::int32_t code;
    };
    // "active" comes before "score" in map order: a refusal must undo the entries already applied.
    const Case cases[] = {
        {"a missing key", 42, {{"name", ToObject("ghost")}}, codes::ModelNotFound},
        {"a value that does not fit, after one that does",
         3,
         {{"active", ToObject(false)}, {"score", ToObject("many")}},
         codes::InvalidPropertySetting},
        {"a property the model lacks",
         3,
         {{"name", ToObject("x")}, {"rank", ToObject(1)}},
         codes::NoSuchProperty},
        {"a new primary key", 3, {{"id", ToObject(9LL)}}, codes::InvalidPropertySetting},
    };
    // Three of the cases aim at record 3, so any trace they leave is caught by the single read
    // after the loop.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto refused = Set(c.key, c.properties);
        EXPECT_EQ(refused.response, nullptr);
        EXPECT_EQ(refused.code, c.code);
        const auto failed = std::dynamic_pointer_cast<crud_message::SetFailedResponse>(refused.failure);
        // Must hold before the key is read from the failure below.
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->m_primaryKey, c.key);
    }
    const auto unchanged = Get(3);
    ASSERT_NE(unchanged.response, nullptr);
    ExpectPlayer(unchanged.response->m_model, 3, SixPlayers()[2]);
    // The refused change of primary key must not have left a copy under the new key.
    EXPECT_EQ(Get(9).code, codes::ModelNotFound);
}

TEST_P(CrudTest, SetByChangesEveryRecordThatMatchesOrNone)
{
    CreateAll(SixPlayers());
    // Matches records 2 and 4. Record 2 goes from inactive to active, record 4 was active already,
    // and both are returned because the condition selects them, whether or not a value changes.
    const auto changed = SetBy(LevelIs(5), {{"active", ToObject(true)}, {"nick", ToObject("five")}});
    ASSERT_NE(changed.response, nullptr) << "code " << changed.code;
    const auto& models = changed.response->m_models.m_value;
    // The size is settled first because the two lines below index the list.
    ASSERT_EQ(models.size(), 2U);
    ExpectPlayer(models[0], 2, {5, 3, 2.5, "bravo", true, "five"});
    ExpectPlayer(models[1], 4, {5, 50, 0.25, "delta", true, "five"});
    // Reads one of the changed records again, to show that the store holds what the answer
    // reported.
    const auto stored = Get(4);
    ASSERT_NE(stored.response, nullptr);
    ExpectPlayer(stored.response->m_model, 4, {5, 50, 0.25, "delta", true, "five"});
    const auto other = Get(1);
    ASSERT_NE(other.response, nullptr);
    ExpectPlayer(other.response->m_model, 1, SixPlayers()[0]);

    // Matching no record is a success with an empty list.
    const auto none = SetBy(NameIs("zulu"), {{"level", ToObject(9)}});
    ASSERT_NE(none.response, nullptr) << "code " << none.code;
    EXPECT_TRUE(none.response->m_models.m_value.empty());

    // A null condition selects all six records. The count that follows compares the stored long
    // long with an int 7, so it also relies on the two number types being compared by value.
    const auto all = SetBy(nullptr, {{"score", ToObject(7LL)}});
    ASSERT_NE(all.response, nullptr) << "code " << all.code;
    EXPECT_EQ(all.response->m_models.m_value.size(), 6U);
    const auto sevens = Count(ConditionBuilder::Create()->Where("score")->Equals(ToObject(7))->Build());
    ASSERT_NE(sevens.response, nullptr);
    EXPECT_EQ(sevens.response->m_count, 6);

    struct Case
    {
        const char* name;
        std::shared_ptr<filter::Condition> condition;
        PropertyMap properties;
        std::int32_t code;
    };
    // In the first case "level" comes before "ratio" in map order, so a fitting value precedes the
    // one that fails. With no condition it would put all six records at level 1 if it were kept.
    const Case cases[] = {
        {"a value that does not fit",
         nullptr,
         {{"level", ToObject(1)}, {"ratio", ToObject("half")}},
         codes::InvalidPropertySetting},
        {"a condition on a field the model lacks",
         UnknownField(),
         {{"level", ToObject(1)}},
         codes::NoSuchProperty},
        {"a property the model lacks", LevelIs(5), {{"rank", ToObject(1)}}, codes::NoSuchProperty},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto refused = SetBy(c.condition, c.properties);
        EXPECT_EQ(refused.response, nullptr);
        EXPECT_EQ(refused.code, c.code);
        EXPECT_TRUE(IsA<crud_message::SetByFailedResponse>(refused.failure));
    }
    // The refused first entry of the first case reached no record.
    const auto levelOne = Count(LevelIs(1));
    ASSERT_NE(levelOne.response, nullptr);
    EXPECT_EQ(levelOne.response->m_count, 1);
}

TEST_P(CrudTest, DeleteAndDeleteByRemoveRecordsWhoseKeysAreNeverReused)
{
    CreateAll(SixPlayers());
    const auto deleted = Delete(3);
    ASSERT_NE(deleted.response, nullptr) << "code " << deleted.code;
    EXPECT_EQ(deleted.response->m_primaryKey, 3);
    EXPECT_EQ(Get(3).code, codes::ModelNotFound);
    // A key that was just deleted and one that never existed are refused in the same way.
    for (const long long missing : {3LL, 42LL})
    {
        SCOPED_TRACE(missing);
        const auto again = Delete(missing);
        EXPECT_EQ(again.code, codes::ModelNotFound);
        const auto failed = std::dynamic_pointer_cast<crud_message::DeleteFailedResponse>(again.failure);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->m_primaryKey, missing);
    }

    const auto noNick = DeleteBy(ConditionBuilder::Create()->Where("nick")->IsNull()->Build());
    ASSERT_NE(noNick.response, nullptr) << "code " << noNick.code;
    EXPECT_EQ(noNick.response->m_primaryKeys, (Keys{2, 4}));

    // The refusal and the empty match that follows must remove nothing, which the store count
    // confirms: 6 - 1 - 2 = 3, leaving records 1, 5 and 6.
    const auto refused = DeleteBy(UnknownField());
    EXPECT_EQ(refused.code, codes::NoSuchProperty);
    EXPECT_TRUE(IsA<crud_message::DeleteByFailedResponse>(refused.failure));
    const auto none = DeleteBy(NameIs("zulu"));
    ASSERT_NE(none.response, nullptr);
    EXPECT_TRUE(none.response->m_primaryKeys.empty());
    EXPECT_EQ(m_server->GetStore().Count(PlayerClass()), 3U);

    // Keys 2, 3 and 4 are free by now, but the new record must get 7, one past the highest ever
    // given.
    const auto created = Create(PropertiesOf(SixPlayers()[2]));
    ASSERT_NE(created.response, nullptr);
    ExpectPlayer(created.response->m_model, 7, SixPlayers()[2]);

    // A null condition deletes everything left, and the answer lists the keys in ascending order.
    const auto everything = DeleteBy(nullptr);
    ASSERT_NE(everything.response, nullptr);
    EXPECT_EQ(everything.response->m_primaryKeys, (Keys{1, 5, 6, 7}));
    const auto counted = Count(nullptr);
    ASSERT_NE(counted.response, nullptr);
    EXPECT_EQ(counted.response->m_count, 0);
}

} // namespace

// CrudSearchTest.cpp adds tests to the same CrudTest suite without an instantiation of its own, so
// its parameterised tests run through this one and need it linked into the same program.
INSTANTIATE_TEST_SUITE_P(Protocols, CrudTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace nolva::e2e::test
