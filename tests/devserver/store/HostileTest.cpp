// Requests a mistaken or hostile client can send: a type parameter that names no usable model class, for
// every operation, and condition trees that are too deep, too large through shared parts, or cyclic.
#include "StoreTestSupport.h"

#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/DeleteByFailedResponse.h"
#include "client/core/message/DeleteByMessage.h"
#include "client/core/message/DeleteFailedResponse.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/message/GetMessage_.h"
#include "client/core/message/ParameterFailureMessage.h"
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/model/manager/filter/And.h"
#include "devserver/store/ConditionPlan.h"

#include <functional>

namespace nolva::devserver::store::test
{
namespace
{

using net::object::MetaClass;
using net::object::MetaClassT;
using Parameters = std::vector<const MetaClass*>;

// Checks that the store answers bad requests with a proper failure message. One test crosses a
// table of operations with a table of type parameter lists and looks at the failure's class, code,
// request id and echoed parameters. The others build condition trees and pass them to the
// fixture's Search, which returns minus the error code as its only key, so Keys{-8} means a
// refusal with code 8. Requests go to the store as objects and only answers are encoded, which is
// why even a cyclic condition can be handed over.
struct Operation
{
    const char* name;
    std::function<std::shared_ptr<message::ParameterRequestMessage>()> make;
    const MetaClass* failureClass;
};

// Returns a function instead of a request because the test overwrites the type parameters, and
// each combination needs a fresh object. The id 23 differs from the default 17 of MakeRequest, so
// an echoed id must come from this request.
template <class Request>
std::function<std::shared_ptr<message::ParameterRequestMessage>()> Maker()
{
    return [] { return MakeRequest<Request>(23); };
}

// Get and GetCount share the general parameter failure, while the other six operations have a
// failure class of their own. An operation added here runs against each parameter case.
std::vector<Operation> Operations()
{
    return {
        {"Create", Maker<message::CreateMessage>(), MetaClassT<message::CreateFailedResponse>::GetInstance()},
        {"Get", Maker<message::GetMessage_>(), MetaClassT<message::ParameterFailureMessage>::GetInstance()},
        {"GetCount", Maker<message::GetCountMessage>(),
         MetaClassT<message::ParameterFailureMessage>::GetInstance()},
        {"Set", Maker<message::SetMessage>(), MetaClassT<message::SetFailedResponse>::GetInstance()},
        {"SetBy", Maker<message::SetByMessage>(), MetaClassT<message::SetByFailedResponse>::GetInstance()},
        {"Delete", Maker<message::DeleteMessage>(), MetaClassT<message::DeleteFailedResponse>::GetInstance()},
        {"DeleteBy", Maker<message::DeleteByMessage>(),
         MetaClassT<message::DeleteByFailedResponse>::GetInstance()},
        {"Search", Maker<message::SearchMessage>(), MetaClassT<message::SearchFailedResponse>::GetInstance()},
    };
}

// Code 5 is expected for Model and its abstract subclass, code 10 when the list is not exactly one
// class derived from Model. Six cases times eight operations make 48 requests.
TEST_F(StoreTest, TypeParametersThatNameNoUsableModelClass)
{
    struct Case
    {
        const char* name;
        Parameters parameters;
        std::int32_t code;
        // A null slot cannot be written as a class id that reads back.
        bool wire;
    };
    const Case cases[] = {
        {"the abstract Model itself", {MetaClassT<client::core::model::Model>::GetInstance()}, 5, true},
        {"an abstract subclass of Model", {MetaClassT<AbstractRecord>::GetInstance()}, 5, true},
        {"a class that is not a Model", {MetaClassT<client::core::SharedUID>::GetInstance()}, 10, true},
        {"no type parameter", {}, 10, true},
        {"two type parameters", {RecordClass(), NoteClass()}, 10, true},
        {"an empty type parameter", {nullptr}, 10, false},
    };
    for (const Case& c : cases)
    {
        for (const Operation& operation : Operations())
        {
            SCOPED_TRACE(std::string(c.name) + ", " + operation.name);
            const auto request = operation.make();
            request->m_parameterClasses = c.parameters;
            // Send would also encode the answer, which echoes the null slot, so that case calls
            // Handle directly. The id and parameter checks below repeat those in Send because this
            // path skips them.
            const ObjectPtr answer = c.wire ? Send(m_store, request) : m_store.Handle(request);
            ASSERT_NE(answer, nullptr);
            EXPECT_EQ(answer->GetMetaClass(), operation.failureClass);
            EXPECT_EQ(ErrorCodeOf(answer), c.code);
            EXPECT_EQ(RequestIdOf(answer), 23);
            EXPECT_EQ(As<message::ParameterMessage>(answer)->m_parameterClasses, c.parameters);
        }
    }
    // Refused Create requests must leave nothing stored under the abstract class.
    EXPECT_EQ(m_store.Count(MetaClassT<AbstractRecord>::GetInstance()), 0u);
}

// Wraps one comparison in the given number of single-part And junctions, so Nested(2) is
// And(And(level = 1)) and three levels deep.
std::shared_ptr<filter::Condition> Nested(int junctions)
{
    std::shared_ptr<filter::Condition> condition = Where("level")->Equals(ToObject(1))->Build();
    for (int i = 0; i < junctions; ++i)
    {
        condition = std::make_shared<filter::And>(filter::ConditionVector{condition});
    }
    return condition;
}

TEST_F(StoreTest, ConditionTreesDeeperThanTheLimitAreRefused)
{
    CreateStandardRecords();
    // The comparison under the junctions is one level more.
    EXPECT_EQ(Search(Nested(ConditionPlan::kMaxDepth - 1)), Keys{1});
    // One junction more than the accepted tree above, making kMaxDepth + 1 levels with the
    // comparison.
    EXPECT_EQ(Search(Nested(ConditionPlan::kMaxDepth)), Keys{-8});
    EXPECT_EQ(Search(Nested(1000)), Keys{-8});
}

TEST_F(StoreTest, ConditionTreesThatShareTheirPartsAreCountedAsWritten)
{
    CreateStandardRecords();
    // 2^40 paths through 41 objects: walking it as a tree would never end.
    std::shared_ptr<filter::Condition> condition = Where("level")->Equals(ToObject(1))->Build();
    for (int i = 0; i < 40; ++i)
    {
        // Using the same pointer twice doubles the paths while adding a single object.
        condition = std::make_shared<filter::And>(filter::ConditionVector{condition, condition});
    }
    EXPECT_EQ(Search(condition), Keys{-8});

    // Shared parts within the limit are fine.
    std::shared_ptr<filter::Condition> small = Where("level")->Equals(ToObject(2))->Build();
    // Eight doublings give 256 comparisons and 255 junctions when written out, 511 conditions from
    // nine objects. The junctions do not change the result, so the records with level 2 are found.
    for (int i = 0; i < 8; ++i)
    {
        small = std::make_shared<filter::And>(filter::ConditionVector{small, small});
    }
    EXPECT_EQ(Search(small), (Keys{2, 4}));
}

TEST_F(StoreTest, CyclicConditionIsRefused)
{
    CreateStandardRecords();
    auto cycle = std::make_shared<filter::And>();
    // The first part is an ordinary comparison, which leaves the junction's reference to itself as
    // the reason for the refusal.
    cycle->m_conditions = {Where("level")->IsNotNull()->Build(), cycle};
    EXPECT_EQ(Search(cycle), Keys{-8});
    // The junction owns itself through this vector, so without the clear its reference count would
    // never reach zero and it would leak.
    cycle->m_conditions.clear();
}

} // namespace
} // namespace nolva::devserver::store::test
