// A query condition of the wire. Selects the records whose field equals the right operand.
#pragma once

#include "client/core/model/manager/filter/ComparisonCondition.h"

namespace nolva::client::core::model::manager::filter
{

class Equals final : public ComparisonCondition
{
    NOLVA_OBJECT(Equals)

public:
    Equals() = default;
    Equals(std::shared_ptr<Field> left, std::shared_ptr<ValueType> right);
};

} // namespace nolva::client::core::model::manager::filter
