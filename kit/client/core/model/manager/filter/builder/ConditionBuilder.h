// The fluent assembly of query conditions: Create, Where a field, one test on it, then And or Or and more
// clauses, and Build. And binds tighter than Or. This is the root of a chain and the base of its builders.
#pragma once

#include "client/core/model/manager/filter/Condition.h"

#include <memory>
#include <vector>

namespace nolva::client::core::model::manager::filter::builder
{

class ExpectingFieldClause;

// Shared between the builders of one chain, which is how And and Or on the root take over its conditions.
using ConditionList = std::vector<std::shared_ptr<Condition>>;

class ConditionBuilder
{
public:
    // A root builder with a new, empty condition list and a clause bound to it.
    static std::shared_ptr<ExpectingFieldClause> Create();

    explicit ConditionBuilder(std::shared_ptr<ConditionList> conditions);
    virtual ~ConditionBuilder() = default;

    // Starts an Or: the conditions so far become its first alternatives.
    virtual std::shared_ptr<ExpectingFieldClause> Or();
    // Starts an And over the conditions so far.
    virtual std::shared_ptr<ExpectingFieldClause> And();
    // The chain's single condition, unwrapped; null when no clause was given.
    virtual std::shared_ptr<Condition> Build();

    void Add(std::shared_ptr<Condition> condition);

protected:
    std::shared_ptr<ConditionList> m_conditions;
};

} // namespace nolva::client::core::model::manager::filter::builder
