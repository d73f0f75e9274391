// A query condition of the wire. Selects the records whose field differs from the right operand.
#pragma once

#include "client/core/model/manager/filter/ComparisonCondition.h"

namespace nolva::client::core::model::manager::filter
{

class NotEquals final : public ComparisonCondition
{
    NOLVA_OBJECT(NotEquals)

public:
    NotEquals() = default;
    NotEquals(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right);
};

} // namespace nolva::client::core::model::manager::filter
