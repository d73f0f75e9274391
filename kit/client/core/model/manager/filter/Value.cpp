/*
 * Wraps an object as a constant operand, compares two such wrappers by what they hold and
 * describes the class for the wire.
 */
#include "client/core/model/manager/filter/Value.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

Value::Value(std::shared_ptr<net::object::Object> value) : m_value(std::move(value)) {}

std::int32_t Value::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    // Guards the cast below, which needs other to be a Value.
    if (byClass != 0)
    {
        return byClass;
    }
    return net::object::CompareReferences(m_value, static_cast<const Value&>(other).m_value);
}

void Value::Describe(net::object::ClassDescription<Value>& description)
{
    // ValueType has a wire name of its own, so it is recorded as the base.
    description.DisplayName("Value")
        .Base<ValueType>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.Value")
        .Property("m_value", &Value::m_value);
}

} // namespace nolva::client::core::model::manager::filter
