// Fixtures of the record store tests: a model class with a field of each kind a query compares, a second
// model class and an abstract one, requests built the way the CRUD client builds them, and answers passed
// through the object stream so that every test looks at what a client would read.
#pragma once

#include "client/core/RegisterCoreClasses.h"
#include "client/core/SharedUID.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/FailureMessage.h"
#include "client/core/message/ParameterMessage.h"
#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/message/ResponseMessage.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/model/Model.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "devserver/store/ModelStore.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nolva::devserver::store::test
{

namespace message = client::core::message;
namespace filter = client::core::model::manager::filter;
using ObjectPtr = std::shared_ptr<net::object::Object>;
using Keys = std::vector<long long>;
using client::core::model::manager::filter::builder::ConditionBuilder;
using net::object::ToObject;

class Record final : public client::core::model::Model
{
public:
    NOLVA_OBJECT(Record)

    std::int64_t GetPrimaryKey() const override { return m_id; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_id = primaryKey; }

    long long m_id = 0;
    int m_level = 0;
    long long m_score = 0;
    double m_ratio = 0.0;
    std::string m_name;
    bool m_active = false;
    std::shared_ptr<client::core::SharedUID> m_owner;
    // Any object: its kind is known per record only.
    std::shared_ptr<net::object::Object> m_extra;
    // A container, which queries do not look into.
    std::vector<long long> m_tags;
};

inline void Record::Describe(net::object::ClassDescription<Record>& description)
{
    description.DisplayName("Record")
        .Base<client::core::model::Model>()
        .WireName("test.store.Record")
        .Property("m_id", &Record::m_id)
        .Property("m_level", &Record::m_level)
        .Property("m_score", &Record::m_score)
        .Property("m_ratio", &Record::m_ratio)
        .Property("m_name", &Record::m_name)
        .Property("m_active", &Record::m_active)
        .Property("m_owner", &Record::m_owner)
        .Property("m_extra", &Record::m_extra)
        .Property("m_tags", &Record::m_tags);
}

// A second model class: its keys are counted apart from Record's.
class Note final : public client::core::model::Model
{
public:
    NOLVA_OBJECT(Note)

    std::int64_t GetPrimaryKey() const override { return m_id; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_id = primaryKey; }

    long long m_id = 0;
    std::string m_text;
};

inline void Note::Describe(net::object::ClassDescription<Note>& description)
{
    description.DisplayName("Note")
        .Base<client::core::model::Model>()
        .WireName("test.store.Note")
        .Property("m_id", &Note::m_id)
        .Property("m_text", &Note::m_text);
}

// A model class whose metaclass creates nothing.
class AbstractRecord : public client::core::model::Model
{
public:
    NOLVA_OBJECT(AbstractRecord)
};

inline void AbstractRecord::Describe(net::object::ClassDescription<AbstractRecord>& description)
{
    description.DisplayName("AbstractRecord")
        .Base<client::core::model::Model>()
        .WireName("test.store.AbstractRecord");
}

inline const net::object::MetaClass* RecordClass() { return net::object::MetaClassT<Record>::GetInstance(); }
inline const net::object::MetaClass* NoteClass() { return net::object::MetaClassT<Note>::GetInstance(); }

inline void RegisterClasses()
{
    client::core::RegisterCoreClasses();
    RecordClass();
    NoteClass();
    net::object::MetaClassT<AbstractRecord>::GetInstance();
}

// A request as the CRUD client builds it: the model class as its one type parameter.
template <class T>
std::shared_ptr<T> MakeRequest(std::int32_t requestId = 17,
                               const net::object::MetaClass* modelClass = RecordClass())
{
    auto request = std::make_shared<T>(modelClass);
    request->m_requestId = requestId;
    return request;
}

// The answer as a client reads it: written, read back (which must succeed, use every byte and give the
// same class) and written again to the same bytes.
inline ObjectPtr OverTheWire(const ObjectPtr& answer)
{
    const nolva::test::Bytes bytes = nolva::test::Encode(answer);
    ObjectPtr decoded = nolva::test::ExpectBothWays(*answer, nolva::test::ToHex(bytes));
    if (decoded != nullptr)
    {
        EXPECT_EQ(nolva::test::Encode(decoded), bytes);
    }
    return decoded;
}

inline std::int32_t RequestIdOf(const ObjectPtr& answer)
{
    if (const auto* response = dynamic_cast<const message::ResponseMessage*>(answer.get()))
    {
        return response->GetRequestId();
    }
    if (const auto* failure = dynamic_cast<const message::FailureMessage*>(answer.get()))
    {
        return failure->GetRequestId();
    }
    return -1;
}

// The error code of a failure answer, -1 for a response.
inline std::int32_t ErrorCodeOf(const ObjectPtr& answer)
{
    const auto* failure = dynamic_cast<const message::FailureMessage*>(answer.get());
    return failure != nullptr ? failure->GetErrorCode() : -1;
}

// Hands the request to the store, checks what every answer must carry (the request id and the type
// parameters) and returns the answer as read from the wire.
inline ObjectPtr Send(ModelStore& store, const std::shared_ptr<message::ParameterRequestMessage>& request)
{
    const ObjectPtr answer = store.Handle(request);
    EXPECT_NE(answer, nullptr);
    if (answer == nullptr)
    {
        return nullptr;
    }
    EXPECT_EQ(RequestIdOf(answer), request->m_requestId);
    const auto* parameters = dynamic_cast<const message::ParameterMessage*>(answer.get());
    EXPECT_NE(parameters, nullptr);
    if (parameters != nullptr)
    {
        EXPECT_EQ(parameters->m_parameterClasses, request->m_parameterClasses);
    }
    return OverTheWire(answer);
}

template <class T>
std::shared_ptr<T> As(const ObjectPtr& object)
{
    auto typed = std::dynamic_pointer_cast<T>(object);
    EXPECT_NE(typed, nullptr) << (object != nullptr ? object->GetMetaClass()->GetName() : "null");
    return typed;
}

inline Keys KeysOf(const net::object::ObjectList& records)
{
    Keys keys;
    for (const ObjectPtr& record : records)
    {
        const auto* typed = dynamic_cast<const Record*>(record.get());
        keys.push_back(typed != nullptr ? typed->m_id : -1);
    }
    return keys;
}

// The row of the standard set of records; null pointers leave a field empty.
struct RecordRow
{
    int level;
    long long score;
    double ratio;
    std::string name;
    bool active;
    long long owner; // 0: no owner
    ObjectPtr extra;
};

inline client::core::util::PropertyMap PropertiesOf(const RecordRow& row)
{
    client::core::util::PropertyMap properties = {
        {"level", ToObject(row.level)}, {"score", ToObject(row.score)},   {"ratio", ToObject(row.ratio)},
        {"name", ToObject(row.name)},   {"active", ToObject(row.active)}, {"extra", row.extra},
    };
    if (row.owner != 0)
    {
        properties["owner"] = std::make_shared<client::core::SharedUID>(row.owner);
    }
    return properties;
}

// Five records with keys 1 to 5 for the condition, order and limit tables.
//   key level score        ratio name      active owner extra
//   1   1     100          0.5   "alpha"   true   7     int 5
//   2   2     200          2.0   "beta"    false  -     long long 200
//   3   3     -5           3.0   "gamma%"  true   9     -
//   4   2     3000000000   -1.5  ""        false  7     double 2.5
//   5   5     5            5.0   "al_pha"  true   -     -
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterClasses(); }

    void CreateStandardRecords()
    {
        const std::vector<RecordRow> rows = {
            {1, 100, 0.5, "alpha", true, 7, ToObject(5)},
            {2, 200, 2.0, "beta", false, 0, ToObject(200LL)},
            {3, -5, 3.0, "gamma%", true, 9, nullptr},
            {2, 3000000000LL, -1.5, "", false, 7, ToObject(2.5)},
            {5, 5, 5.0, "al_pha", true, 0, nullptr},
        };
        for (const RecordRow& row : rows)
        {
            auto request = MakeRequest<message::CreateMessage>();
            request->m_properties = PropertiesOf(row);
            ASSERT_NE(As<message::CreateResponse>(Send(m_store, request)), nullptr);
        }
        ASSERT_EQ(m_store.Count(RecordClass()), rows.size());
    }

    // The keys a search returns, or minus the error code as the only element when it fails.
    Keys Search(const std::shared_ptr<filter::Condition>& condition,
                const std::shared_ptr<filter::Order>& order = nullptr, std::int32_t limit = 0,
                std::int32_t offset = 0)
    {
        auto request = MakeRequest<message::SearchMessage>();
        request->m_condition = condition;
        request->m_order = order;
        request->m_limit = limit;
        request->m_offset = offset;
        const ObjectPtr answer = Send(m_store, request);
        if (const auto response = std::dynamic_pointer_cast<message::SearchResponse>(answer))
        {
            return KeysOf(response->m_modelCollection.m_value);
        }
        return {-ErrorCodeOf(answer)};
    }

    ModelStore m_store;
};

inline std::shared_ptr<filter::builder::FieldClauseBuilder> Where(const std::string& field)
{
    return ConditionBuilder::Create()->Where(field);
}

} // namespace nolva::devserver::store::test
