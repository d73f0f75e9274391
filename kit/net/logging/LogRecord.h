// One log call's data, built on the caller's stack and handed to the formatter.
#pragma once

#include "net/logging/LogLevel.h"

#include <memory>
#include <string>

namespace nolva::net::logging
{

class Logger;

struct LogRecord
{
    const char* file = nullptr; // null when no source place is given
    std::int32_t line = 0;
    LogLevel level = kInfo;
    const std::string& message;
    std::shared_ptr<Logger> logger;
};

} // namespace nolva::net::logging
