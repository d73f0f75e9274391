// A constant right operand: any object (in this system a built-in bool, number or string object, or a
// Field for field-to-field ranges), shared and never inspected.
#pragma once

#include "client/core/model/manager/filter/ValueType.h"

#include <memory>

namespace nolva::client::core::model::manager::filter
{

class Value final : public ValueType
{
    NOLVA_OBJECT(Value)

public:
    Value() = default;
    explicit Value(std::shared_ptr<net::object::Object> value);

    // By the comparison of the held objects.
    std::int32_t Compare(const net::object::Object& other) const override;

    std::shared_ptr<net::object::Object> m_value;
};

} // namespace nolva::client::core::model::manager::filter
