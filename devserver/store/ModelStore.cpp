/*
 * Keeps the records of each model class in a table of their own, under keys it hands out, and
 * answers requests to create, read, count, change, delete and search them. Handle, or the handlers
 * that RegisterHandlers installs, lead to one method per request, which resolves the table first
 * and, where the request has a condition, selects the matching records. Stored records are not
 * written in place: a change is made on a copy that then replaces the old record, and answers
 * carry copies. A refusal travels up as a StoreError and becomes the failure answer of that
 * request.
 */
#include "devserver/store/ModelStore.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/core/error/StandardErrorCode.h"
#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateMessage.h"
#include "client/core/message/CreateResponse.h"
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
#include "client/core/message/SearchFailedResponse.h"
#include "client/core/message/SearchMessage.h"
#include "client/core/message/SearchResponse.h"
#include "client/core/message/SetByFailedResponse.h"
#include "client/core/message/SetByMessage.h"
#include "client/core/message/SetByResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetMessage.h"
#include "client/core/message/SetResponse.h"
#include "client/core/model/Model.h"
#include "client/core/util/PropertyMap.h"
#include "devserver/Answers.h"
#include "devserver/store/ConditionPlan.h"
#include "devserver/store/FieldAccess.h"
#include "devserver/store/RecordCopy.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/object/MetaClassT.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace nolva::devserver::store
{

namespace
{

namespace message = client::core::message;
namespace filter = client::core::model::manager::filter;
namespace codes = client::core::error;
using client::core::model::Model;
using net::object::MetaClass;
using net::object::MetaClassT;
using net::object::Object;

const std::shared_ptr<net::logging::Logger>& StoreLogger()
{
    static const std::shared_ptr<net::logging::Logger> logger =
        net::logging::LogManager::GetInstance().GetLogger("nolva.devserver.store");
    return logger;
}

// Logs the code with its detail text and builds the failure answer from the code alone, so the
// detail does not reach the client through this call.
template <class Failure, class Request>
std::shared_ptr<Failure> MakeFailure(const Request& request, const StoreError& failure, const char* operation)
{
    NOLVA_LOG_DEBUG(StoreLogger(), operation << " request " << request.m_requestId << " refused with "
                                             << codes::GetErrorCodeName(failure.code) << ": "
                                             << failure.detail);
    return FailureTo<Failure>(request, failure.code);
}

// Gives null for a null object as well as for one that is no model, so callers need a single test
// for both.
Model* AsModel(Object* object) { return dynamic_cast<Model*>(object); }

// The copy keeps the key even for a model class whose key is no property of its own.
std::shared_ptr<Object> CopyModel(const Object& record)
{
    std::shared_ptr<Object> copy = CopyRecord(record);
    const auto* source = dynamic_cast<const Model*>(&record);
    Model* target = AsModel(copy.get());
    // A failed copy and an object that is no model both end in null. Callers turn that into an
    // error of their own, since the cause is not told apart here.
    if (source == nullptr || target == nullptr)
    {
        return nullptr;
    }
    target->SetPrimaryKey(source->GetPrimaryKey());
    return copy;
}

// Stops at the first entry that does not fit, with the earlier ones already written. The target
// must therefore be an object nobody else uses yet: Create passes a fresh instance and Change a
// working copy.
StoreError ApplyProperties(const std::shared_ptr<Object>& target,
                           const client::core::util::PropertyMap& properties)
{
    const MetaClass* metaClass = target->GetMetaClass();
    for (const auto& [name, value] : properties)
    {
        switch (client::core::util::UpdatePropertyByName(target, metaClass, name, value))
        {
        case client::core::util::PropertyUpdate::NotFound:
            return Fail(codes::NoSuchProperty, "no property \"" + name + "\" in " + metaClass->GetName());
        case client::core::util::PropertyUpdate::Rejected:
            return Fail(codes::InvalidPropertySetting, "a value of class " +
                                                           value->GetMetaClass()->GetName() +
                                                           " does not fit property \"" + name + "\"");
        default: break;
        }
    }
    return {};
}

// The changed copy of one record, refused when it does not take every entry or its key would change.
StoreError Change(const Object& stored, const client::core::util::PropertyMap& properties,
                  std::shared_ptr<Object>& changed)
{
    // The entries go into this copy, so a refusal halfway through them leaves the stored record as
    // it was.
    std::shared_ptr<Object> working = CopyModel(stored);
    if (working == nullptr)
    {
        return Fail(codes::InternalError, "a stored record could not be copied");
    }
    StoreError failure = ApplyProperties(working, properties);
    if (failure.Failed())
    {
        return failure;
    }
    // The keys are compared after all entries are applied, whatever name the key was set by. An
    // entry that sets the key to the value it already has is therefore accepted.
    const std::int64_t key = dynamic_cast<const Model&>(stored).GetPrimaryKey();
    if (AsModel(working.get())->GetPrimaryKey() != key)
    {
        return Fail(codes::InvalidPropertySetting,
                    "the primary key of record " + std::to_string(key) + " cannot change");
    }
    // Detaches the record from the objects of the request.
    changed = CopyModel(*working);
    // The working copy came through the same copying without trouble, so a failure now is put down
    // to the values of the request and not reported as an internal error.
    if (changed == nullptr)
    {
        return Fail(codes::InvalidPropertySetting,
                    "the changed record cannot be written to the object stream");
    }
    return {};
}

} // namespace

// Sends a request to its method by its dynamic class. Null means that there was no request or that
// it is none of the store's, whereas a refused request gets a failure answer.
std::shared_ptr<Object> ModelStore::Handle(const std::shared_ptr<Object>& request)
{
    if (request == nullptr)
    {
        return nullptr;
    }
    if (const auto* create = dynamic_cast<const message::CreateMessage*>(request.get()))
    {
        return Create(*create);
    }
    if (const auto* get = dynamic_cast<const message::GetMessage_*>(request.get()))
    {
        return Get(*get);
    }
    if (const auto* count = dynamic_cast<const message::GetCountMessage*>(request.get()))
    {
        return GetCount(*count);
    }
    if (const auto* set = dynamic_cast<const message::SetMessage*>(request.get()))
    {
        return Set(*set);
    }
    if (const auto* setBy = dynamic_cast<const message::SetByMessage*>(request.get()))
    {
        return SetBy(*setBy);
    }
    if (const auto* remove = dynamic_cast<const message::DeleteMessage*>(request.get()))
    {
        return Delete(*remove);
    }
    if (const auto* removeBy = dynamic_cast<const message::DeleteByMessage*>(request.get()))
    {
        return DeleteBy(*removeBy);
    }
    if (const auto* search = dynamic_cast<const message::SearchMessage*>(request.get()))
    {
        return Search(*search);
    }
    return nullptr;
}

// Installs the methods that Handle calls directly, each with the failure class for its request.
// The handlers keep a pointer to this store, so it must outlive every call made through the table.
// True only if the table accepted all of them.
bool ModelStore::RegisterHandlers(HandlerTable& table)
{
    bool registered = true;
    // Get and GetCount refuse in ParameterFailureMessage themselves; what refuses them for the store
    // (a fault, the login check) answers DefaultFailureMessage, their recorded class.
    const auto add = [&]<class Request, class Failure = message::DefaultFailureMessage>(
        std::shared_ptr<Object>(ModelStore::*handle)(const Request&), std::type_identity<Failure> = {})
    {
        // Add stands on the left of && so that it runs even after an earlier one has failed; the
        // other way round, the first failure would skip the remaining handlers.
        registered = table.Add<Request, Failure>(Access::kNeedsLogin,
                                                 [this, handle](Connection&, const Request& request)
                                                 { return (this->*handle)(request); }) &&
                     registered;
    };
    // The request class is deduced from the method's signature. The failure class cannot be
    // deduced from it and is passed along as an empty type_identity object.
    add(&ModelStore::Create, std::type_identity<message::CreateFailedResponse>{});
    add(&ModelStore::Get);
    add(&ModelStore::GetCount);
    add(&ModelStore::Set, std::type_identity<message::SetFailedResponse>{});
    add(&ModelStore::SetBy, std::type_identity<message::SetByFailedResponse>{});
    add(&ModelStore::Delete, std::type_identity<message::DeleteFailedResponse>{});
    add(&ModelStore::DeleteBy, std::type_identity<message::DeleteByFailedResponse>{});
    add(&ModelStore::Search, std::type_identity<message::SearchFailedResponse>{});
    return registered;
}

// Looks up with find, since operator[] would add an empty table for a class that was merely asked
// about. Records of a subclass have their own table and are not included.
std::size_t ModelStore::Count(const MetaClass* modelClass) const
{
    const auto found = m_tables.find(modelClass);
    return found != m_tables.end() ? found->second.records.size() : 0;
}

// Finds the table for the one model class a request names and creates it on first use, also for a
// request that only reads. The table pointer is set on success alone, so callers must check the
// failure before they touch it.
StoreError ModelStore::ResolveTable(const message::ParameterMessage& request, const MetaClass*& modelClass,
                                    Table*& table)
{
    if (request.m_parameterClasses.size() != 1 || request.m_parameterClasses.front() == nullptr)
    {
        return Fail(codes::ModelNotFound,
                    "the request names " + std::to_string(request.m_parameterClasses.size()) +
                        " type parameters, or an empty one, instead of one model class");
    }
    modelClass = request.m_parameterClasses.front();
    // A table exists only for a class that has passed the checks below, so they run until the
    // first success and not on every request.
    const auto found = m_tables.find(modelClass);
    if (found != m_tables.end())
    {
        table = &found->second;
        return {};
    }
    if (!modelClass->IsSubclassOf(MetaClassT<Model>::GetInstance()))
    {
        return Fail(codes::ModelNotFound, modelClass->GetName() + " is not a model class");
    }
    // The class found under the id must be this very one, so a class that is unregistered or
    // shares its id with another is refused.
    if (MetaClass::FindByClassId(modelClass->GetClassId()) != modelClass)
    {
        return Fail(codes::ModelNotFound, modelClass->GetName() + " is not registered under its class id");
    }
    // A trial instance shows that the class can be created and really is a model, which Create
    // relies on later without testing again. It is deleted when this function returns.
    const std::unique_ptr<Object> probe(static_cast<Object*>(modelClass->CreateInstance()));
    if (probe == nullptr || AsModel(probe.get()) == nullptr)
    {
        return Fail(codes::InstantiationFailed, modelClass->GetName() + " is abstract");
    }
    table = &m_tables[modelClass];
    return {};
}

// Hands back the class and the table along with the selection, because the methods that change
// records need the table and Search needs the class for its order field.
StoreError ModelStore::SelectRecords(const message::ParameterMessage& request,
                                     const std::shared_ptr<filter::Condition>& condition,
                                     const MetaClass*& modelClass, Table*& table, Selection& selection)
{
    StoreError failure = ResolveTable(request, modelClass, table);
    if (failure.Failed())
    {
        return failure;
    }
    return Select(modelClass, condition, table->records, selection);
}

// Compiles the condition once and tests the records one after another. The selection shares the
// stored objects instead of copying them, so its entries must not be modified, and a record stays
// alive in it even after the table drops it.
StoreError ModelStore::Select(const MetaClass* modelClass,
                              const std::shared_ptr<filter::Condition>& condition, const Records& records,
                              Selection& selection, const SearchBounds* bounds)
{
    ConditionPlan plan;
    StoreError failure = plan.Compile(modelClass, condition, bounds);
    if (failure.Failed())
    {
        return failure;
    }
    for (const auto& [key, record] : records)
    {
        // False alone means that the record does not match. Only a set failure stops the search.
        if (plan.Matches(*record, failure))
        {
            selection.emplace_back(key, record);
        }
        else if (failure.Failed())
        {
            // Matches found before the failure are dropped, so a caller that loops over the
            // selection never works on part of a result.
            selection.clear();
            return failure;
        }
    }
    return {};
}

// Builds the record completely before the table is touched. With nextKey at 7, a refused request
// leaves 7 for the next one, while a successful one stores record 7 and moves nextKey to 8.
// Deleting a record does not lower nextKey, so its key is not handed out again.
std::shared_ptr<Object> ModelStore::Create(const message::CreateMessage& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    StoreError failure = ResolveTable(request, modelClass, table);
    if (failure.Failed())
    {
        return MakeFailure<message::CreateFailedResponse>(request, failure, "Create");
    }
    // Refusing at the maximum keeps the increment below from overflowing. The maximum itself is
    // never used as a key.
    if (table->nextKey == std::numeric_limits<std::int64_t>::max())
    {
        return MakeFailure<message::CreateFailedResponse>(
            request, Fail(codes::InternalError, "no primary key left for " + modelClass->GetName()),
            "Create");
    }
    const std::shared_ptr<Object> record(static_cast<Object*>(modelClass->CreateInstance()));
    failure = ApplyProperties(record, request.m_properties);
    if (failure.Failed())
    {
        return MakeFailure<message::CreateFailedResponse>(request, failure, "Create");
    }
    // The key is set after the properties, so it replaces any key the request tried to give the
    // new record.
    const std::int64_t key = table->nextKey;
    AsModel(record.get())->SetPrimaryKey(key);
    // The stored copy is detached from the objects in the request and the answered one from the
    // store, so later changes to either side do not reach the record. Both are made before the
    // insertion because a failed copy must leave the table unchanged.
    std::shared_ptr<Object> stored = CopyModel(*record);
    std::shared_ptr<Object> answered = stored != nullptr ? CopyModel(*stored) : nullptr;
    if (answered == nullptr)
    {
        return MakeFailure<message::CreateFailedResponse>(
            request,
            Fail(codes::InvalidPropertySetting, "the new record cannot be written to the object stream"),
            "Create");
    }
    table->records.emplace(key, std::move(stored));
    ++table->nextKey;
    auto response = AnswerTo<message::CreateResponse>(request);
    response->m_model = std::move(answered);
    return response;
}

// Returns a copy of one record. An unusable class and a missing key can both give ModelNotFound,
// so the code alone does not tell the client which of them it was.
std::shared_ptr<Object> ModelStore::Get(const message::GetMessage_& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    StoreError failure = ResolveTable(request, modelClass, table);
    if (failure.Failed())
    {
        return MakeFailure<message::ParameterFailureMessage>(request, failure, "Get");
    }
    const auto found = table->records.find(request.m_primaryKey);
    if (found == table->records.end())
    {
        return MakeFailure<message::ParameterFailureMessage>(
            request, Fail(codes::ModelNotFound, "no record " + std::to_string(request.m_primaryKey)), "Get");
    }
    std::shared_ptr<Object> copy = CopyModel(*found->second);
    if (copy == nullptr)
    {
        return MakeFailure<message::ParameterFailureMessage>(
            request, Fail(codes::InternalError, "a stored record could not be copied"), "Get");
    }
    auto response = AnswerTo<message::GetResponse>(request);
    response->m_model = std::move(copy);
    return response;
}

// Counts by building the full selection, so the condition is tested against the whole table.
// Without a condition the result is the number of records in the table.
std::shared_ptr<Object> ModelStore::GetCount(const message::GetCountMessage& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    Selection selection;
    StoreError failure = SelectRecords(request, request.m_condition, modelClass, table, selection);
    if (failure.Failed())
    {
        return MakeFailure<message::ParameterFailureMessage>(request, failure, "GetCount");
    }
    auto response = AnswerTo<message::GetCountResponse>(request);
    response->m_count = static_cast<long long>(selection.size());
    return response;
}

std::shared_ptr<Object> ModelStore::Set(const message::SetMessage& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    StoreError failure = ResolveTable(request, modelClass, table);
    std::shared_ptr<Object> changed;
    // The lookup runs only once the table is known. All refusals then meet in one place below,
    // where the answer gets the key of the request.
    if (!failure.Failed())
    {
        const auto found = table->records.find(request.m_primaryKey);
        if (found == table->records.end())
        {
            failure = Fail(codes::ModelNotFound, "no record " + std::to_string(request.m_primaryKey));
        }
        else
        {
            failure = Change(*found->second, request.m_properties, changed);
        }
    }
    if (failure.Failed())
    {
        auto answer = MakeFailure<message::SetFailedResponse>(request, failure, "Set");
        answer->m_primaryKey = request.m_primaryKey;
        return answer;
    }
    // The key was found above, so this replaces an entry and adds none. Whoever still holds the
    // old record keeps it unchanged.
    table->records[request.m_primaryKey] = std::move(changed);
    auto response = AnswerTo<message::SetResponse>(request);
    response->m_primaryKey = request.m_primaryKey;
    return response;
}

// Changes all matching records or none. The condition is judged on the values before the change,
// and a request that matches nothing succeeds with an empty list.
std::shared_ptr<Object> ModelStore::SetBy(const message::SetByMessage& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    Selection selection;
    StoreError failure = SelectRecords(request, request.m_filter, modelClass, table, selection);
    // Every record is changed on a copy first, so that a refusal leaves all of them as they were.
    for (auto& [key, record] : selection)
    {
        // After a failed selection the list is empty and the loop does not run; after a refused
        // change this stops it at the next record. If records 3 and 5 match and 5 is refused, 3
        // keeps its old values too.
        if (failure.Failed())
        {
            break;
        }
        std::shared_ptr<Object> changed;
        failure = Change(*record, request.m_properties, changed);
        // Replaces the pointer in the selection only. The table still refers to the old record
        // until the second loop, and after a refusal this pointer is null but no longer used.
        record = std::move(changed);
    }
    if (failure.Failed())
    {
        return MakeFailure<message::SetByFailedResponse>(request, failure, "SetBy");
    }
    auto response = AnswerTo<message::SetByResponse>(request);
    for (auto& [key, record] : selection)
    {
        // The copy for the answer has to come before the move, which leaves record empty.
        std::shared_ptr<Object> answered = CopyModel(*record);
        table->records[key] = std::move(record);
        response->m_models.m_value.push_back(std::move(answered));
    }
    return response;
}

std::shared_ptr<Object> ModelStore::Delete(const message::DeleteMessage& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    StoreError failure = ResolveTable(request, modelClass, table);
    // The failure is tested first because the table pointer is not set after one. erase returns
    // the number of entries removed, so 0 means that the key did not exist.
    if (!failure.Failed() && table->records.erase(request.m_primaryKey) == 0)
    {
        failure = Fail(codes::ModelNotFound, "no record " + std::to_string(request.m_primaryKey));
    }
    if (failure.Failed())
    {
        auto answer = MakeFailure<message::DeleteFailedResponse>(request, failure, "Delete");
        answer->m_primaryKey = request.m_primaryKey;
        return answer;
    }
    auto response = AnswerTo<message::DeleteResponse>(request);
    response->m_primaryKey = request.m_primaryKey;
    return response;
}

// Selects first and erases afterwards, so the table does not change while it is being searched,
// and a condition that fails on any record deletes nothing. An empty condition deletes the whole
// table's records.
std::shared_ptr<Object> ModelStore::DeleteBy(const message::DeleteByMessage& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    Selection selection;
    StoreError failure = SelectRecords(request, request.m_condition, modelClass, table, selection);
    if (failure.Failed())
    {
        return MakeFailure<message::DeleteByFailedResponse>(request, failure, "DeleteBy");
    }
    auto response = AnswerTo<message::DeleteByResponse>(request);
    for (const auto& [key, record] : selection)
    {
        table->records.erase(key);
        // The answer lists the deleted keys in the order of the selection.
        response->m_primaryKeys.push_back(key);
    }
    return response;
}

// Sorts the selection if an order is given and cuts it down to the requested page. Without an
// order the records stay as selected. The order is checked even when nothing was selected, so a
// wrong field name is refused whatever the table holds.
StoreError ModelStore::OrderAndPage(const MetaClass* modelClass, const filter::Order* order,
                                    std::int32_t offset, std::int32_t limit, Selection& selection)
{
    FieldAccess orderField;
    if (order != nullptr)
    {
        if (!orderField.Resolve(modelClass, order->m_fieldName))
        {
            return Fail(codes::NoSuchProperty,
                        "no field \"" + order->m_fieldName + "\" to order by in " + modelClass->GetName());
        }
        // OrderValues treats opaque values as equal, so sorting by such a field would have no
        // effect; it is refused instead.
        if (orderField.GetType() == FieldType::kOpaque)
        {
            return Fail(codes::InvalidPropertySetting,
                        "field \"" + order->m_fieldName + "\" cannot be ordered");
        }
        // An enum variable can hold a number that none of its names covers, and without this test
        // such a value would be sorted as ascending.
        if (order->m_orderType != filter::OrderType::Ascending &&
            order->m_orderType != filter::OrderType::Descending)
        {
            return Fail(codes::IncorrectMessageType,
                        "unknown order type " +
                            std::to_string(static_cast<std::int32_t>(order->m_orderType)));
        }
    }
    // Positions are sorted in place of the records, so that keys[i] still belongs to selection[i]
    // while the sort is running.
    std::vector<std::size_t> positions(selection.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    if (order != nullptr)
    {
        // Each field is read once here and not again at every comparison. Text keys are views into
        // the records, which the selection keeps alive during the sort.
        std::vector<FieldValue> keys;
        keys.reserve(selection.size());
        for (const auto& [key, record] : selection)
        {
            keys.push_back(orderField.Read(*record));
        }
        const bool descending = order->m_orderType == filter::OrderType::Descending;
        // The selection is in key order, so a stable sort leaves ties in key order in both directions.
        std::stable_sort(positions.begin(), positions.end(),
                         [&keys, descending](std::size_t a, std::size_t b)
                         {
                             // Descending order turns the test round and does not reverse the
                             // sorted list, which would also reverse ties. For keys 1, 2, 3 with
                             // field values 5, 3, 5, ascending gives 2, 1, 3 and descending gives
                             // 1, 3, 2.
                             const int c = OrderValues(keys[a], keys[b]);
                             return descending ? c > 0 : c < 0;
                         });
    }
    // The start is kept within the list, and a negative offset counts as 0. With 10 records,
    // offset 8 and limit 5 leave 2 available and return 2, while offset 12 starts at 10 and
    // returns none.
    const std::size_t first =
        std::min<std::size_t>(offset > 0 ? static_cast<std::size_t>(offset) : 0, positions.size());
    const std::size_t available = positions.size() - first;
    // A limit of zero or less means no limit, not an empty page.
    const std::size_t count =
        limit > 0 ? std::min<std::size_t>(static_cast<std::size_t>(limit), available) : available;
    Selection page;
    page.reserve(count);
    for (std::size_t i = first; i < first + count; ++i)
    {
        // Each position occurs once, so no entry is moved from twice. What is left in the old
        // selection is released by the assignment after the loop.
        page.push_back(std::move(selection[positions[i]]));
    }
    selection = std::move(page);
    return {};
}

// Filters, then sorts and pages, and copies last, so only the records of the requested page are
// copied however many matched.
std::shared_ptr<Object> ModelStore::Search(const message::SearchMessage& request)
{
    const MetaClass* modelClass = nullptr;
    Table* table = nullptr;
    Selection selection;
    StoreError failure = SelectRecords(request, request.m_condition, modelClass, table, selection);
    if (!failure.Failed())
    {
        failure =
            OrderAndPage(modelClass, request.m_order.get(), request.m_offset, request.m_limit, selection);
    }
    if (failure.Failed())
    {
        return MakeFailure<message::SearchFailedResponse>(request, failure, "Search");
    }
    auto response = AnswerTo<message::SearchResponse>(request);
    for (const auto& [key, record] : selection)
    {
        std::shared_ptr<Object> copy = CopyModel(*record);
        if (copy == nullptr)
        {
            // One record that cannot be copied fails the whole search, and the part of the answer
            // built so far is discarded, so the client does not get a page with a gap.
            return MakeFailure<message::SearchFailedResponse>(
                request, Fail(codes::InternalError, "a stored record could not be copied"), "Search");
        }
        response->m_modelCollection.m_value.push_back(std::move(copy));
    }
    return response;
}

} // namespace nolva::devserver::store
