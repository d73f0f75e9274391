/*
 * Holds one piece of a text pattern, ranks two pieces and describes the class for the wire.
 */
#include "client/core/model/manager/filter/TextFilter.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

TextFilter::TextFilter(TextFilterType type, std::string value) : m_type(type), m_value(std::move(value)) {}

std::int32_t TextFilter::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    // Only objects of the same class get past this test, which the cast below relies on.
    if (byClass != 0)
    {
        return byClass;
    }
    const auto& that = static_cast<const TextFilter&>(other);
    // The type goes first, as a plain number: a Literal "z" (0) comes before an AnyText (2)
    // whatever their values. Types without an enumerator are ordered the same way.
    const std::int32_t byType =
        net::object::CompareValues(static_cast<std::int32_t>(m_type), static_cast<std::int32_t>(that.m_type));
    return byType != 0 ? byType : net::object::CompareValues(m_value, that.m_value);
}

void TextFilter::Describe(net::object::ClassDescription<TextFilter>& description)
{
    description.DisplayName("TextFilter")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.TextFilter")
        .EnumProperty("m_type", &TextFilter::m_type)
        .Property("m_value", &TextFilter::m_value);
}

} // namespace nolva::client::core::model::manager::filter
