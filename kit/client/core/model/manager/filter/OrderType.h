// The direction of a sort order; it travels as int32.
#pragma once

#include <cstdint>

namespace nolva::client::core::model::manager::filter
{

enum class OrderType : std::int32_t
{
    Ascending = 0,
    Descending = 1,
};

} // namespace nolva::client::core::model::manager::filter
