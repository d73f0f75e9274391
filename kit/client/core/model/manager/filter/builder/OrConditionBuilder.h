// The builder of an Or chain: finished alternatives, and the pending conditions written since the last
// And, which become alternatives at the next And or at Build.
#pragma once

#include "client/core/model/manager/filter/builder/ConditionBuilder.h"

#include <memory>

namespace nolva::client::core::model::manager::filter::builder
{

class OrConditionBuilder final : public ConditionBuilder,
                                 public std::enable_shared_from_this<OrConditionBuilder>
{
public:
    OrConditionBuilder(std::shared_ptr<ConditionList> pending, std::shared_ptr<ConditionList> alternatives);

    // The next clause adds one more alternative.
    std::shared_ptr<ExpectingFieldClause> Or() override;
    // The last pending condition becomes the first conjunct of a new And; the others become alternatives.
    std::shared_ptr<ExpectingFieldClause> And() override;
    // An Or of the alternatives in the order written. A chain is finished once: later calls return the
    // same condition.
    std::shared_ptr<Condition> Build() override;

    void AddAlternative(std::shared_ptr<Condition> condition);

private:
    void FlushPending();

    std::shared_ptr<ConditionList> m_alternatives;
    std::shared_ptr<Condition> m_built;
};

} // namespace nolva::client::core::model::manager::filter::builder
