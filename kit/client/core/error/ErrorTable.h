// The lookup behind the client's error formatters: the kit-wide table of net::util, made from an area's list.
#pragma once

#include "net/util/ErrorTable.h"

namespace nolva::client::core::error
{

using net::util::ErrorTable;
using net::util::ErrorTableEntry;

} // namespace nolva::client::core::error
