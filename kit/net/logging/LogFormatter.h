// Turns a log record into one finished line.
#pragma once

#include "net/logging/LogRecord.h"

#include <cstdint>
#include <functional>
#include <string>

namespace nolva::net::logging
{

class LogFormatter
{
public:
    virtual ~LogFormatter() = default;
    virtual std::string Format(const LogRecord& record) = 0;
};

// time (LEVEL) [logger] tid=N: "message" at file(line)\n
class DefaultLogFormatter : public LogFormatter
{
public:
    // 100-ns ticks since 1970-01-01 UTC, and the OS thread id: the seams tests fix.
    using Clock = std::function<std::int64_t()>;
    using ThreadId = std::function<std::uint64_t()>;

    DefaultLogFormatter();
    DefaultLogFormatter(Clock clock, ThreadId threadId);

    std::string Format(const LogRecord& record) override;
    std::string FormatTime() const;

    static std::int64_t SystemTicks();
    static std::uint64_t CurrentThreadId();

private:
    Clock m_clock;
    ThreadId m_threadId;
};

} // namespace nolva::net::logging
