// The sort order of a search: the field to sort by and the direction.
#pragma once

#include "client/core/model/manager/filter/OrderType.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <string>

namespace nolva::client::core::model::manager::filter
{

class Order final : public net::object::Object
{
    NOLVA_OBJECT(Order)

public:
    Order() = default;
    Order(std::string fieldName, OrderType orderType);

    // By field name, then by direction as int32.
    std::int32_t Compare(const net::object::Object& other) const override;

    std::string m_fieldName;
    // A default instance sorts ascending; the constructors and the reader always set the direction.
    OrderType m_orderType = OrderType::Ascending;
};

} // namespace nolva::client::core::model::manager::filter
