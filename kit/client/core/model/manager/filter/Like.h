// A query condition of the wire. Selects the records whose field's text matches the pattern of the text
// filters.
#pragma once

#include "client/core/model/manager/filter/PatternCondition.h"

namespace nolva::client::core::model::manager::filter
{

class Like final : public PatternCondition
{
    NOLVA_OBJECT(Like)

public:
    Like() = default;
    Like(std::shared_ptr<Field> field, TextFilterList textFilters);
};

} // namespace nolva::client::core::model::manager::filter
