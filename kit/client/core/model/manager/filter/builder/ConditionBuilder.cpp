/*
 * Starts a condition chain and switches to an Or or And builder once a second clause is wanted.
 * The condition list travels by shared pointer, so what the root has gathered goes along without
 * being copied.
 */
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"

#include "client/core/model/manager/filter/builder/AndConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/OrConditionBuilder.h"

namespace nolva::client::core::model::manager::filter::builder
{

std::shared_ptr<ExpectingFieldClause> ConditionBuilder::Create()
{
    return std::make_shared<ExpectingFieldClause>(
        std::make_shared<ConditionBuilder>(std::make_shared<ConditionList>()));
}

ConditionBuilder::ConditionBuilder(std::shared_ptr<ConditionList> conditions)
    : m_conditions(std::move(conditions))
{
}

std::shared_ptr<ExpectingFieldClause> ConditionBuilder::Or()
{
    // The conditions so far go in as the alternatives; the other list starts empty.
    auto builder = std::make_shared<OrConditionBuilder>(std::make_shared<ConditionList>(), m_conditions);
    return std::make_shared<ExpectingFieldClause>(std::move(builder));
}

std::shared_ptr<ExpectingFieldClause> ConditionBuilder::And()
{
    // The null parent makes this And the top of the chain, so its Build returns the And itself.
    auto builder = std::make_shared<AndConditionBuilder>(m_conditions, nullptr);
    return std::make_shared<ExpectingFieldClause>(std::move(builder));
}

std::shared_ptr<Condition> ConditionBuilder::Build()
{
    // Only the first condition is returned, so a test made of several parts has to be added as one
    // condition.
    return m_conditions->empty() ? nullptr : m_conditions->front();
}

void ConditionBuilder::Add(std::shared_ptr<Condition> condition)
{
    m_conditions->push_back(std::move(condition));
}

} // namespace nolva::client::core::model::manager::filter::builder
