// The process-wide list of error formatters, asked in order for the name of a code. It starts with the
// standard formatter alone; the areas of the kit append theirs when their classes are registered.
#pragma once

#include "client/core/error/ErrorFormatter.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nolva::client::core::error
{

// Appends the formatter (an empty one is ignored); no check for duplicates. No lock: the list is filled and
// read on the thread that creates the clients and runs the pump.
void RegisterErrorFormatter(std::shared_ptr<ErrorFormatter> formatter);

// Appends the formatter unless one of the same class is already in the list, so that a registration step
// that runs once per client appends once per process. True when it appended.
bool RegisterErrorFormatterOnce(std::shared_ptr<ErrorFormatter> formatter);

// The first name a formatter gives, in list order; "Unknown error" when none knows the code. Never null,
// valid for the life of the program.
const char* GetErrorCodeName(std::int32_t code);

// The list as it stands, in order.
const std::vector<std::shared_ptr<ErrorFormatter>>& GetErrorFormatters();

} // namespace nolva::client::core::error
