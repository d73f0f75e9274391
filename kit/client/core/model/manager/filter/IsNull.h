// A query condition of the wire. Selects the records whose field holds no value.
#pragma once

#include "client/core/model/manager/filter/NullTestCondition.h"

namespace nolva::client::core::model::manager::filter
{

class IsNull final : public NullTestCondition
{
    NOLVA_OBJECT(IsNull)

public:
    IsNull() = default;
    explicit IsNull(std::shared_ptr<Field> field);
};

} // namespace nolva::client::core::model::manager::filter
