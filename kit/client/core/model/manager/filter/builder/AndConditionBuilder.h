// The builder of an And chain: its conjuncts, and the Or builder whose And started it, if any, which
// receives the finished And as one alternative.
#pragma once

#include "client/core/model/manager/filter/builder/ConditionBuilder.h"

#include <memory>

namespace nolva::client::core::model::manager::filter::builder
{

class OrConditionBuilder;

class AndConditionBuilder final : public ConditionBuilder,
                                  public std::enable_shared_from_this<AndConditionBuilder>
{
public:
    AndConditionBuilder(std::shared_ptr<ConditionList> conjuncts, std::shared_ptr<OrConditionBuilder> parent);

    // Ends this And, which becomes an alternative of the parent's Or or of a new one.
    std::shared_ptr<ExpectingFieldClause> Or() override;
    // The next clause adds one more conjunct.
    std::shared_ptr<ExpectingFieldClause> And() override;
    // The And of the conjuncts, or with a parent the parent's Or. Later calls return the same condition.
    std::shared_ptr<Condition> Build() override;

private:
    std::shared_ptr<OrConditionBuilder> m_parent;
    std::shared_ptr<Condition> m_built;
};

} // namespace nolva::client::core::model::manager::filter::builder
