#include "client/core/model/manager/filter/PatternCondition.h"

#include "client/core/model/manager/filter/QueryCompare.h"

namespace nolva::client::core::model::manager::filter
{

PatternCondition::PatternCondition(std::shared_ptr<Field> field, TextFilterList textFilters)
    : m_field(std::move(field)), m_textFilters(std::move(textFilters))
{
}

std::int32_t PatternCondition::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = detail::CompareClasses(*this, other);
    if (byClass != 0)
    {
        return byClass;
    }
    const auto& that = static_cast<const PatternCondition&>(other);
    const std::int32_t byField = detail::CompareReferences(m_field, that.m_field);
    return byField != 0 ? byField : detail::CompareSequences(m_textFilters, that.m_textFilters);
}

} // namespace nolva::client::core::model::manager::filter
