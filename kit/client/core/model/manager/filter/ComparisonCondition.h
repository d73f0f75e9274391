// The common shape of the six comparisons: a field on the left, a field or a constant on the right. It is
// no wire class itself; each comparison records Condition as its one metaclass base.
#pragma once

#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/ValueType.h"

#include <memory>

namespace nolva::client::core::model::manager::filter
{

class ComparisonCondition : public Condition
{
public:
    // By class, then m_left, then m_right.
    std::int32_t Compare(const net::object::Object& other) const override;

    std::shared_ptr<Field> m_left;
    std::shared_ptr<ValueType> m_right;

protected:
    ComparisonCondition() = default;
    ComparisonCondition(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right);

    template <class T>
    static void DescribeOperands(net::object::ClassDescription<T>& description)
    {
        description.Property("m_left", &ComparisonCondition::m_left)
            .Property("m_right", &ComparisonCondition::m_right);
    }
};

} // namespace nolva::client::core::model::manager::filter
