// A named field of the records a query tests: the left operand of every comparison, and a right operand
// when two fields of one record are compared.
#pragma once

#include "client/core/model/manager/filter/ValueType.h"

#include <string>

namespace nolva::client::core::model::manager::filter
{

class Field final : public ValueType
{
    NOLVA_OBJECT(Field)

public:
    Field() = default;
    explicit Field(std::string fieldName);

    // By field name.
    std::int32_t Compare(const net::object::Object& other) const override;

    std::string m_fieldName;
};

} // namespace nolva::client::core::model::manager::filter
