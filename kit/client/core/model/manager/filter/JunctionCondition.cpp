#include "client/core/model/manager/filter/JunctionCondition.h"

#include "client/core/model/manager/filter/QueryCompare.h"

namespace nolva::client::core::model::manager::filter
{

JunctionCondition::JunctionCondition(ConditionVector conditions) : m_conditions(std::move(conditions)) {}

std::int32_t JunctionCondition::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = detail::CompareClasses(*this, other);
    if (byClass != 0)
    {
        return byClass;
    }
    return detail::CompareSequences(m_conditions, static_cast<const JunctionCondition&>(other).m_conditions);
}

} // namespace nolva::client::core::model::manager::filter
