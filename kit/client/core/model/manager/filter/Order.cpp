/*
 * Holds one sort criterion, ranks two of them against each other and describes the class for the
 * wire.
 */
#include "client/core/model/manager/filter/Order.h"

#include "net/object/ObjectCompare.h"

namespace nolva::client::core::model::manager::filter
{

Order::Order(std::string fieldName, OrderType orderType)
    : m_fieldName(std::move(fieldName)), m_orderType(orderType)
{
}

std::int32_t Order::Compare(const net::object::Object& other) const
{
    const std::int32_t byClass = net::object::CompareClasses(*this, other);
    // Must come before the cast, which is valid only when other is an Order too.
    if (byClass != 0)
    {
        return byClass;
    }
    const auto& that = static_cast<const Order&>(other);
    // The direction counts only between equal names: "age" descending comes before "name"
    // ascending, while for "age" twice, Ascending (0) comes before Descending (1).
    const std::int32_t byName = net::object::CompareValues(m_fieldName, that.m_fieldName);
    return byName != 0 ? byName
                       : net::object::CompareValues(static_cast<std::int32_t>(m_orderType),
                                                    static_cast<std::int32_t>(that.m_orderType));
}

void Order::Describe(net::object::ClassDescription<Order>& description)
{
    description.DisplayName("Order")
        .Base<net::object::Object>()
        .WireName("kestrune.nolva.server.core.model.manager.filter.Order")
        .Property("m_fieldName", &Order::m_fieldName)
        .EnumProperty("m_orderType", &Order::m_orderType);
}

} // namespace nolva::client::core::model::manager::filter
