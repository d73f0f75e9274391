#include "client/core/model/manager/filter/ComparisonCondition.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

ComparisonCondition::ComparisonCondition(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right)
    : m_left(std::move(left)), m_right(std::move(right))
{
}

std::int32_t ComparisonCondition::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    if (byClass != 0)
    {
        return byClass;
    }
    // One metaclass means one concrete comparison class, so the other object has this shape too.
    const auto& that = static_cast<const ComparisonCondition&>(other);
    const std::int32_t byLeft = net::object::CompareReferences(m_left, that.m_left);
    return byLeft != 0 ? byLeft : net::object::CompareReferences(m_right, that.m_right);
}

} // namespace nolva::client::core::model::manager::filter
