// The lookup shared by the formatters of contiguous code ranges: the kit-wide table of net::util.
#pragma once

#include "net/util/ErrorTable.h"

#include <cstddef>

namespace nolva::client::core::error
{

using ErrorTableEntry = net::util::ErrorTableEntry;
template <std::size_t N>
using ErrorTable = net::util::ErrorTable<N>;

} // namespace nolva::client::core::error
