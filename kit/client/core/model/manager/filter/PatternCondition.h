// The common shape of Like and NotLike: a field and the text pattern its text is matched against, the text
// filters in list order. It is no wire class itself; both record Condition as their one metaclass base.
#pragma once

#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/TextFilter.h"

#include <list>
#include <memory>

namespace nolva::client::core::model::manager::filter
{

using TextFilterList = std::list<std::shared_ptr<TextFilter>>;

class PatternCondition : public Condition
{
public:
    // By class, then m_field, then the filters element by element.
    std::int32_t Compare(const net::object::Object& other) const override;

    std::shared_ptr<Field> m_field;
    TextFilterList m_textFilters;

protected:
    PatternCondition() = default;
    PatternCondition(std::shared_ptr<Field> field, TextFilterList textFilters);

    template <class T>
    static void DescribePattern(net::object::ClassDescription<T>& description)
    {
        description.Property("m_field", &PatternCondition::m_field)
            .Property("m_textFilters", &PatternCondition::m_textFilters);
    }
};

} // namespace nolva::client::core::model::manager::filter
