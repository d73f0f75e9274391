/*
 * Stores a field with its text pattern and orders such conditions for the classes that share this
 * shape.
 */
#include "client/core/model/manager/filter/PatternCondition.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

PatternCondition::PatternCondition(std::shared_ptr<Field> field, TextFilterList textFilters)
    : m_field(std::move(field)), m_textFilters(std::move(textFilters))
{
}

std::int32_t PatternCondition::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    // Leaving here on a class difference keeps the cast below valid.
    if (byClass != 0)
    {
        return byClass;
    }
    const auto& that = static_cast<const PatternCondition&>(other);
    const std::int32_t byField = net::object::CompareReferences(m_field, that.m_field);
    // The filters are looked at only when the fields are equal. The list holds pointers, so
    // CompareReferences is passed in to compare each pair of elements.
    return byField != 0 ? byField
                        : net::object::CompareSequences(m_textFilters, that.m_textFilters,
                                                        &net::object::CompareReferences<TextFilter>);
}

} // namespace nolva::client::core::model::manager::filter
