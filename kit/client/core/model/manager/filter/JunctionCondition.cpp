/*
 * Holds the child conditions of a junction such as And and orders junctions by class first, then
 * by their children.
 */
#include "client/core/model/manager/filter/JunctionCondition.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

JunctionCondition::JunctionCondition(ConditionVector conditions) : m_conditions(std::move(conditions)) {}

std::int32_t JunctionCondition::Compare(const net::object::Object& other) const
{
    // Two junctions of different classes are settled here, so the cast below is reached only when
    // the classes match.
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    if (byClass != 0)
    {
        return byClass;
    }
    return net::object::CompareSequences(m_conditions,
                                         static_cast<const JunctionCondition&>(other).m_conditions,
                                         &net::object::CompareReferences<Condition>);
}

} // namespace nolva::client::core::model::manager::filter
