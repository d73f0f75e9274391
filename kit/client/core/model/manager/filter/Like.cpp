/*
 * Builds a pattern condition from a field and its text filters and describes the class for the
 * wire.
 */
#include "client/core/model/manager/filter/Like.h"

namespace nolva::client::core::model::manager::filter
{

Like::Like(std::shared_ptr<Field> field, TextFilterList textFilters)
    : PatternCondition(std::move(field), std::move(textFilters))
{
}

void Like::Describe(net::object::ClassDescription<Like>& description)
{
    description.DisplayName("Like").Base<Condition>().WireName(
        "kestrune.nolva.server.core.model.manager.filter.Like");
    // Adds m_field and m_textFilters, which PatternCondition declares.
    DescribePattern(description);
}

} // namespace nolva::client::core::model::manager::filter
