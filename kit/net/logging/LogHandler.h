// Output side of the logging: where finished lines go. The plugin installs its own.
#pragma once

#include "net/logging/LogLevel.h"

#include <string>

namespace nolva::net::logging
{

class LogHandler
{
public:
    virtual ~LogHandler() = default;
    // Lets a handler refuse a level before any text is formatted.
    virtual bool IsEnabled(LogLevel level);
    virtual void Write(LogLevel level, const std::string& text) = 0;
};

// Writes each line to standard output with one fwrite, then flushes.
class ConsoleLogHandler : public LogHandler
{
public:
    void Write(LogLevel level, const std::string& text) override;
};

} // namespace nolva::net::logging
