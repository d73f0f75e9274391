/*
 * Builds, orders and describes a field reference, which is a ValueType and so fits either side of
 * a comparison.
 */
#include "client/core/model/manager/filter/Field.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

Field::Field(std::string fieldName) : m_fieldName(std::move(fieldName)) {}

std::int32_t Field::Compare(const net::object::Object& other) const
{
    // The class check must come first: other may be any Object, and the cast below is valid only
    // once both are known to be Fields.
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    if (byClass != 0)
    {
        return byClass;
    }
    return net::object::CompareValues(m_fieldName, static_cast<const Field&>(other).m_fieldName);
}

void Field::Describe(net::object::ClassDescription<Field>& description)
{
    description.DisplayName("Field")
        .Base<ValueType>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.Field")
        .Property("m_fieldName", &Field::m_fieldName);
}

} // namespace nolva::client::core::model::manager::filter
