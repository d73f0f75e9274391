// A query condition of the wire. Selects the records whose field's text does not match the pattern of the
// text filters.
#pragma once

#include "client/core/model/manager/filter/PatternCondition.h"

namespace nolva::client::core::model::manager::filter
{

class NotLike final : public PatternCondition
{
    NOLVA_OBJECT(NotLike)

public:
    // The client never builds one; the class exists to be read and written.
    NotLike() = default;
};

} // namespace nolva::client::core::model::manager::filter
