/*
 * Collects conjuncts and wraps a copy of the list in an And when the chain turns to Or or is
 * built. With a parent, that And is passed on as an alternative and the parent continues the
 * chain; without one it stands alone or opens a new Or.
 */
#include "client/core/model/manager/filter/builder/AndConditionBuilder.h"

#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/OrConditionBuilder.h"

namespace nolva::client::core::model::manager::filter::builder
{

AndConditionBuilder::AndConditionBuilder(std::shared_ptr<ConditionList> conjuncts,
                                         std::shared_ptr<OrConditionBuilder> parent)
    : ConditionBuilder(std::move(conjuncts)), m_parent(std::move(parent))
{
}

std::shared_ptr<ExpectingFieldClause> AndConditionBuilder::Or()
{
    auto conjunction = std::make_shared<filter::And>(*m_conditions);
    if (m_parent != nullptr)
    {
        m_parent->AddAlternative(std::move(conjunction));
        return m_parent->Or();
    }
    // After clauses a and b with no parent, And(a, b) becomes the first alternative of a new Or
    // builder.
    auto alternatives = std::make_shared<ConditionList>();
    alternatives->push_back(std::move(conjunction));
    auto builder =
        std::make_shared<OrConditionBuilder>(std::make_shared<ConditionList>(), std::move(alternatives));
    return std::make_shared<ExpectingFieldClause>(std::move(builder));
}

std::shared_ptr<ExpectingFieldClause> AndConditionBuilder::And()
{
    // The same builder goes on collecting, which requires that a shared_ptr already owns it.
    return std::make_shared<ExpectingFieldClause>(shared_from_this());
}

std::shared_ptr<Condition> AndConditionBuilder::Build()
{
    // Without this early return, a second call would add another And to the parent.
    if (m_built != nullptr)
    {
        return m_built;
    }
    auto conjunction = std::make_shared<filter::And>(*m_conditions);
    if (m_parent == nullptr)
    {
        m_built = std::move(conjunction);
    }
    else
    {
        m_parent->AddAlternative(std::move(conjunction));
        m_built = m_parent->Build();
    }
    return m_built;
}

} // namespace nolva::client::core::model::manager::filter::builder
