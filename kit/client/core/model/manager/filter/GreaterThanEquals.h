// A query condition of the wire. Selects the records whose field is greater than or equal to the right
// operand.
#pragma once

#include "client/core/model/manager/filter/ComparisonCondition.h"

namespace nolva::client::core::model::manager::filter
{

class GreaterThanEquals final : public ComparisonCondition
{
    NOLVA_OBJECT(GreaterThanEquals)

public:
    GreaterThanEquals() = default;
    GreaterThanEquals(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right);
};

} // namespace nolva::client::core::model::manager::filter
