// A query condition of the wire. Selects the records whose field holds a value.
#pragma once

#include "client/core/model/manager/filter/NullTestCondition.h"

namespace nolva::client::core::model::manager::filter
{

class IsNotNull final : public NullTestCondition
{
    NOLVA_OBJECT(IsNotNull)

public:
    IsNotNull() = default;
    explicit IsNotNull(std::shared_ptr<Field> field);
};

} // namespace nolva::client::core::model::manager::filter
