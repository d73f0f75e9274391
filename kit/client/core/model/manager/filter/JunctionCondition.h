// The common shape of And and Or: a list of conditions, kept in the order given, empty entries included.
// It is no wire class itself; both record Condition as their one metaclass base.
#pragma once

#include "client/core/model/manager/filter/Condition.h"

#include <memory>
#include <vector>

namespace nolva::client::core::model::manager::filter
{

using ConditionVector = std::vector<std::shared_ptr<Condition>>;

class JunctionCondition : public Condition
{
public:
    // By class, then the conditions element by element.
    std::int32_t Compare(const net::object::Object& other) const override;

    ConditionVector m_conditions;

protected:
    JunctionCondition() = default;
    explicit JunctionCondition(ConditionVector conditions);

    template <class T>
    static void DescribeConditions(net::object::ClassDescription<T>& description)
    {
        description.Property("m_conditions", &JunctionCondition::m_conditions);
    }
};

} // namespace nolva::client::core::model::manager::filter
