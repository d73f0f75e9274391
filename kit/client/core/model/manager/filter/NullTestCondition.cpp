/*
 * Stores the tested field and orders null tests for the classes that share this shape.
 */
#include "client/core/model/manager/filter/NullTestCondition.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

NullTestCondition::NullTestCondition(std::shared_ptr<Field> field) : m_field(std::move(field)) {}

std::int32_t NullTestCondition::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    // A class difference decides at once, so the cast below is reached only by objects of one
    // class.
    if (byClass != 0)
    {
        return byClass;
    }
    return net::object::CompareReferences(m_field, static_cast<const NullTestCondition&>(other).m_field);
}

} // namespace nolva::client::core::model::manager::filter
