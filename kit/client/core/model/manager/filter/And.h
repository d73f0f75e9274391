// A query condition of the wire. Holds when every one of its conditions holds.
#pragma once

#include "client/core/model/manager/filter/JunctionCondition.h"

namespace nolva::client::core::model::manager::filter
{

class And final : public JunctionCondition
{
    NOLVA_OBJECT(And)

public:
    And() = default;
    explicit And(ConditionVector conditions);
};

} // namespace nolva::client::core::model::manager::filter
