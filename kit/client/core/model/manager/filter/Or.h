// A query condition of the wire. Holds when at least one of its conditions holds.
#pragma once

#include "client/core/model/manager/filter/JunctionCondition.h"

namespace nolva::client::core::model::manager::filter
{

class Or final : public JunctionCondition
{
    NOLVA_OBJECT(Or)

public:
    Or() = default;
    explicit Or(ConditionVector conditions);
};

} // namespace nolva::client::core::model::manager::filter
