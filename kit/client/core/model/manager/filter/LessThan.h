// A query condition of the wire. Selects the records whose field is less than the right operand.
#pragma once

#include "client/core/model/manager/filter/ComparisonCondition.h"

namespace nolva::client::core::model::manager::filter
{

class LessThan final : public ComparisonCondition
{
    NOLVA_OBJECT(LessThan)

public:
    LessThan() = default;
    LessThan(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right);
};

} // namespace nolva::client::core::model::manager::filter
