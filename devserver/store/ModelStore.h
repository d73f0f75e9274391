// The development server's generic record store: answers the CRUD requests for any registered model class,
// keeping the records of each class in memory.
//
// Semantics the client core leaves to the server:
// - The model class is the request's one type parameter. No parameter, an empty one, more than one, a class
//   the registry does not hold under its id, or a class that is not a Model: code 10 (ModelNotFound). An
//   abstract Model class (its metaclass creates nothing): code 5 (InstantiationFailed).
// - Primary keys are the store's: 1, 2, 3 ... per class, never reused after a delete, and not consumed by a
//   failed create. A key given among a create's properties is overwritten; a set or set-by whose
//   properties change the key is refused with 7.
// - Property maps are applied in map order with the property-map step (a name with or without "m_"):
//   a name no property has gives 6, a value that does not fit the property 7, an empty value leaves the
//   property as it was. Set and set-by change nothing unless every record takes every entry.
// - Records go out, and come in, as copies made through the object stream: an answer never shares an
//   object with the stored records, and a stored record never shares one with a request.
// - An empty condition selects every record (count, set-by, delete-by and search alike). Condition
//   semantics: see ConditionPlan and FieldValue; a comparison or text match with a null side selects
//   nothing (SQL's NULL), NotEquals and NotLike included; a Value holding a Field names that field.
// - Search: records that match, in primary-key order unless an order is given; an order sorts stably (ties
//   keep primary-key order) with null lowest, so first ascending and last descending. An offset below 0
//   counts as 0, a limit of 0 or below means no limit.
// - Get and count have no failed-response class: they fail with a ParameterFailureMessage.
// Every answer carries the request's id and type parameters.
#pragma once

#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"
#include "devserver/HandlerTable.h"
#include "devserver/store/SearchBounds.h"
#include "devserver/store/StoreError.h"
#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace nolva::client::core::message
{
class CreateMessage;
class DeleteByMessage;
class DeleteMessage;
class GetCountMessage;
class GetMessage_;
class ParameterMessage;
class SearchMessage;
class SetByMessage;
class SetMessage;
} // namespace nolva::client::core::message

namespace nolva::devserver::store
{

class ModelStore
{
public:
    // Matching records with their keys, in key order.
    using Selection = std::vector<std::pair<std::int64_t, std::shared_ptr<net::object::Object>>>;
    // Records of one class by primary key.
    using Records = std::map<std::int64_t, std::shared_ptr<net::object::Object>>;

    // The answer to a CRUD request (its request id copied from the request), or null when the message is
    // not a CRUD request. Called on one thread only.
    std::shared_ptr<net::object::Object> Handle(const std::shared_ptr<net::object::Object>& request);

    // Every CRUD request class under its class alone (any model class), each needing a login. False when
    // the table refused one.
    [[nodiscard]] bool RegisterHandlers(HandlerTable& table);

    // The selection step of search, count, set-by and delete-by, for any records of the class (a Model or
    // not): the condition compiled against the class, then the records that meet it appended in key order.
    // Refused as ConditionPlan refuses a condition, or with 7 when a record cannot be evaluated or the
    // bounds (none: unbounded) refuse the search; the selection is then left empty.
    static StoreError
    Select(const net::object::MetaClass* modelClass,
           const std::shared_ptr<client::core::model::manager::filter::Condition>& condition,
           const Records& records, Selection& selection, const SearchBounds* bounds = nullptr);

    // The order, offset and limit step of Search, for any selection of records of the class: sorted stably
    // by the order (none: left in key order), then limit records from offset kept. Refused as Search
    // refuses them: 6 for a field the class lacks, 7 for a field that cannot be ordered, 8 for an unknown
    // order type (the selection then stays as it was).
    static StoreError OrderAndPage(const net::object::MetaClass* modelClass,
                                   const client::core::model::manager::filter::Order* order,
                                   std::int32_t offset, std::int32_t limit, Selection& selection);

    // The number of records kept for the class.
    std::size_t Count(const net::object::MetaClass* modelClass) const;

private:
    struct Table
    {
        Records records;
        std::int64_t nextKey = 1;
    };

    std::shared_ptr<net::object::Object> Create(const client::core::message::CreateMessage& request);
    std::shared_ptr<net::object::Object> Get(const client::core::message::GetMessage_& request);
    std::shared_ptr<net::object::Object> GetCount(const client::core::message::GetCountMessage& request);
    std::shared_ptr<net::object::Object> Set(const client::core::message::SetMessage& request);
    std::shared_ptr<net::object::Object> SetBy(const client::core::message::SetByMessage& request);
    std::shared_ptr<net::object::Object> Delete(const client::core::message::DeleteMessage& request);
    std::shared_ptr<net::object::Object> DeleteBy(const client::core::message::DeleteByMessage& request);
    std::shared_ptr<net::object::Object> Search(const client::core::message::SearchMessage& request);

    // The table of the request's model class; a class is checked once, when its table is made.
    StoreError ResolveTable(const client::core::message::ParameterMessage& request,
                            const net::object::MetaClass*& modelClass, Table*& table);
    // The table, then the records of it that meet the condition (every record when it is empty).
    StoreError
    SelectRecords(const client::core::message::ParameterMessage& request,
                  const std::shared_ptr<client::core::model::manager::filter::Condition>& condition,
                  const net::object::MetaClass*& modelClass, Table*& table, Selection& selection);

    std::map<const net::object::MetaClass*, Table> m_tables;
};

} // namespace nolva::devserver::store
