/*
 * Groups a chain so that And binds tighter than Or: And takes just the newest pending condition
 * with it, so a Or b And c becomes a Or (b And c). Conditions wait in m_conditions until And or
 * Build moves them behind the finished alternatives, which keeps the written order. The builder
 * must be owned by a shared_ptr, because Or and And pass shared_from_this on to the next step.
 */
#include "client/core/model/manager/filter/builder/OrConditionBuilder.h"

#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/builder/AndConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"

namespace nolva::client::core::model::manager::filter::builder
{

OrConditionBuilder::OrConditionBuilder(std::shared_ptr<ConditionList> pending,
                                       std::shared_ptr<ConditionList> alternatives)
    : ConditionBuilder(std::move(pending)), m_alternatives(std::move(alternatives))
{
}

std::shared_ptr<ExpectingFieldClause> OrConditionBuilder::Or()
{
    return std::make_shared<ExpectingFieldClause>(shared_from_this());
}

std::shared_ptr<ExpectingFieldClause> OrConditionBuilder::And()
{
    auto conjuncts = std::make_shared<ConditionList>();
    if (!m_conditions->empty())
    {
        // The move leaves a null at the back, so it must be popped before FlushPending, which
        // would otherwise add that null as an alternative.
        conjuncts->push_back(std::move(m_conditions->back()));
        m_conditions->pop_back();
    }
    FlushPending();
    auto builder = std::make_shared<AndConditionBuilder>(std::move(conjuncts), shared_from_this());
    return std::make_shared<ExpectingFieldClause>(std::move(builder));
}

std::shared_ptr<Condition> OrConditionBuilder::Build()
{
    if (m_built == nullptr)
    {
        FlushPending();
        m_built = std::make_shared<filter::Or>(*m_alternatives);
    }
    return m_built;
}

void OrConditionBuilder::AddAlternative(std::shared_ptr<Condition> condition)
{
    m_alternatives->push_back(std::move(condition));
}

void OrConditionBuilder::FlushPending()
{
    m_alternatives->insert(m_alternatives->end(), m_conditions->begin(), m_conditions->end());
    m_conditions->clear();
}

} // namespace nolva::client::core::model::manager::filter::builder
